// SPDX-License-Identifier: Apache-2.0
#include "app/Settings.h"

#include "support/FileBytes.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    QString ini() const { return home.file(QStringLiteral("Vesikon.Ini")); }
};

TEST_F(SettingsTest, FirstReadCreatesFileWithDefaultOwnerOnly)
{
    EXPECT_EQ(AyarOku(keys::TarihAyiraci), u".");
    ASSERT_TRUE(QFileInfo::exists(ini()));
    const QByteArray bytes = fileBytes(ini());
    EXPECT_TRUE(bytes.contains("[Common]"));
    EXPECT_TRUE(bytes.contains("Tarih Ayiraci"));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "written without a byte-order mark";
    EXPECT_EQ(QFileInfo(ini()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(SettingsTest, NamesAreFoundWithoutRegardToCaseTurkishLettersIncluded)
{
    struct Case {
        QString writeSection, writeKey, readSection, readKey;
    };
    const Case cases[] = {
        {u"Tarama Sonrası"_s, u"Otomatik Forma Gonder"_s, u"TARAMA SONRASI"_s,
         u"otomatik forma gonder"_s},
        {u"Yedekleme"_s, u"Acılısta Otomatik Yedekleme Atif"_s, u"yedekleme"_s,
         u"ACILISTA OTOMATIK YEDEKLEME ATIF"_s},
        {u"Aktarim"_s, u"ÜÇÖİŞĞ ile UCOSIG ile degistir"_s, u"AKTARIM"_s,
         u"üçöişğ İLE ucosig ILE DEGİSTİR"_s},
        {u"Kimlik Kaydet"_s, u"Aynı KimlikNosu Varsa Uyar"_s, u"kimlik kaydet"_s,
         u"AYNI KİMLİKNOSU VARSA UYAR"_s},
    };
    for (const Case& c : cases) {
        AyarYaz(kSettingsStem.toString(), c.writeSection, c.writeKey, u"stored"_s);
        EXPECT_EQ(AyarOku(kSettingsStem.toString(), c.readSection, c.readKey, u"default"_s),
                  u"stored")
            << c.readSection.toStdString() << " / " << c.readKey.toStdString();
    }
    // No duplicate sections were made by the reads with other case.
    const QString text = QString::fromUtf8(fileBytes(ini()));
    EXPECT_EQ(text.count(u"[Tarama Sonrası]"_s), 1);
    EXPECT_FALSE(text.contains(u"TARAMA SONRASI"_s));
}

TEST_F(SettingsTest, SentinelIsReplacedAndEmptyValueStaysEmpty)
{
    writeBytes(ini(), "[Common]\nDefault Scanner=\nTarih Ayiraci = xyz123\n");
    EXPECT_EQ(AyarOku(keys::TarihAyiraci), u".");
    EXPECT_EQ(fileBytes(ini()), "[Common]\nDefault Scanner=\nTarih Ayiraci = .\n");
    EXPECT_EQ(AyarOku(keys::DefaultScanner, u"not used"_s), u"");
}

TEST_F(SettingsTest, MarkedFileIsReadAndGarbageLinesDoNotStopIt)
{
    // A byte-order mark, a line that is no key and one that is all '='.
    const QByteArray marked =
        fileBytes(QStringLiteral(VESIKON_TEST_DATA_DIR "/broken/garbage-lines.ini"));
    ASSERT_TRUE(marked.startsWith("\xEF\xBB\xBF[Common]"));
    writeBytes(ini(), marked);
    EXPECT_EQ(AyarOku(keys::TarihAyiraci), u"/");
    EXPECT_EQ(AyarOku(keys::DebugAktif), u"1");
    AyarYaz(keys::Width, u"1024"_s);
    EXPECT_FALSE(fileBytes(ini()).startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(AyarOku(keys::TarihAyiraci), u"/");
}

TEST_F(SettingsTest, UnwritableFolderGivesTheDefaultAndTellsTheWindowOnce)
{
    // A program folder below a plain file cannot be written, even by root.
    writeBytes(home.file(u"plain"_s), "x");
    setProgramFolderOverride(home.file(u"plain/sub"_s));
    EXPECT_EQ(AyarOku(keys::DefaultResolution), u"300");
    EXPECT_EQ(AyarOku(keys::DefaultResolution), u"300");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "the settings layer shows nothing";
    EXPECT_TRUE(settingsProblemToAnnounce().contains(u"Vesikon.Ini"_s));
    EXPECT_TRUE(settingsProblemToAnnounce().isEmpty()) << "told once";
    // AyarYaz stays silent and returns the value it could not store.
    EXPECT_EQ(AyarYaz(keys::DefaultResolution, u"600"_s), u"600");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(SettingsTest, WriteKeepsOtherKeysAndComments)
{
    writeBytes(ini(), "; desk 3\n[Common]\nTarih Ayiraci=-\n[Scanner]\nDefault Resolution=600\n");
    EXPECT_EQ(AyarYaz(keys::DefaultScanner, u"Canon LiDE"_s), u"");
    const QString text = QString::fromUtf8(fileBytes(ini()));
    EXPECT_TRUE(text.contains(u"; desk 3"_s));
    EXPECT_EQ(AyarOku(keys::TarihAyiraci), u"-");
    EXPECT_EQ(AyarOku(keys::DefaultResolution), u"600");
    EXPECT_EQ(AyarOku(keys::DefaultScanner), u"Canon LiDE");
}

template <size_t N> QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1)); // NUL bytes included
}

QByteArray utf16(const QString& text, bool littleEndian)
{
    QStringEncoder encoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::WriteBom);
    return encoder(text);
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QByteArray fixture(const char* name)
{
    return fileBytes(QStringLiteral(VESIKON_TEST_DATA_DIR "/settings/") + QLatin1String(name));
}

const QString kPostgres =
    u"Provider=PostgreSQL;Data Source=db.otel.local;Port=5432;Initial Catalog=vesikon;User "
    u"ID=desk;Password=gizli"_s;

// What a variant of the settings file gives, and what the file holds after
// those reads: a missing key is written with its default into a file that
// reads cleanly and only kept in memory for one that does not.
TEST(SettingsFile, VariantsAreReadAndKeptWhole)
{
    struct Read {
        SettingKey key;
        QString value;
    };
    struct Case {
        const char* name;
        QByteArray before;
        mode_t mode; // 0: as the test made it
        std::vector<Read> reads;
        QByteArray after;
        QString problem; // part of settingsFileProblem(); empty: reads cleanly
        QString message; // part of the one message box; empty: none
    };
    const QByteArray garbage = fixture("garbage-lines.ini");
    const Case cases[] = {
        {"NUL byte in the middle",
         raw("[Common]\nTarih Ayiraci=/\nDefault Sc\0anner=Canon\n[Kimlik Veritabani]\n"
             "Connection String=") +
             kPostgres.toUtf8() + "\n",
         0,
         {{keys::TarihAyiraci, u"/"_s},
          {keys::ConnectionString, kPostgres},
          {keys::DefaultScanner, u""_s},
          {keys::DefaultResolution, u"300"_s}},
         {},
         u"Vesikon.Ini dosyasının 3. satırı okunamadı (NUL karakteri)"_s,
         {}},
        {"UTF-16LE with a byte-order mark, as a Windows editor saves it",
         utf16(u"[Tarama Sonrası]\r\nOtomatik Forma Gonder=1\r\n"_s, true),
         0,
         {{keys::OtomatikFormaGonder, u"1"_s}, {keys::DefaultResolution, u"300"_s}},
         utf16(u"[Tarama Sonrası]\r\nOtomatik Forma Gonder=1\r\n\r\n[Scanner]\r\n"
               u"Default Resolution=300\r\n"_s,
               true),
         {},
         {}},
        {"UTF-16BE with a byte-order mark",
         utf16(u"[Aktarim]\nÜÇÖİŞĞ ile UCOSIG ile degistir=1\n"_s, false),
         0,
         {{keys::TurkceHarfDegistir, u"1"_s}, {keys::ComboSiraNoGonder, u"0"_s}},
         utf16(u"[Aktarim]\nÜÇÖİŞĞ ile UCOSIG ile degistir=1\nComboboxlara SiraNo Gonder=0\n"_s,
               false),
         {},
         {}},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF[Gorunum]\nDebug Aktif=1\n",
         0,
         {{keys::DebugAktif, u"1"_s}, {keys::OrjinalResimAktif, u"0"_s}},
         "[Gorunum]\nDebug Aktif=1\nOrjinal Resim Aktif=0\n",
         {},
         {}},
        {"duplicate sections: the first key found wins, the new key goes to the first",
         "[Common]\nTarih Ayiraci=/\n\n[Scanner]\nDefault Resolution=600\n\n[COMMON]\n"
         "Tarih Ayiraci=-\nDefault Scanner=Canon\n",
         0,
         {{keys::TarihAyiraci, u"/"_s},
          {keys::DefaultScanner, u"Canon"_s},
          {keys::DefaultResolution, u"600"_s},
          {keys::OrjinalResmiGoster, u"0"_s}},
         "[Common]\nTarih Ayiraci=/\nOrjinal Resmi Goster=0\n\n[Scanner]\nDefault "
         "Resolution=600\n\n[COMMON]\nTarih Ayiraci=-\nDefault Scanner=Canon\n",
         {},
         {}},
        {"garbage lines, comments and a key before any section",
         garbage,
         0,
         {{keys::ConnectionString, kPostgres},
          {keys::TarihAyiraci, u"."_s},
          {keys::DefaultScanner, u"Canon LiDE 300"_s},
          {keys::DefaultResolution, u"300"_s}},
         garbage + "\n[Scanner]\nDefault Resolution=300\n",
         {},
         {}},
        {"read-only file",
         "[Common]\nTarih Ayiraci=/\n",
         0444,
         {{keys::TarihAyiraci, u"/"_s}, {keys::DefaultResolution, u"300"_s}},
         {},
         {},
         u"salt okunur"_s},
        {"CRLF line ends and rights of its own",
         "[Common]\r\nTarih Ayiraci=/\r\n",
         0640,
         {{keys::OrjinalResmiGoster, u"0"_s}},
         "[Common]\r\nTarih Ayiraci=/\r\nOrjinal Resmi Goster=0\r\n",
         {},
         {}},
        {"last line without a line end",
         "[Common]\nTarih Ayiraci = /",
         0,
         {{keys::TarihAyiraci, u"/"_s}, {keys::OrjinalResmiGoster, u"0"_s}},
         "[Common]\nTarih Ayiraci = /\nOrjinal Resmi Goster=0\n",
         {},
         {}},
        {"Windows-1254, as the Windows program wrote it",
         "[Tarama Sonras\xFD]\r\nOtomatik Forma Gonder=1\r\n",
         0,
         {{keys::OtomatikFormaGonder, u"1"_s}, {keys::DefaultResolution, u"300"_s}},
         "[Tarama Sonras\xFD]\r\nOtomatik Forma Gonder=1\r\n\r\n[Scanner]\r\nDefault "
         "Resolution=300\r\n",
         {},
         {}},
        {"a byte that is no UTF-8 in a UTF-8 file",
         "[Tarama Sonrası]\nOtomatik Forma Gonder=1\n[Kimlik Kaydet]\nAynı KimlikNosu Varsa "
         "Uyar=\xFF\n",
         0,
         {{keys::OtomatikFormaGonder, u"1"_s}, {keys::AyniKimlikNoUyar, u"0"_s}},
         {},
         u"4. satırı okunamadı (UTF-8 olmayan bayt)"_s,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempProgramFolder folder;
        test::ScriptedDialogs shown;
        const QString path = folder.file(u"Vesikon.Ini"_s);
        writeBytes(path, c.before);
        if (c.mode)
            ::chmod(QFile::encodeName(path).constData(), c.mode);
        const mode_t modeBefore = modeOf(path);
        for (const Read& r : c.reads)
            EXPECT_EQ(AyarOku(r.key), r.value) << r.key.key.toString().toStdString();
        const QByteArray after = c.after.isNull() ? c.before : c.after;
        EXPECT_EQ(fileBytes(path), after);
        EXPECT_EQ(modeOf(path), modeBefore);
        // The file as it was is kept beside it whenever it was rewritten.
        if (after != c.before)
            EXPECT_EQ(fileBytes(path + u".bak"_s), c.before);
        else
            EXPECT_FALSE(QFileInfo::exists(path + u".bak"_s));
        if (c.problem.isEmpty())
            EXPECT_TRUE(settingsFileProblem().isEmpty()) << settingsFileProblem().toStdString();
        else
            EXPECT_TRUE(settingsFileProblem().contains(c.problem))
                << settingsFileProblem().toStdString();
        // The settings layer asks and shows nothing; the window tells the
        // clerk a failed write once, however many keys it failed for.
        EXPECT_TRUE(shown.messages.isEmpty()) << shown.messages.join(u'|').toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(settingsProblemToAnnounce().contains(c.message));
            EXPECT_EQ(AyarOku(keys::DebugAktif), u"0"_s);
            EXPECT_TRUE(settingsProblemToAnnounce().isEmpty());
        }
        // AyarYaz leaves a file alone that cannot be read cleanly or written.
        const bool writable = c.problem.isEmpty() && c.message.isEmpty();
        EXPECT_EQ(AyarYaz(keys::Width, u"1024"_s).isEmpty(), writable);
        EXPECT_EQ(fileBytes(path) == after, !writable);
    }
}

TEST_F(SettingsTest, AnUnreadableLineIsNoSetting)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool connectionUnreadable;
        bool archiveUnreadable;
    };
    const QByteArray connection = "Connection String=Provider=PostgreSQL;Data Source=db;Initial "
                                  "Catalog=kimlik;User ID=desk;Password=pw\n";
    const Case cases[] = {
        {"clean", "[Kimlik Veritabani]\n" + connection + "[Common]\nArchivePath=/srv/a/\n", false,
         false},
        {"NUL in the connection line",
         "[Kimlik Veritabani]\n" + connection.left(30) + QByteArray(1, '\0') + connection.mid(30) +
             "[Common]\nArchivePath=/srv/a/\n",
         true, false},
        {"NUL in another line only",
         "[Kimlik Veritabani]\n" + connection +
             raw("[Common]\nArchivePath=/srv/a/\nDefault Sc\0anner=x\n"),
         false, false},
        {"byte that is no UTF-8 in the archive line",
         "[Kimlik Veritabani]\n" + connection + "[Common]\nArchivePath=/srv/\xC5\x9F\xFF/\n", false,
         true},
        {"damaged section line above the key", raw("[Kimlik\0Veritabani]\n") + connection, true,
         false},
        {"UTF-16 without a byte-order mark",
         utf16(QString::fromUtf8("[Kimlik Veritabani]\r\n" + connection +
                                 "[Common]\r\nArchivePath=/srv/a/\r\n"),
               true)
             .mid(2),
         true, true},
        {"key missing, file clean", "[Common]\nTarih Ayiraci=/\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(ini(), c.bytes);
        EXPECT_EQ(settingLineUnreadable(keys::ConnectionString), c.connectionUnreadable);
        EXPECT_EQ(settingLineUnreadable(keys::ArchivePath), c.archiveUnreadable);
    }
    EXPECT_TRUE(unreadableSettingMessage(keys::ConnectionString)
                    .contains(u"[Kimlik Veritabani] bölümünün \"Connection String\" ayarı"_s));
}

