// SPDX-License-Identifier: Apache-2.0
#include "app/Errors.h"
#include "report/ReportFile.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

QString errorOf(auto&& work)
{
    try {
        work();
    } catch (const EException& e) {
        return e.message();
    }
    return {};
}

unsigned modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// A card using every kind of object and attribute the format has.
Report everyKind()
{
    Report r = builtInCard();
    r.script = u"// <&> \"kart\""_s;
    ReportPage second;
    second.orientation = QPageLayout::Landscape;
    second.marginLeft = 12.5;
    ReportBand band;
    band.name = u"Bant İki"_s;
    band.top = 3;
    band.height = 40.25;
    ReportObject t;
    t.name = u"Not"_s;
    t.box = QRectF(2.5, 1, 80, 6);
    t.text = u"Adı: [frDB.\"ADI\"] & <ŞĞÜİÖÇ>"_s;
    t.fontFamily = u"DejaVu Sans"_s;
    t.fontPixels = 17;
    t.bold = true;
    t.alignment = Qt::AlignRight | Qt::AlignBottom;
    t.frame = FrameLeft | FrameTop | FrameRight | FrameBottom;
    t.lineWidth = 0.5;
    band.objects.push_back(t);
    ReportObject line;
    line.kind = ObjectKind::Line;
    line.name = u"Line1"_s;
    line.box = QRectF(0, 10, 190, 0);
    line.lineWidth = 1;
    band.objects.push_back(line);
    ReportObject image;
    image.kind = ObjectKind::Image;
    image.name = u"Logo"_s;
    image.box = QRectF(150, 0, 40, 30);
    image.imageFile = u"Forms/logo.png"_s;
    band.objects.push_back(image);
    second.bands.push_back(band);
    r.pages.push_back(second);
    return r;
}

} // namespace

TEST(ReportFile, WrittenAndReadBackTheSame)
{
    for (const Report& report : {builtInCard(), everyKind()}) {
        const Report back = parseReport(reportXml(report), u"test.frx"_s);
        EXPECT_EQ(back, report);
    }
}

TEST(ReportFile, KeepsWhatALaterVersionAdded)
{
    const QByteArray later = R"(<?xml version="1.0"?>
<report version="3" locale="tr">
  <script/>
  <styles><style name="x"/></styles>
  <page width="210" height="297" watermark="TASLAK">
    <band name="B" top="0" height="10" repeat="yes">
      <text name="T" x="1" y="2" width="3" height="4" shadow="2">[frDB."SOYADI"]</text>
      <barcode name="C" x="1" y="2" width="3" height="4"/>
    </band>
  </page>
</report>)";
    const Report r = parseReport(later, u"later.frx"_s);
    EXPECT_EQ(r.version, 3);
    ASSERT_EQ(r.pages.size(), 1u);
    ASSERT_EQ(r.pages[0].bands.size(), 1u);
    ASSERT_EQ(r.pages[0].bands[0].objects.size(), 1u); // the barcode is passed over
    const QByteArray again = reportXml(r);
    for (const char* kept : {"locale=\"tr\"", "watermark=\"TASLAK\"", "repeat=\"yes\"", "shadow=\"2\"",
                             "version=\"3\""})
        EXPECT_TRUE(again.contains(kept)) << kept;
    EXPECT_EQ(parseReport(again, u"again.frx"_s), r);
}

