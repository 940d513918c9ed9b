// SPDX-License-Identifier: Apache-2.0
#include "templates/CardTemplate.h"

#include "acquire/ImageFiles.h"
#include "app/Errors.h"
#include "support/FileBytes.h"
#include "support/UnwritableFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vesikon;
using namespace vesikon::test;

namespace {

QImage plain(QRgb colour, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class CardTemplateTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString config = dir.filePath(u"Config"_s);
};

} // namespace

TEST(CardTemplateRows, StartWithTheEmptyRowThenEveryFieldKeyOnce)
{
    TemplateRows rows = initialTemplateRows();
    ASSERT_EQ(rows.size(), 38);
    EXPECT_EQ(rows[0], TemplateRow{});
    EXPECT_EQ(rows[1].key, u"TCNO");
    EXPECT_EQ(rows[29].key, u"ODANO"); // Edit_ODANO
    EXPECT_EQ(rows[37].key, u"NULL");
    // Rows already there are neither doubled nor moved.
    TemplateRows loaded{{u"ADI"_s, u"x"_s}, {u"ÖZEL"_s, u"y"_s}};
    appendMissingFieldRows(loaded);
    EXPECT_EQ(loaded.size(), 38);
    EXPECT_EQ(loaded[0], (TemplateRow{u"ADI"_s, u"x"_s}));
    EXPECT_EQ(loaded[1], (TemplateRow{u"ÖZEL"_s, u"y"_s}));
}

