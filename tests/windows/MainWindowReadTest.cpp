// SPDX-License-Identifier: Apache-2.0
// The read command end to end in the real window: a picked image is read by
// the real OCR engine, recognised, filled in, archived and stored.
#include "app/Messages.h"
#include "register/Register.h"
#include "support/SampleSets.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "windows/ImageView.h"
#include "windows/MainWindow.h"
#include "windows/ReadingPanel.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

QString sample(const char* relative)
{
    return test::testData(QString::fromUtf8(relative));
}

class MainWindowRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No backup question at showing.
        QFile ini(home.file(u"Vesikon.Ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Yedekleme]\nAc\xC4\xB1l\xC4\xB1sta Otomatik Yedekleme Atif=0\n");
    }
    void pick(MainWindow& w, const char* relative)
    {
        w.findChild<QCheckBox*>(u"DEBUG"_s)->setChecked(true);
        dialogs.queueFile(sample(relative));
        QTest::mouseClick(w.findChild<QToolButton*>(u"SBTara"_s), Qt::LeftButton);
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
};

TEST_F(MainWindowRead, PickedPassportFillsTheFieldsAndIsStored)
{
    MainWindow w;
    w.show();
    pick(w, "zone/pasaport_01.png");
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    const Reading& r = w.reading();
    EXPECT_EQ(r.text(Field::EDIT_BELGETIPI), u"PASAPORT");
    EXPECT_FALSE(r.text(Field::EDIT_SOYADI).isEmpty());
    EXPECT_FALSE(r.text(Field::EDIT_PASS_NO).isEmpty());
    EXPECT_TRUE(w.panel()->front()->hasImage());
    EXPECT_EQ(w.panel()->activeTab(), ReadingPanel::FrontTab);
    EXPECT_TRUE(QFileInfo::exists(r.text(Field::EDIT_ONYUZ))) << "archived";
    EXPECT_FALSE(r.text(Field::EDIT_KIMLIKID).isEmpty()) << "stored in the register";
}

TEST_F(MainWindowRead, TurkishCardFrontThenBackMakeOneReading)
{
    MainWindow w;
    w.show();
    pick(w, "tr-card/card01_front.png");
    pick(w, "tr-card/card01_back.png");
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    const Reading& r = w.reading();
    EXPECT_EQ(r.text(Field::EDIT_BELGETIPI), u"NÜFUS CUZDANI");
    EXPECT_FALSE(r.text(Field::EDIT_SOYADI).isEmpty()) << "front fields";
    EXPECT_FALSE(r.text(Field::EDIT_NKO_IL).isEmpty()) << "back fields";
    EXPECT_TRUE(w.panel()->front()->hasImage());
    EXPECT_TRUE(w.panel()->back()->hasImage());
    EXPECT_EQ(w.panel()->activeTab(), ReadingPanel::BackTab);
    // The back was saved into the entry the front made.
    EXPECT_EQ(w.identityRegister().rowCount(), 1);
}

TEST_F(MainWindowRead, OnlyStoreArchivesWithoutReading)
{
    MainWindow w;
    w.show();
    w.findChild<QCheckBox*>(u"cbSadeceKaydet"_s)->setChecked(true);
    pick(w, "tr-card/card02_front.jpg");
    const Reading& r = w.reading();
    EXPECT_EQ(r.text(Field::EDIT_BELGETIPI), u"Sadece Kaydet !");
    EXPECT_TRUE(r.text(Field::EDIT_TCNO).isEmpty()) << "nothing read";
    EXPECT_TRUE(QFileInfo::exists(r.text(Field::EDIT_ONYUZ)));
    EXPECT_FALSE(r.text(Field::EDIT_KIMLIKID).isEmpty());

    // The back tab active: the image goes to the back of the same entry.
    w.panel()->showTab(ReadingPanel::BackTab);
    pick(w, "tr-card/card02_back.jpg");
    EXPECT_TRUE(QFileInfo::exists(r.text(Field::EDIT_ARKAYUZ)));
    EXPECT_TRUE(QFileInfo::exists(r.text(Field::EDIT_ONYUZ)));
    EXPECT_EQ(w.identityRegister().rowCount(), 1);
}

TEST_F(MainWindowRead, ReReadWithoutAnImageSaysSo)
{
    MainWindow w;
    w.show();
    QTest::mouseClick(w.findChild<QToolButton*>(u"SBSadeceOCR"_s), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first(), u"Yeniden OCR Yapmak İçin Resim Seçili Olmalıdır");
}

} // namespace
