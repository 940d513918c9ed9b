// SPDX-License-Identifier: Apache-2.0
#include "windows/SettingsWindow.h"

#include "support/FakeScanner.h"
#include "acquire/SaneTestConfig.h"
#include "acquire/Scanner.h"
#include "app/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

class SettingsWindowTest : public ::testing::Test {
protected:
    SettingsWindowTest() { setScanner(&fake); }
    ~SettingsWindowTest() override { setScanner(nullptr); }

    void writeIni(const QByteArray& text)
    {
        QFile f(home.file(u"Vesikon.Ini"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray ini() const
    {
        QFile f(home.file(u"Vesikon.Ini"_s));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    static QComboBox* list(SettingsWindow& w)
    {
        return w.findChild<QComboBox*>(u"CB_TARAYICISEC"_s);
    }
    static QPlainTextEdit* memo(SettingsWindow& w)
    {
        return w.findChild<QPlainTextEdit*>(u"MEMO_CONFIG"_s);
    }
    static void click(SettingsWindow& w, const QString& name)
    {
        QTest::mouseClick(w.findChild<QPushButton*>(name), Qt::LeftButton);
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    FakeScanner fake;
};

const QByteArray kIni = "[Common]\nDefault Scanner=Epson V39\nTarih Ayiraci=.\n"
                        "[Gorunum]\nDebug Aktif=0\n";

} // namespace

TEST_F(SettingsWindowTest, ShowsTheFileAndTheSourcesWithTheChosenOneSelected)
{
    writeIni(kIni);
    fake.addSource(u"Canon LiDE"_s);
    fake.addSource(u"Epson V39"_s);
    fake.addSource(u"Epson V39"_s);
    SettingsWindow w;
    w.show();
    EXPECT_EQ(w.windowTitle(), u"Ayarlar");
    EXPECT_EQ(memo(w)->toPlainText(), QString::fromUtf8(kIni));
    EXPECT_TRUE(QFontInfo(memo(w)->font()).fixedPitch());
    ASSERT_EQ(list(w)->count(), 3);
    EXPECT_EQ(list(w)->currentIndex(), 1) << "the first entry of the chosen name";
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // Refreshing lists again, in the order the scanner layer gives.
    fake.sources.erase(fake.sources.begin());
    click(w, u"BUTTON_TARAYICI_YENILE"_s);
    EXPECT_EQ(list(w)->count(), 2);
    EXPECT_EQ(list(w)->currentIndex(), 0);
    EXPECT_EQ(fake.listings, 2);
}

TEST_F(SettingsWindowTest, SavingStoresTheTextThenTheListsChoice)
{
    writeIni(kIni);
    fake.addSource(u"Canon LiDE"_s);
    fake.addSource(u"Epson V39"_s);
    SettingsWindow w;
    QSignalSpy savedSignal(&w, &SettingsWindow::settingsSaved);
    w.show();
    QString text = memo(w)->toPlainText();
    text.replace(u"Debug Aktif=0"_s, u"Debug Aktif=1"_s);
    text.replace(u"Default Scanner=Epson V39"_s, u"Default Scanner=Elle Yazılan"_s);
    memo(w)->setPlainText(text);
    list(w)->setCurrentIndex(0);

    click(w, u"BTN_TARAYICI_OCR_KAYDET"_s);
    EXPECT_TRUE(w.saved());
    EXPECT_EQ(savedSignal.count(), 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dialogs.messages, QStringList{u"Tarayıcı ve OCR Ayarlarınız Kaydedildi"_s});
    EXPECT_EQ(AyarOku(keys::DebugAktif), u"1");
    EXPECT_EQ(AyarOku(keys::DefaultScanner), u"Canon LiDE") << "the list wins over the text";
    EXPECT_EQ(memo(w)->toPlainText(), QString::fromUtf8(ini())) << "the editor shows the file";
}

TEST_F(SettingsWindowTest, LeavingWithoutSavingKeepsTheFile)
{
    writeIni(kIni);
    fake.addSource(u"Canon LiDE"_s);
    SettingsWindow w;
    w.show();
    memo(w)->setPlainText(u"[Gorunum]\nDebug Aktif=1\n"_s);
    list(w)->setCurrentIndex(0);
    click(w, u"BTN_KAYDETMEDEN_CIK"_s);
    EXPECT_FALSE(w.saved());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(ini(), kIni);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(SettingsWindowTest, NoSourceAtAllStillLetsTheTextBeSaved)
{
    writeIni(kIni);
    SettingsWindow w;
    w.show();
    EXPECT_EQ(dialogs.messages, QStringList{u"Bağlı Tarayıcı Bulunamadı!"_s});
    EXPECT_EQ(list(w)->count(), 0);
    memo(w)->setPlainText(memo(w)->toPlainText() + u"[Tarama]\nTararken JPEG olarak kaydet=1\n"_s);
    click(w, u"BTN_TARAYICI_OCR_KAYDET"_s);
    EXPECT_TRUE(w.saved());
    EXPECT_EQ(AyarOku(keys::TararkenJpeg), u"1");
    EXPECT_EQ(AyarOku(keys::DefaultScanner), u"") << "the next scan asks for a scanner again";
}

TEST_F(SettingsWindowTest, PasswordsAreMaskedInTheEditorAndKeptOnSaving)
{
    writeIni("[Kimlik Veritabani]\n"
             "Connection String=Provider=SQLOLEDB.1;Password=Gizli;1;User ID=sa;Data Source=x\n"
             "[Kavanta Otel]\n"
             "ConnectionStr=DRIVER={FreeTDS};SERVER=h;UID=u;PWD={a;b}}c};DATABASE=d;\n"
             "[Common]\nDefault Scanner=\n");
    SettingsWindow w;
    w.show();
    const QString shown = memo(w)->toPlainText();
    EXPECT_FALSE(shown.contains(u"Gizli"_s));
    EXPECT_FALSE(shown.contains(u"a;b"_s));
    EXPECT_TRUE(shown.contains(u"Password=********;1;User ID=sa"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"PWD=********;DATABASE=d;"_s)) << shown.toStdString();

    // The clerk changes another value and types a new hotel password.
    QString edited = shown;
    edited.replace(u"Data Source=x"_s, u"Data Source=y"_s);
    edited.replace(u"PWD=********"_s, u"PWD=Yeni"_s);
    memo(w)->setPlainText(edited);
    click(w, u"BTN_TARAYICI_OCR_KAYDET"_s);
    EXPECT_EQ(AyarOku(keys::ConnectionString),
              u"Provider=SQLOLEDB.1;Password=Gizli;1;User ID=sa;Data Source=y");
    EXPECT_EQ(AyarOku(keys::OtelConnectionStr),
              u"DRIVER={FreeTDS};SERVER=h;UID=u;PWD=Yeni;DATABASE=d;");
    EXPECT_FALSE(memo(w)->toPlainText().contains(u"Yeni"_s));
}

TEST(SettingsPasswordMask, Forms)
{
    struct Case {
        QString line;
        QString masked;
    };
    const Case cases[] = {
        {u"a=Password=x;User=y"_s, u"a=Password=********;User=y"_s},
        {u"a=user=y; pwd = x ;z=1"_s, u"a=user=y; pwd = ******** ;z=1"_s},
        {u"a=PWD=\"x;y\"\"z\";b=2"_s, u"a=PWD=********;b=2"_s},
        {u"a=Password='q'"_s, u"a=Password=********"_s},
        {u"a=Jet OLEDB:Database Password=k;Data Source=db"_s,
         u"a=Jet OLEDB:Database Password=********;Data Source=db"_s},
        {u"a=Password=;User=y"_s, u"a=Password=;User=y"_s}, // nothing to hide
        {u"Password=x"_s, u"Password=x"_s},                 // a key named so, no string
        {u"; Password=x;"_s, u"; Password=x;"_s},           // a comment
        {u"[Password=x]"_s, u"[Password=x]"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maskPasswords(c.line), c.masked) << c.line.toStdString();
        EXPECT_EQ(unmaskPasswords(maskPasswords(c.line), c.line), c.line) << c.line.toStdString();
    }
    // Windows line ends survive.
    const QString crlf = u"[S]\r\nk=PWD=x\r\n"_s;
    EXPECT_EQ(maskPasswords(crlf), u"[S]\r\nk=PWD=********\r\n"_s);
    // Lines are matched by section and key, then by key alone.
    EXPECT_EQ(unmaskPasswords(u"[B]\nk=PWD=********\n[A]\nk=PWD=********"_s,
                              u"[A]\nk=PWD=1\n[B]\nk=PWD=2"_s),
              u"[B]\nk=PWD=2\n[A]\nk=PWD=1"_s);
    EXPECT_EQ(unmaskPasswords(u"[C]\nk=PWD=********"_s, u"[A]\nk=PWD=1"_s), u"[C]\nk=PWD=1"_s);
}

TEST_F(SettingsWindowTest, OpenedModallyFromTheMainWindow)
{
    writeIni(kIni);
    fake.addSource(u"Epson V39"_s);
    auto pressLater = [](const QString& button) {
        QTimer::singleShot(0, [button] {
            auto* w = qobject_cast<SettingsWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(w, nullptr);
            QTest::mouseClick(w->findChild<QPushButton*>(button), Qt::LeftButton);
        });
    };
    pressLater(u"BTN_KAYDETMEDEN_CIK"_s);
    EXPECT_FALSE(openSettingsWindow(nullptr));
    pressLater(u"BTN_TARAYICI_OCR_KAYDET"_s);
    EXPECT_TRUE(openSettingsWindow(nullptr));
    EXPECT_EQ(AyarOku(keys::DefaultScanner), u"Epson V39");
}

TEST(SettingsWindowSane, ListsTheDevicesOfTheTestBackend)
{
    test::useSaneTestBackend();
    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    SettingsWindow w;
    w.show();
    auto* list = w.findChild<QComboBox*>(u"CB_TARAYICISEC"_s);
    ASSERT_EQ(list->count(), 2) << dialogs.messages.join(u'|').toStdString();
    EXPECT_EQ(list->itemText(0), test::kSaneTestFirst);
    EXPECT_EQ(list->itemText(1), test::kSaneTestSecond);
    EXPECT_EQ(list->currentIndex(), -1);
}
