#include "app/Settings.h"

#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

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
    writeBytes(ini(), "[Common]\nDefault Scanner=\nTarih Ayiraci=xyz123\n");
    EXPECT_EQ(AyarOku(keys::TarihAyiraci), u".");
    EXPECT_TRUE(fileBytes(ini()).contains("Tarih Ayiraci = ."));
    EXPECT_EQ(AyarOku(keys::DefaultScanner, u"not used"_s), u"");
}

TEST_F(SettingsTest, MarkedFileIsReadAndGarbageLinesDoNotStopIt)
{
    writeBytes(ini(), "\xEF\xBB\xBF[Common]\nthis line is garbage\n===\nTarih "
                      "Ayiraci=/\n[Gorunum]\nDebug Aktif=1\n");
    EXPECT_EQ(AyarOku(keys::TarihAyiraci), u"/");
    EXPECT_EQ(AyarOku(keys::DebugAktif), u"1");
    AyarYaz(keys::Width, u"1024"_s);
    EXPECT_FALSE(fileBytes(ini()).startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(AyarOku(keys::TarihAyiraci), u"/");
}

TEST_F(SettingsTest, UnwritableFolderShowsTheErrorAndGivesTheDefault)
{
    // A program folder below a plain file cannot be written, even by root.
    writeBytes(home.file(u"plain"_s), "x");
    setProgramFolderOverride(home.file(u"plain/sub"_s));
    EXPECT_EQ(AyarOku(keys::DefaultResolution), u"300");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(u"Vesikon.Ini"_s));
    // The next read of the key shows the message again.
    EXPECT_EQ(AyarOku(keys::DefaultResolution), u"300");
    EXPECT_EQ(dialogs.messages.size(), 2);
    // AyarYaz stays silent and returns the value it could not store.
    EXPECT_EQ(AyarYaz(keys::DefaultResolution, u"600"_s), u"600");
    EXPECT_EQ(dialogs.messages.size(), 2);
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
