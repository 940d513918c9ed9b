// SPDX-License-Identifier: Apache-2.0
#include "transfer/TargetFormFile.h"

#include "Printers.h"
#include "app/Errors.h"
#include "app/Fields.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar ch : text) {
        const char hi = char(ch.unicode() >> 8), lo = char(ch.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return bytes;
}

TEST(TargetFormFileTest, ReadsEveryEncodingAndWritesItBackAsItCame)
{
    const QString text = u"SOYADI=text 5;3;1\r\nNKO_IL=text 2\r\nADI=\r\n"_s;
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
    };
    const Case cases[] = {
        {"code page 1254", text.toLatin1(), TextEncoding::Windows1254},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text.toUtf8(), TextEncoding::Utf8Bom},
        {"UTF-16 LE with mark", "\xFF\xFE" + utf16(text, false), TextEncoding::Utf16LeBom},
        {"UTF-16 BE with mark", "\xFE\xFF" + utf16(text, true), TextEncoding::Utf16BeBom},
    };
    const TargetFormRows rows{
        {u"SOYADI"_s, u"text 5;3;1"_s}, {u"NKO_IL"_s, u"text 2"_s}, {u"ADI"_s, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TargetFormDefinition parsed = parseTargetForm(c.bytes);
        EXPECT_EQ(parsed.encoding, c.encoding);
        EXPECT_EQ(parsed.rows, rows);
        EXPECT_EQ(formatTargetForm(parsed), c.bytes);
    }
}

TEST(TargetFormFileTest, TurkishLettersOfTheCodePageReadRightAndGoBack)
{
    // A key named by a clerk on a Turkish Windows desk: ĞİŞğış and the € of
    // the code page's upper half.
    const QByteArray bytes("\xD0\xDD\xDE\xF0\xFD\xFE\x80\xC7\xD6\xDC=\r\n", 13);
    const TargetFormDefinition parsed = parseTargetForm(bytes);
    ASSERT_EQ(parsed.rows.size(), 1u);
    EXPECT_EQ(parsed.rows[0].key, u"ĞİŞğış€ÇÖÜ"_s);
    EXPECT_EQ(formatTargetForm(parsed), bytes);
    EXPECT_EQ(toWindows1254(u"Ω"_s), QByteArray("?")) << "what the code page lacks";
}

