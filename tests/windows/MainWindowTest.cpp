// SPDX-License-Identifier: Apache-2.0
#include "windows/MainWindow.h"

#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "windows/ImageView.h"
#include "windows/ReadingPanel.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void writeIni(const QByteArray& text)
    {
        QFile f(home.file(u"Vesikon.Ini"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    static QString status(MainWindow& w) { return w.findChild<QLabel*>(u"LStatu"_s)->text(); }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
};

TEST_F(MainWindowTest, CreationMakesFoldersAndShowingWritesTheScannerLine)
{
    writeIni("[Common]\nDefault Scanner=Canon LiDE 300\n[Scanner]\nDefault Resolution=abc\n"
             "[Gorunum]\nWidth=geniş\nDebug Aktif=evet\nOrjinal Resim Aktif=1\n");
    MainWindow w;
    EXPECT_TRUE(QFile::exists(home.file(u"temp"_s)));
    EXPECT_TRUE(QFile::exists(home.file(u"Archive"_s)));
    EXPECT_TRUE(QFile::exists(home.file(u"Config"_s)));
    EXPECT_EQ(status(w), u"...");
    EXPECT_EQ(programState().scanResolution, 300.0) << "a resolution that is no number gives 300";
    EXPECT_FALSE(w.panel()->isTabShown(ReadingPanel::DebugTab)) << "only \"1\" switches on";
    EXPECT_TRUE(w.panel()->isTabShown(ReadingPanel::OriginalTab));
    w.show();
    EXPECT_EQ(status(w), u"Seçili Tarayıcı : Canon LiDE 300 Çözünürlük : 300");
    EXPECT_EQ(w.panel()->activeTab(), ReadingPanel::FrontTab);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
}

TEST_F(MainWindowTest, TemizleEmptiesEveryFieldAndTheViews)
{
    MainWindow w;
    w.show();
    w.reading().setText(Field::EDIT_KIMLIKID, u"12"_s);
    w.reading().setText(Field::EDIT_SOYADI, u"ERİKSSON"_s);
    w.panel()->front()->setImage(QImage(20, 10, QImage::Format_RGB32));
    w.panel()->showTab(ReadingPanel::BackTab);
    QTest::mouseClick(w.findChild<QToolButton*>(u"SBTemizle"_s), Qt::LeftButton);
    for (const FieldInfo& info : readingFields())
        EXPECT_TRUE(w.reading().text(info.field).isEmpty()) << info.name.toString().toStdString();
    EXPECT_FALSE(w.panel()->front()->hasImage());
    EXPECT_EQ(w.panel()->activeTab(), ReadingPanel::FrontTab);
    EXPECT_TRUE(status(w).startsWith(u"Seçili Tarayıcı : "_s));
}

TEST_F(MainWindowTest, ClerkTypingReachesTheReading)
{
    MainWindow w;
    w.show();
    auto* odaNo = w.findChild<QLineEdit*>(u"Edit_ODANO"_s);
    ASSERT_NE(odaNo, nullptr);
    QTest::keyClicks(odaNo, u"214"_s);
    EXPECT_EQ(w.reading().text(Field::Edit_ODANO), u"214");
    w.reading().setText(Field::EDIT_ADI, u"ANNA MARIA"_s);
    EXPECT_EQ(w.findChild<QLineEdit*>(u"EDIT_ADI"_s)->text(), u"ANNA MARIA");
    EXPECT_TRUE(w.findChild<QLineEdit*>(u"EDIT_ONYUZ"_s)->isReadOnly());
}

TEST_F(MainWindowTest, PanelToggleAndSadeceKaydetHint)
{
    MainWindow w;
    w.show();
    auto* toggle = w.findChild<QToolButton*>(u"SBAcKapa"_s);
    EXPECT_EQ(toggle->text(), u"^ ");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(toggle->text(), u"v");
    EXPECT_FALSE(w.panel()->isVisible());
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(toggle->text(), u"^");
    EXPECT_TRUE(w.panel()->isVisible());

    w.findChild<QCheckBox*>(u"cbSadeceKaydet"_s)->setChecked(true);
    EXPECT_EQ(
        status(w),
        u"Sadece Kaydet İşaretliyse Okuma işlemini Tekrar Oku tuşuyla gerçekleştirebilirsiniz.");
}

TEST_F(MainWindowTest, CloseAsksAndOnlyYesCloses)
{
    MainWindow w;
    w.show();
    dialogs.answers.clear();
    dialogs.queueAnswer(UserDialogs::Answer::No);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    dialogs.queueAnswer(UserDialogs::Answer::Cancel);
    EXPECT_FALSE(w.close());
    dialogs.queueAnswer(UserDialogs::Answer::Yes);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(dialogs.questions.count(u"Program kapatılacak ; Emin misiniz ?"_s), 3);
}

TEST_F(MainWindowTest, HandOffOfAMissingPathChangesNothing)
{
    MainWindow w;
    w.show();
    w.reading().setText(Field::EDIT_SOYADI, u"YILMAZ"_s);
    StatuYaz(u"önce"_s);
    w.receiveHandOff(home.file(u"yok.jpg"_s));
    EXPECT_EQ(w.reading().text(Field::EDIT_SOYADI), u"YILMAZ");
    EXPECT_EQ(status(w), u"önce");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainWindowTest, EmptyArchivePathEndsCreationButTheWindowComes)
{
    writeIni("[Common]\nArchivePath=\n");
    MainWindow w;
    w.show();
    ASSERT_EQ(dialogs.messages.size(), 1);
    // Steps after the archive folder did not run: no Config folder.
    EXPECT_FALSE(QFile::exists(home.file(u"Config"_s)));
    EXPECT_TRUE(w.isVisible());
}

} // namespace