TEST_F(SettingsTest, ProblemIsToldOnceUntilTheFileIsMended)
{
    QStringList status;
    auto announce = [&] {
        if (const QString problem = settingsProblemToAnnounce(); !problem.isEmpty())
            status << problem;
    };
    writeBytes(ini(), raw("[Common]\nTarih Ayiraci=/\nDefault Sc\0anner=Canon\n"));
    EXPECT_EQ(AyarOku(keys::TarihAyiraci), u"/");
    announce();
    announce();
    EXPECT_EQ(AyarOku(keys::DebugAktif), u"0");
    announce();
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status.first().contains(u"3. satırı"_s)) << status.first().toStdString();

    // The settings window shows the bad line marked and its text mends the file.
    const QString text = readSettingsText();
    EXPECT_TRUE(text.contains(u"Default Sc\uFFFDanner=Canon"_s)) << text.toStdString();
    writeSettingsText(u"[Common]\nTarih Ayiraci=/\nDefault Scanner=Canon\n"_s);
    EXPECT_TRUE(settingsFileProblem().isEmpty());
    EXPECT_EQ(fileBytes(ini() + u".bak"_s),
              raw("[Common]\nTarih Ayiraci=/\nDefault Sc\0anner=Canon\n"));
    EXPECT_EQ(AyarOku(keys::DefaultScanner), u"Canon");
    EXPECT_EQ(AyarOku(keys::DebugAktif), u"0");
    EXPECT_TRUE(fileBytes(ini()).contains("Debug Aktif=0"));
    announce();
    EXPECT_EQ(status.size(), 1);
}