TEST(TargetFormFileTest, LinesOfEveryKindAreCarriedAlongUnchanged)
{
    struct Case {
        const char* name;
        QByteArray in;
        QByteArray out;
        TargetFormRows rows;
    };
    const Case cases[] = {
        {"empty first row",
         "=\r\nTCNO=text 1\r\n",
         "=\r\nTCNO=text 1\r\n",
         {{QString(), QString()}, {u"TCNO"_s, u"text 1"_s}}},
        {"unknown key", "FAKS=text 9\r\n", "FAKS=text 9\r\n", {{u"FAKS"_s, u"text 9"_s}}},
        {"line without =", "yorum\r\n", "yorum\r\n", {{u"yorum"_s, QString(), false}}},
        {"= in the target", "ADI=a=b\r\n", "ADI=a=b\r\n", {{u"ADI"_s, u"a=b"_s}}},
        {"last line without an end", "ADI=text 1", "ADI=text 1\r\n", {{u"ADI"_s, u"text 1"_s}}},
        {"LF line ends",
         "ADI=text 1\nSOYADI=\n",
         "ADI=text 1\r\nSOYADI=\r\n",
         {{u"ADI"_s, u"text 1"_s}, {u"SOYADI"_s, QString()}}},
        {"empty line kept",
         "ADI=\r\n\r\nSOYADI=\r\n",
         "ADI=\r\n\r\nSOYADI=\r\n",
         {{u"ADI"_s, QString()}, {QString(), QString(), false}, {u"SOYADI"_s, QString()}}},
        {"empty file", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TargetFormDefinition parsed = parseTargetForm(c.in);
        EXPECT_EQ(parsed.rows, c.rows);
        EXPECT_EQ(formatTargetForm(parsed), c.out);
    }
}

TEST(TargetFormFileTest, FirstDefinitionStartsWithTheEmptyRowThenEveryField)
{
    const TargetFormDefinition first = initialDefinition(std::nullopt);
    ASSERT_EQ(first.rows.size(), size_t(kFieldCount + 1));
    EXPECT_EQ(first.rows.front(), (TargetFormRow{QString(), QString()}));
    EXPECT_EQ(first.rows[1].key, u"TCNO"_s);
    EXPECT_EQ(first.rows[29].key, u"ODANO"_s) << "Edit_ODANO";
    EXPECT_EQ(first.rows.back().key, u"NULL"_s);
    const QByteArray bytes = formatTargetForm(first);
    EXPECT_TRUE(bytes.startsWith("=\r\nTCNO=\r\nPASS_UYRUK=\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), kFieldCount + 1);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "a file we create has no mark";
}

TEST(TargetFormFileTest, MissingFieldsAreAppendedAndNothingIsRemoved)
{
    TargetFormDefinition file = parseTargetForm("faks=text 9\r\nsoyadi=text 1\r\nADI=text 2\r\n");
    const TargetFormDefinition list = initialDefinition(file);
    ASSERT_EQ(list.rows.size(), size_t(3 + kFieldCount - 2));
    EXPECT_EQ(list.rows[0].key, u"faks"_s);
    EXPECT_EQ(list.rows[1].target, u"text 1"_s) << "keys are compared without regard to case";
    EXPECT_EQ(list.rows[3].key, u"TCNO"_s);
    for (const TargetFormRow& row : list.rows)
        EXPECT_NE(row.key, u"SOYADI"_s);
}

TEST(TargetFormFileTest, TargetsKeepThePathAfterTheFirstBlank)
{
    EXPECT_EQ(makeTarget(u"combo box"_s, u"6"_s), u"combo_box 6"_s);
    EXPECT_EQ(makeTarget(u"text"_s, u"5;3;1"_s), u"text 5;3;1"_s);
    EXPECT_EQ(targetPath(u"Edit 3;1"_s), u"3;1"_s);
    EXPECT_EQ(targetPath(u"combo_box 6"_s), u"6"_s);
    EXPECT_EQ(targetPath(u"Edit"_s), QString());
    EXPECT_EQ(targetPath(QString()), QString());
}

TEST(TargetFormFileTest, FileIsWrittenWholeAndReadBack)
{
    test::TempProgramFolder home;
    const QString path = home.file(u"Config/PostInfo2.cfg"_s);
    EXPECT_FALSE(readTargetFormFile(path)) << "no file yet";
    QDir().mkpath(home.file(u"Config"_s));
    TargetFormDefinition definition = initialDefinition(std::nullopt);
    definition.rows[1].target = u"text 1"_s;
    writeTargetFormFile(path, definition);
    EXPECT_EQ(readTargetFormFile(path), definition);
    EXPECT_EQ(QDir(home.file(u"Config"_s)).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary file left beside it";

    definition.encoding = TextEncoding::Utf16LeBom;
    writeTargetFormFile(path, definition);
    EXPECT_EQ(readTargetFormFile(path)->encoding, TextEncoding::Utf16LeBom);
}

// The definition file is read only as a regular file of a bounded size: a
// pipe in its place is refused at once, a huge file unread.
TEST(TargetFormFileTest, OnlyARegularFileOfBoundedSizeIsRead)
{
    test::TempProgramFolder home;
    QDir().mkpath(home.file(u"Config"_s));
    const QString path = home.file(u"Config/PostInfo2.cfg"_s);
    const auto errorOf = [&] {
        try {
            readTargetFormFile(path);
        } catch (const EException& e) {
            return e.message();
        }
        return QString();
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(errorOf(), u"Form tanım dosyası bir dosya değil: %1. Onu kaldırıp formu \"Form "
                         "Ayarla\" ile yeniden tanımlayınız."_s.arg(path));
    EXPECT_LT(clock.elapsed(), 2000);
    ASSERT_TRUE(QFile::remove(path));
    {
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("TCNO=Edit 1\r\n");
        ASSERT_TRUE(big.resize(qint64(200) << 20));
    }
    EXPECT_EQ(errorOf(), u"Form tanım dosyası çok büyük (204800 KB; en çok 1024 KB): %1. Onu "
                         "kaldırıp formu \"Form Ayarla\" ile yeniden tanımlayınız."_s.arg(path));
}

TEST(TargetFormFileTest, AFolderThatCannotBeWrittenSaysSo)
{
    test::TempProgramFolder home;
    EXPECT_THROW(writeTargetFormFile(home.file(u"no such folder/PostInfo2.cfg"_s),
                                     initialDefinition(std::nullopt)),
                 EException);
}

} // namespace
