// SPDX-License-Identifier: Apache-2.0
// vesikon-make-samples: writes the bundled sample set of tests/data (passport,
// German and Belgian cards, a Turkish card front and back, each as a clean
// PNG and as a slanted, noisy JPEG) with its ground truth, and the cut JPEG
// the tests feed to the image loaders.
//
//   vesikon-make-samples tests/data
//
// The holders below are invented; identity numbers carry valid check digits.
#include "ToolCommandLine.h"
#include "SampleDocuments.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSaveFile>
#include <cstdio>

using namespace vesikon::samples;
using namespace Qt::StringLiterals;

namespace {

const ScanLook kClean{};
// A cheap flat-bed scan: a little slanted, soft, unevenly lit and noisy.
const ScanLook kRough{1.3, 0.9, 4.0, 0.14, 7};
const ScanLook kRougher{-1.8, 1.1, 5.0, 0.10, 11};

struct Written {
    QString folder;
    QJsonObject images;
};

bool writeImage(Written& set, const QString& name, const SampleImage& sample)
{
    const QString path = set.folder + u'/' + name;
    const bool jpeg = name.endsWith(u".jpg"_s);
    // PNG at the strongest compression (Qt's quality 0), JPEG as a scanner
    // driver writes it.
    if (!sample.image.save(path, jpeg ? "JPG" : "PNG", jpeg ? 82 : 0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    set.images[name] = sample.truth;
    return true;
}

bool writeTruth(const Written& set, const QString& description)
{
    QSaveFile file(set.folder + u"/ground_truth.json"_s);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QJsonObject root{{u"set"_s, description}, {u"images"_s, set.images}};
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    return file.commit();
}

bool writeZoneSet(const QString& folder)
{
    Written set{folder, {}};
    const ZonePerson utopian{u"UTO"_s,     u"Eriksson"_s, u"Anna Maria"_s,      u"L898902C3"_s,
                             u"UTO"_s,     {1974, 8, 12}, {2034, 4, 15},        u'F',
                             u"ZE184226B"_s, u"ZENITH"_s, u"PASSPORT OFFICE"_s, u"UTOPIA"_s};
    const ZonePerson turk{u"TUR"_s,      u"Yildirim"_s, u"Mehmet Ali"_s,      u"U12095684"_s,
                          u"TUR"_s,      {1988, 3, 5},  {2031, 11, 20},       u'M',
                          turkishIdNumber(u"123456789"), u"ANKARA"_s, u"T.C. İÇİŞLERİ BAKANLIĞI"_s,
                          u"TÜRKİYE CUMHURİYETİ"_s};
    const ZonePerson german1{u"D"_s,  u"Schmidt"_s,   u"Anna Lena"_s, u"410785263"_s,
                             u"D"_s,  {1982, 6, 14},  {2027, 5, 4},   u'<',
                             {},      u"KÖLN"_s,      {},             {}};
    const ZonePerson german2{u"D"_s,  u"Braun"_s,     u"Klaus Peter"_s, u"735910428"_s,
                             u"D"_s,  {1964, 11, 30}, {2028, 9, 15},    u'<',
                             {},      u"HAMBURG"_s,   {},               {}};
    const ZonePerson belgian1{u"BEL"_s, u"Peeters"_s,  u"Lucas"_s,     u"591204386"_s,
                              u"BEL"_s, {1990, 2, 17}, {2030, 7, 9},   u'M',
                              {},       u"LEUVEN"_s,   {},             {}};
    const ZonePerson belgian2{u"BEL"_s, u"Janssens"_s,  u"Emma Marie"_s, u"602318457"_s,
                              u"BEL"_s, {1985, 12, 3},  {2032, 1, 22},   u'F',
                              {},       u"GENT"_s,      {},              {}};
    return writeImage(set, u"pasaport_01.png"_s, passportPage(utopian, kClean)) &&
           writeImage(set, u"pasaport_02.jpg"_s, passportPage(turk, kRough)) &&
           writeImage(set, u"alman_01.png"_s, germanCard(german1, kClean)) &&
           writeImage(set, u"alman_02.jpg"_s, germanCard(german2, kRougher)) &&
           writeImage(set, u"belcika_01.png"_s, belgianCard(belgian1, kClean)) &&
           writeImage(set, u"belcika_02.jpg"_s, belgianCard(belgian2, kRough)) &&
           writeTruth(set, u"synthetic 300-dpi scans of documents with a zone, made by "
                           "vesikon-make-samples"_s);
}

bool writeTurkishSet(const QString& folder)
{
    Written set{folder, {}};
    const TurkishFront front1{turkishIdNumber(u"384916205"),
                              u"ÖZTÜRK"_s,
                              u"AYŞE"_s,
                              u"MEHMET"_s,
                              u"FATMA"_s,
                              u"KADIKÖY"_s,
                              {1985, 3, 14},
                              u"A17"_s,
                              u"40583"_s};
    const TurkishBack back1{u"BEKAR"_s,    u"İSLAM"_s,  u"A RH+"_s, u"İSTANBUL"_s, u"KADIKÖY"_s,
                            u"CAFERAĞA"_s, u"2812"_s,   u"10452"_s, u"2087"_s,     u"KADIKÖY"_s,
                            u"YENİLEME"_s, u"284617"_s, {2004, 6, 21}};
    const TurkishFront front2{turkishIdNumber(u"529374816"),
                              u"ÇELİK"_s,
                              u"HASAN"_s,
                              u"İBRAHİM"_s,
                              u"GÜLŞEN"_s,
                              u"ŞANLIURFA"_s,
                              {1979, 11, 2},
                              u"C42"_s,
                              u"71936"_s};
    const TurkishBack back2{u"EVLİ"_s,  u"İSLAM"_s,  u"B RH-"_s, u"ŞANLIURFA"_s, u"SİVEREK"_s,
                            u"GAZİ"_s,  u"3917"_s,   u"20311"_s, u"1452"_s,      u"SİVEREK"_s,
                            u"KAYIP"_s, u"512094"_s, {1998, 9, 9}};
    return writeImage(set, u"card01_front.png"_s, turkishCardFront(front1, kClean)) &&
           writeImage(set, u"card01_back.png"_s, turkishCardBack(back1, kClean)) &&
           writeImage(set, u"card02_front.jpg"_s, turkishCardFront(front2, kRough)) &&
           writeImage(set, u"card02_back.jpg"_s, turkishCardBack(back2, kRougher)) &&
           writeTruth(set, u"synthetic 300-dpi scans of the old Turkish identity card, made by "
                           "vesikon-make-samples"_s);
}

// A JPEG that ends a third of the way through its scan data, as a copy
// broken off or a scanner driver that died leaves it.
bool writeCutJpeg(const QString& from, const QString& to)
{
    QFile whole(from);
    if (!whole.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = whole.readAll();
    QSaveFile cut(to);
    return cut.open(QIODevice::WriteOnly) && cut.write(bytes.left(bytes.size() / 3)) > 0 &&
           cut.commit();
}

constexpr const char* kUsage =
    "usage: vesikon-make-samples OUTPUT_FOLDER (tests/data)\n";

} // namespace

int main(int argc, char** argv)
{
    if (const auto done = vesikon::tools::answerToolCommandLine(
            argc, argv, {"vesikon-make-samples", kUsage, {}, {}}))
        return *done;
    // Text is drawn with the window system's font machinery; no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const QString& sub : {u"zone"_s, u"tr-card"_s, u"broken"_s})
        if (!out.mkpath(sub)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(out.filePath(sub)));
            return 1;
        }
    const bool ok = writeZoneSet(out.filePath(u"zone"_s)) &&
                    writeTurkishSet(out.filePath(u"tr-card"_s)) &&
                    writeCutJpeg(out.filePath(u"tr-card/card02_front.jpg"_s),
                                 out.filePath(u"broken/cut.jpg"_s));
    if (!ok) {
        std::fprintf(stderr, "writing the samples failed\n");
        return 1;
    }
    return 0;
}