TEST_F(SettingsTest, SettingsWindowTextKeepsEncodingAndLineEnds)
{
    const QByteArray before = utf16(u"[Common]\r\nTarih Ayiraci=/\r\n"_s, true);
    writeBytes(ini(), before);
    EXPECT_EQ(readSettingsText(), u"[Common]\nTarih Ayiraci=/\n");
    writeSettingsText(u"[Common]\nTarih Ayiraci=-\n[Tarama Sonrası]\nOtomatik Forma Gonder=1\n"_s);
    EXPECT_EQ(fileBytes(ini()), utf16(u"[Common]\r\nTarih Ayiraci=-\r\n[Tarama Sonrası]\r\n"
                                      u"Otomatik Forma Gonder=1\r\n"_s,
                                      true));
    EXPECT_EQ(fileBytes(ini() + u".bak"_s), before);
    EXPECT_EQ(AyarOku(keys::OtomatikFormaGonder), u"1");
}

TEST_F(SettingsTest, AnEditOfTheFileIsSeenAtTheNextRead)
{
    writeBytes(ini(), "[Common]\nTarih Ayiraci=/\n");
    // Changed in place, the same size: an editor that does not rename.
    const auto editInPlace = [this](char separator) {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(23);
        f.write(&separator, 1);
    };
    // Written a while ago, as a file the clerk edits is; then edited twice
    // within one step of the file's clock.
    const timespec minuteAgo[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(ini()).constData(), minuteAgo, 0);
    EXPECT_EQ(AyarOku(keys::TarihAyiraci), u"/");
    editInPlace('-');
    EXPECT_EQ(AyarOku(keys::TarihAyiraci), u"-");
    editInPlace('+');
    EXPECT_EQ(AyarOku(keys::TarihAyiraci), u"+");
    // Removed and made again by the next read of a missing key.
    QFile::remove(ini());
    EXPECT_EQ(AyarOku(keys::DefaultScanner), u"");
    EXPECT_EQ(fileBytes(ini()), "[Common]\nDefault Scanner=\n");
}

TEST_F(SettingsTest, NameThatWouldNotReadBackIsNotWritten)
{
    // A translation key comes from what a passport's zone read.
    writeBytes(ini(), "[Common]\nTarih Ayiraci=/\n");
    for (const QString& read : {u"X=Y"_s, u"[UTO]"_s, u"A\nB"_s})
        EXPECT_EQ(AyarOku(kSettingsStem.toString(), keys::UyrukCeviri.toString(), read, read),
                  read);
    EXPECT_EQ(fileBytes(ini()), "[Common]\nTarih Ayiraci=/\n");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST(SettingValues, SwitchesAndNumbers)
{
    EXPECT_TRUE(isOn(u"1"_s));
    for (const char16_t* off : {u"0", u"", u"evet", u"true", u" 1", u"11"})
        EXPECT_FALSE(isOn(QString::fromUtf16(off)));
    EXPECT_EQ(toIntOr(u"600"_s, 300), 600);
    EXPECT_EQ(toIntOr(u"abc"_s, 300), 300);
    EXPECT_EQ(toIntOr(u""_s, 42), 42);
}

} // namespace