TEST(ReportFile, BrokenDocumentsNameFileAndLine)
{
    struct Case {
        const char* name;
        QByteArray xml;
        int line;
        QString says;
    };
    const QByteArray head = "<?xml version=\"1.0\"?>\n";
    const Case cases[] = {
        {"unclosed", head + "<report version=\"1\">\n<page>\n<band>\n</page>\n", 5,
         u"XML hatası"_s},
        {"not a number", head + "<report version=\"1\">\n<page width=\"geniş\"/>\n</report>\n", 3,
         u"\"width\" özelliği sayı değil: \"geniş\""_s},
        {"no version", head + "<report>\n<page/>\n</report>\n", 2, u"\"version\" özelliği yok"_s},
        {"other root", head + "<html/>\n", 2, u"\"report\" değil"_s},
        {"no page", head + "<report version=\"1\"/>\n", 3, u"sayfa yok"_s},
        {"empty", QByteArray(), 1, u"XML"_s},
        {"bad alignment", head + "<report version=\"1\"><page><band>\n<text align=\"orta\"/>"
                                 "</band></page></report>", 3, u"\"orta\""_s},
        {"bad size", head + "<report version=\"1\"><page><band>\n<text size=\"0\"/>"
                            "</band></page></report>", 3, u"yazı boyutu"_s},
    };
    for (const Case& c : cases) {
        const QString message = errorOf([&] { parseReport(c.xml, u"/x/Forms/RegCard.frx"_s); });
        EXPECT_TRUE(message.startsWith(u"Kayıt kartı okunamadı: /x/Forms/RegCard.frx, satır %1: "_s
                                           .arg(c.line)))
            << c.name << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(c.says)) << c.name << ": " << message.toStdString();
    }
}

TEST(ReportFile, CutFileFromDiskNamesItsLine)
{
    const QString path = QStringLiteral(VESIKON_TEST_DATA_DIR "/report/cut.frx");
    const QString message = errorOf([&] { readReport(path); });
    EXPECT_TRUE(message.startsWith(u"Kayıt kartı okunamadı: %1, satır 8: XML hatası"_s.arg(path)))
        << message.toStdString();
}

TEST(ReportFile, MissingCardIsWrittenPrivatelyOnce)
{
    TempProgramFolder home;
    const QString path = home.file(u"Forms/RegCard.frx"_s);
    EXPECT_EQ(reportFilePath(), path);
    EXPECT_EQ(loadCard(), builtInCard());
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(modeOf(home.file(u"Forms"_s)) & 077, 0u);
    EXPECT_EQ(modeOf(path) & 077, 0u);
    EXPECT_TRUE(QDir(home.file(u"Forms"_s)).entryList(QDir::Files | QDir::Hidden).size() == 1)
        << "no temporary left beside the card";

    // From then on the file is the card.
    Report changed = builtInCard();
    changed.pages[0].bands[0].objects[0].text = u"Kayıt Kartı"_s;
    writeReport(changed, path);
    EXPECT_EQ(loadCard(), changed);
}

TEST(ReportFile, UnreadableCardIsLeftAsItIs)
{
    TempProgramFolder home;
    QDir().mkpath(home.file(u"Forms"_s));
    const QString path = home.file(u"Forms/RegCard.frx"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<report version=\"1\"><page>");
    f.close();
    const QString message = errorOf([] { loadCard(); });
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<report version=\"1\"><page>"));
}

TEST(ReportFile, FolderThatCannotBeMadeOrWrittenIsNamed)
{
    TempProgramFolder home;
    // A file where the folder should be stops even root.
    QFile blocker(home.file(u"Forms"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString message = errorOf([] { loadCard(); });
    EXPECT_TRUE(message.startsWith(u"Kayıt kartı klasörü oluşturulamıyor: "_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(home.file(u"Forms"_s)));

    const QString elsewhere = home.file(u"Forms/RegCard.frx"_s);
    const QString writeMessage = errorOf([&] { writeReport(builtInCard(), elsewhere); });
    EXPECT_TRUE(writeMessage.startsWith(u"Kayıt kartı dosyasına yazılamıyor: %1"_s.arg(elsewhere)))
        << writeMessage.toStdString();

    const QString missing = errorOf([&] { readReport(home.file(u"yok.frx"_s)); });
    EXPECT_TRUE(missing.startsWith(u"Kayıt kartı dosyası açılamıyor: %1"_s.arg(home.file(u"yok.frx"_s))))
        << missing.toStdString();
}