TEST(CardTemplateList, ReadsTheLineShapesOfBothPrograms)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        TemplateRows rows;
    };
    const Case cases[] = {
        {"empty file", "", {}},
        {"the empty row", "=\r\n", {{}}},
        {"CR LF, last line ended",
         "TCNO=a\r\nADI=b=c\r\n",
         {{u"TCNO"_s, u"a"_s}, {u"ADI"_s, u"b=c"_s}}},
        {"LF and an unended last line", "TCNO=a\nADI=", {{u"TCNO"_s, u"a"_s}, {u"ADI"_s, {}}}},
        {"a line without '='", "SADECE ANAHTAR\r\n", {{u"SADECE ANAHTAR"_s, {}}}},
        {"Windows-1254 letters", "ADI=\xDE\xDD\xFE\xF0\xFD\xFC\r\n", {{u"ADI"_s, u"Şİşğıü"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeTemplateList(c.bytes), c.rows);
    }
}

TEST(CardTemplateList, BaseIsThePathUpToTheFirstLowerCaseEnding)
{
    const std::pair<QString, QString> cases[] = {
        {u"/h/Config/Kart.tnm"_s, u"/h/Config/Kart"_s},
        {u"/h/Config/a.tnm.eski/b.tnm"_s, u"/h/Config/a"_s},
        {u"/h/Config/KART.TNM"_s, QString()},
        {u"/h/Config/Kart.Tnm"_s, QString()},
    };
    for (const auto& [path, base] : cases)
        EXPECT_EQ(templateBase(path), base) << path.toStdString();
}

TEST(CardTemplateList, FormNamesThatCannotNameAFile)
{
    const std::pair<QString, const char16_t*> cases[] = {
        {QString(), u"Önce Form Adını Giriniz !"}, {u"Otel/Kart"_s, u"\"/\" karakterini"},
        {u"..\\Kart"_s, u"\"\\\" karakterini"},    {u"Kart:1"_s, u"\":\" karakterini"},
        {u"Kart\r\n"_s, u"kontrol karakteri"},     {QString(250, u'a'), u"çok uzun"},
        {u"Türk Kimlik Kartı (yeni)"_s, nullptr},
    };
    for (const auto& [name, problem] : cases) {
        SCOPED_TRACE(name.toStdString());
        if (!problem)
            EXPECT_EQ(formNameProblem(name), QString());
        else
            EXPECT_TRUE(formNameProblem(name).contains(QStringView(problem)))
                << formNameProblem(name).toStdString();
    }
}

TEST_F(CardTemplateTest, SaveThenLoadGivesBackTheListAndTheImages)
{
    TemplateRows rows = initialTemplateRows();
    rows[1].value = u"Kimlik No"_s;
    rows[5].value = u"İĞÜŞÖÇ ığüşöç = eşit"_s;
    saveCardTemplate(config, u"Türk Kartı"_s, rows, plain(qRgb(200, 30, 30), 64, 40),
                     plain(qRgb(30, 30, 200), 48, 32));

    const QString base = config + u"/Türk Kartı"_s;
    const QByteArray list = fileBytes(base + u".tnm"_s);
    EXPECT_TRUE(list.startsWith("=\r\nTCNO=Kimlik No\r\nPASS_UYRUK=\r\n")) << list.left(60).data();
    EXPECT_TRUE(
        list.contains("SOYADI=\xDD\xD0\xDC\xDE\xD6\xC7 \xFD\xF0\xFC\xFE\xF6\xE7 = e\xFEit\r\n"));
    EXPECT_TRUE(list.endsWith("NULL=\r\n"));
    EXPECT_EQ(list.count('\n'), 38);
    EXPECT_EQ(list.count("\r\n"), 38);

    EXPECT_EQ(loadTemplateList(base + u".tnm"_s), rows);
    const TemplateImages images = loadTemplateImages(templateBase(base + u".tnm"_s));
    EXPECT_TRUE(images.problems.isEmpty()) << images.problems.join(u'|').toStdString();
    EXPECT_EQ(images.front.size(), QSize(64, 40));
    EXPECT_EQ(images.back.size(), QSize(48, 32));
    EXPECT_GT(qRed(images.front.pixel(10, 10)), 150);
    EXPECT_GT(qBlue(images.back.pixel(10, 10)), 150);
    EXPECT_EQ(filesIn(config),
              (QStringList{u"Türk Kartı.tnm"_s, u"Türk Kartı_ARKA.jpg"_s, u"Türk Kartı_ON.jpg"_s}));
}

TEST_F(CardTemplateTest, AnEmptyViewTakesAwayTheOlderImageAndIsReportedOnLoading)
{
    saveCardTemplate(config, u"K"_s, {{}}, plain(qRgb(1, 2, 3), 8, 8), plain(qRgb(1, 2, 3), 8, 8));
    saveCardTemplate(config, u"K"_s, {{}}, plain(qRgb(1, 2, 3), 8, 8), QImage());
    EXPECT_EQ(filesIn(config), (QStringList{u"K.tnm"_s, u"K_ON.jpg"_s}));
    const TemplateImages images = loadTemplateImages(config + u"/K"_s);
    EXPECT_FALSE(images.front.isNull());
    EXPECT_TRUE(images.back.isNull());
    ASSERT_EQ(images.problems.size(), 1);
    EXPECT_TRUE(images.problems[0].contains(u"K_ARKA.jpg")) << images.problems[0].toStdString();
}

TEST_F(CardTemplateTest, ACapitalEndingLooksForTheImagesUnderTheBareEndings)
{
    QDir().mkpath(config);
    writeBytes(config + u"/KART.TNM"_s, "ADI=x\r\n");
    const QString base = templateBase(config + u"/KART.TNM"_s);
    EXPECT_EQ(loadTemplateList(config + u"/KART.TNM"_s), (TemplateRows{{u"ADI"_s, u"x"_s}}));
    const TemplateImages images = loadTemplateImages(base);
    ASSERT_EQ(images.problems.size(), 2);
    EXPECT_TRUE(images.problems[0].endsWith(u": _ON.jpg")) << images.problems[0].toStdString();
    EXPECT_TRUE(images.problems[1].endsWith(u": _ARKA.jpg")) << images.problems[1].toStdString();
}

TEST_F(CardTemplateTest, NothingIsWrittenUnderABadNameOrIntoAFolderThatCannotBeWritten)
{
    QDir().mkpath(config);
    saveCardTemplate(config, u"Eski"_s, {{u"ADI"_s, u"eski"_s}}, QImage(), QImage());
    const QByteArray before = fileBytes(config + u"/Eski.tnm"_s);

    for (const QString& name : {QString(), u"a/b"_s}) {
        EXPECT_THROW(
            saveCardTemplate(config, name, initialTemplateRows(), plain(0, 8, 8), plain(0, 8, 8)),
            EException);
        EXPECT_EQ(filesIn(config), QStringList{u"Eski.tnm"_s});
    }

    const QString locked = dir.filePath(u"Kilitli"_s);
    test::makeUnwritableFolder(locked);
    try {
        saveCardTemplate(locked, u"Eski"_s, initialTemplateRows(), plain(0, 8, 8), plain(0, 8, 8));
        ADD_FAILURE() << "saved into a folder that cannot be written";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().startsWith(u"Kart şablonu \"Eski.tnm\" yazılamadı"))
            << e.message().toStdString();
    }
    EXPECT_TRUE(filesIn(locked).isEmpty() || QFileInfo(locked).isSymLink());
    test::restoreWritableFolder(locked);
    EXPECT_EQ(fileBytes(config + u"/Eski.tnm"_s), before);
}

TEST_F(CardTemplateTest, AListThatCannotBeReadIsAClearError)
{
    QDir().mkpath(config);
    writeBytes(config + u"/Dev.tnm"_s, QByteArray((1 << 20) + 1, 'a'));
    for (const QString& path : {config + u"/Yok.tnm"_s, config + u"/Dev.tnm"_s}) {
        try {
            loadTemplateList(path);
            ADD_FAILURE() << path.toStdString();
        } catch (const EException& e) {
            EXPECT_TRUE(e.message().startsWith(u"Şablon dosyası")) << e.message().toStdString();
        }
    }
}
