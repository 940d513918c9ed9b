// SPDX-License-Identifier: Apache-2.0
// The main window's "Çip Oku" against the virtual card in the test run's
// virtual reader: a misread birth date refused with the fields to check,
// the corrected field read, verified, its face shown beside the fields.
#include "app/Settings.h"
#include "support/SampleSets.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "windows/MainWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

class MainWindowChip : public ::testing::Test {
protected:
    void SetUp() override
    {
        chips = qEnvironmentVariable("VESIKON_TEST_CHIPS");
        port = qEnvironmentVariable("VESIKON_TEST_VPCD_PORT_0");
        if (chips.isEmpty() || port.isEmpty())
            GTEST_SKIP() << "no virtual reader (scripts/start-pcscd) or no chip files";
        QFile ini(home.file(u"Vesikon.Ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Yedekleme]\nAc\xC4\xB1l\xC4\xB1sta Otomatik Yedekleme Atif=0\n");
        ini.write("[Cip]\nCSCA Klasoru=" + QDir(chips).filePath(u"trust/home"_s).toUtf8() + "\n");
        ini.close();
    }
    void TearDown() override
    {
        if (card.state() != QProcess::NotRunning) {
            card.kill();
            card.waitForFinished(5000);
        }
    }
    void layCard(const QString& name)
    {
        card.setProcessChannelMode(QProcess::ForwardedChannels);
        card.start(u"/usr/bin/python3"_s,
                   {QStringLiteral(VESIKON_CHIP_TESTS_DIR "/vcard.py"), u"--port"_s, port,
                    u"--chip"_s, QDir(chips).filePath(name)});
        ASSERT_TRUE(card.waitForStarted(5000));
    }
    // Waits until pcscd sees the card laid, without connecting to it (a
    // connection's end powers the virtual card down and up again).
    bool cardPresent()
    {
        QProcess wait;
        wait.setProcessChannelMode(QProcess::ForwardedChannels);
        wait.start(u"/usr/bin/python3"_s,
                   {u"-c"_s,
                    u"import sys; sys.path.insert(0, sys.argv[1]); import rig; "
                    "sys.exit(0 if rig.wait_for_state(sys.argv[2], True, 10) else 1)"_s,
                    QStringLiteral(VESIKON_CHIP_TESTS_DIR),
                    qEnvironmentVariable("VESIKON_TEST_READER_0")});
        return wait.waitForFinished(15000) && wait.exitStatus() == QProcess::NormalExit &&
               wait.exitCode() == 0;
    }
    void clickChipRead(MainWindow& w)
    {
        QTest::mouseClick(w.findChild<QToolButton*>(u"SBCipOku"_s), Qt::LeftButton);
    }
    QString status(MainWindow& w) { return w.findChild<QLabel*>(u"LStatu"_s)->text(); }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    QString chips;
    QString port;
    QProcess card;
};

TEST_F(MainWindowChip, RefusedKeyThenCorrectedFieldReadsTheChip)
{
    MainWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Reading& r = w.reading();

    // No card laid yet: a clear word, nothing filled.
    r.setText(Field::EDIT_PASS_NO, u"CF4M7N2K9"_s);
    r.setText(Field::EDIT_DOGUMTARIHI, u"16.03.1985"_s);
    r.setText(Field::EDIT_PASS_EXPIRE, u"20.06.2033"_s);
    clickChipRead(w);
    EXPECT_TRUE(status(w).contains(u"belge yok"_s) || status(w).contains(u"okuyucu"_s))
        << status(w).toStdString();
    EXPECT_TRUE(r.text(Field::EDIT_SOYADI).isEmpty());

    layCard(u"passport"_s);
    clickChipRead(w);
    EXPECT_TRUE(status(w).contains(u"Doğum Tarihi"_s)) << status(w).toStdString();
    EXPECT_TRUE(r.text(Field::EDIT_SOYADI).isEmpty());

    r.setText(Field::EDIT_DOGUMTARIHI, u"15.03.1985"_s);
    clickChipRead(w);
    EXPECT_TRUE(status(w).contains(u"Çip doğrulandı"_s)) << status(w).toStdString();
    EXPECT_EQ(r.text(Field::EDIT_SOYADI), u"SCHMIDT"_s);
    EXPECT_EQ(r.text(Field::EDIT_ADI), u"ANNA LENA"_s);
    auto* face = w.findChild<QLabel*>(u"IMAGE_CIP"_s);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->isVisible());
    EXPECT_FALSE(face->pixmap().isNull());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    if (const QString shot = qEnvironmentVariable("VESIKON_TEST_SCREENSHOT"); !shot.isEmpty())
        w.grab().save(shot);
}

TEST_F(MainWindowChip, ChipIsReadAfterTheZoneWhenACardLiesOnTheReader)
{
    layCard(u"image-passport"_s);
    ASSERT_TRUE(cardPresent());
    MainWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.findChild<QCheckBox*>(u"DEBUG"_s)->setChecked(true);
    dialogs.queueFile(test::testData(u"zone/pasaport_02.jpg"_s));
    QTest::mouseClick(w.findChild<QToolButton*>(u"SBTara"_s), Qt::LeftButton);
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    EXPECT_TRUE(status(w).contains(u"Çip doğrulandı"_s)) << status(w).toStdString();
    EXPECT_EQ(w.reading().text(Field::EDIT_SOYADI), u"YILDIRIM"_s);
    EXPECT_EQ(w.reading().text(Field::EDIT_PASS_NO), u"U12095684"_s);
    EXPECT_TRUE(w.findChild<QLabel*>(u"IMAGE_CIP"_s)->isVisible());
}

} // namespace
