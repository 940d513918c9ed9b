// SPDX-License-Identifier: Apache-2.0
// The real Tesseract behind the engine contract, on the sample documents.
// One engine serves the whole test binary: starting it costs seconds under
// the sanitizers.
#include "TiffWriter.h"
#include "app/Errors.h"
#include "app/ProgramState.h"
#include "ocr/EngineHost.h"
#include "ocr/Ocr.h"
#include "ocr/TesseractEngine.h"
#include "support/SampleSets.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

// The program's own engine, started as the main window starts it, with the
// library found at its usual place.
class RealEngine : public ::testing::Environment {
public:
    static OcrEngine* engine()
    {
        static bool started = false;
        if (!started) {
            started = true;
            test::TempProgramFolder home;
            test::ScriptedDialogs dialogs;
            ocrEngineHost().start();
            startMessages() = dialogs.messages;
        }
        return ocrEngineHost().engine();
    }
    static QStringList& startMessages()
    {
        static QStringList messages;
        return messages;
    }
    // Everything released at the end, so that the leak check sees a clean exit.
    void TearDown() override { ocrEngineHost().release(); }
};

const auto* const kRealEngine = ::testing::AddGlobalTestEnvironment(new RealEngine);

class TesseractTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDpi_ = programState().scanResolution;
        engine = RealEngine::engine();
        ASSERT_NE(engine, nullptr) << qPrintable(RealEngine::startMessages().join(u'\n'));
    }
    void TearDown() override { programState().scanResolution = savedDpi_; }

    OcrEngine* engine = nullptr;
    QTemporaryDir dir;

private:
    double savedDpi_ = 0;
};

// The stock engine reads a zone's filler runs as it pleases (K, C, a block
// of its own); on these passports it keeps each line one phrase.
struct ZonePage {
    QString folder;
    QString file;
    const char* line1; // how the zone lines start
    const char* line2;
};

void PrintTo(const ZonePage& page, std::ostream* os)
{
    *os << page.file.toStdString();
}

class TesseractZoneLines : public TesseractTest, public ::testing::WithParamInterface<ZonePage> {};

TEST_P(TesseractZoneLines, AreSinglePhrasesInReadingOrder)
{
    const ZonePage& zonePage = GetParam();
    if (zonePage.folder.isEmpty())
        GTEST_SKIP() << kNoSampleFolder;
    const Sample sample = sampleOf(zonePage.folder, zonePage.file);
    ASSERT_FALSE(sample.path.isEmpty()) << zonePage.file.toStdString();
    const double dpi = sample.dpi;
    programState().scanResolution = dpi;

    const QString path = sample.path;
    const QImage image(path);
    SWords phrases;
    QString listing;
    EXPECT_EQ(OcrImageFile(engine, path, programState().scanResolution, phrases, listing), kRotateNone);

    // The zone lines: the phrases holding the filler "<<", one under the
    // other at the foot of the page, with nothing between them.
    std::vector<size_t> zone;
    for (size_t i = 0; i < phrases.size(); ++i)
        if (phrases[i].text.contains(u"<<"_s))
            zone.push_back(i);
    ASSERT_EQ(zone.size(), 2u) << qPrintable(listing);
    const SWord& first = phrases[zone[0]];
    const SWord& second = phrases[zone[1]];
    EXPECT_EQ(zone[1], zone[0] + 1) << qPrintable(listing);
    EXPECT_TRUE(first.text.startsWith(QLatin1String(zonePage.line1))) << qPrintable(first.text);
    EXPECT_TRUE(second.text.startsWith(QLatin1String(zonePage.line2))) << qPrintable(second.text);
    // One under the other; on a slanted scan their boxes may overlap.
    EXPECT_LT((first.y1 + first.y2) / 2, second.y1);
    for (const SWord* line : {&first, &second})
        EXPECT_GE(line->text.size(), 40)
            << "the whole line is one phrase: " << qPrintable(line->text);

    // Boxes in 150-dpi units: the page is image width * 150 / dpi wide.
    const double pageWidth150 = image.width() * 150.0 / dpi;
    EXPECT_GT(second.y2, image.height() * 150.0 / dpi * 0.8);
    EXPECT_LE(second.x2, pageWidth150);
    EXPECT_GT(second.x2 - second.x1, pageWidth150 * 0.7);
    EXPECT_TRUE(listing.contains(u". "_s + first.text + u"\n["_s));
    EXPECT_TRUE(listing.endsWith(u"\n###############"_s));
}

INSTANTIATE_TEST_SUITE_P(
    Passports, TesseractZoneLines,
    ::testing::Values(ZonePage{testData(u"zone"_s), u"pasaport_02.jpg"_s, "P<TUR", "U12095684"},
                      // ICAO's specimen, when the larger sample sets are there.
                      ZonePage{externalSamples().isEmpty() ? QString()
                                                           : externalSamples() + u"/mrz"_s,
                               u"pe_passport-td3.png"_s, "P<UTO", "L898902C"}),
    [](const ::testing::TestParamInfo<ZonePage>& info) {
        return info.index == 0 ? "bundled" : "specimen";
    });

// Re-reading a field marked on a shown side: the region file holds a few
// words and is read as it stands.
TEST_F(TesseractTest, MarkedRegionGivesItsWords)
{
    programState().scanResolution = 300;
    const Sample sample = sampleOf(testData(u"tr-card"_s), u"card01_front.png"_s);
    const QImage card = QImage(sample.path).convertToFormat(QImage::Format_Grayscale8);
    // The surname's value box from the ground truth, with a margin.
    const QRect surname = sample.valueBox(u"EDIT_SOYADI"_s);
    ASSERT_FALSE(surname.isEmpty());
    const QImage region = card.copy(surname.adjusted(-20, -15, 20, 15));
    const QString path = dir.filePath(u"selection.tiff"_s);
    test::writeGreyTiff(region, path);
    SWords phrases;
    QString listing;
    EXPECT_EQ(OcrImageFile(engine, path, programState().scanResolution, phrases, listing), kRotateNone);
    ASSERT_FALSE(phrases.empty()) << qPrintable(listing);
    EXPECT_EQ(phrases.front().text, sample.fields[u"EDIT_SOYADI"_s].toString());
}

// A pass that tells print from paper locally reads the same words on a
// clean page, and the passes after it read with the whole page's threshold
// again.
TEST_F(TesseractTest, LocalBinarisationReadsAndIsForItsOwnPassOnly)
{
    programState().scanResolution = 300;
    const Sample sample = sampleOf(testData(u"tr-card"_s), u"card01_front.png"_s);
    const QImage card = QImage(sample.path).convertToFormat(QImage::Format_Grayscale8);
    const QRect surname = sample.valueBox(u"EDIT_SOYADI"_s);
    ASSERT_FALSE(surname.isEmpty());
    const QString path = dir.filePath(u"selection.tiff"_s);
    test::writeGreyTiff(card.copy(surname.adjusted(-20, -15, 20, 15)), path);
    const QString expected = sample.fields[u"EDIT_SOYADI"_s].toString();
    for (const bool local : {true, false, true}) {
        SWords phrases;
        QString listing;
        EXPECT_EQ(OcrImageFile(engine, path, programState().scanResolution, phrases, listing, std::nullopt, local), kRotateNone);
        ASSERT_FALSE(phrases.empty()) << qPrintable(listing);
        EXPECT_EQ(phrases.front().text, expected) << "local " << local;
    }
}

// A pass stopped by its deadline fails the read with a message that says
// it ran out of time, and the next pass, given time, reads.
TEST_F(TesseractTest, PassPastItsDeadlineSaysSo)
{
    programState().scanResolution = 300;
    const Sample sample = sampleOf(testData(u"tr-card"_s), u"card01_front.png"_s);
    const TesseractTuning before = tesseractTuning();
    TesseractTuning hurried = before;
    hurried.deadlineMs = 1;
    setTesseractTuning(hurried);
    SWords phrases;
    QString listing;
    QString message;
    try {
        OcrImageFile(engine, sample.path, programState().scanResolution, phrases, listing);
    } catch (const EException& e) {
        message = e.message();
    }
    setTesseractTuning(before);
    EXPECT_EQ(message.toStdString(), "OCR okuması 1 saniyede bitmedi; resim okunamadı.");
    EXPECT_EQ(OcrImageFile(engine, sample.path, programState().scanResolution, phrases, listing), kRotateNone);
    EXPECT_FALSE(phrases.empty());
}

TEST_F(TesseractTest, PageWithoutTextGivesNoPhrases)
{
    programState().scanResolution = 300;
    QImage blank(1200, 800, QImage::Format_Grayscale8);
    blank.fill(250);
    const QString path = dir.filePath(u"lastimage"_s);
    test::writeGreyTiff(blank, path);
    SWords phrases;
    QString listing;
    EXPECT_EQ(OcrImageFile(engine, path, programState().scanResolution, phrases, listing), kRotateNone);
    EXPECT_TRUE(phrases.empty());
    EXPECT_EQ(listing, u"###############"_s);
}

TEST(TesseractStart, MissingLanguageDataIsShownAndLeavesNoEngine)
{
    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    const QByteArray saved = qgetenv("TESSDATA_PREFIX");
    const bool hadPrefix = qEnvironmentVariableIsSet("TESSDATA_PREFIX");
    QTemporaryDir emptyData;
    qputenv("TESSDATA_PREFIX", emptyData.path().toLocal8Bit());
    {
        OcrEngineHost host;
        EXPECT_EQ(host.start(),
                  u"OCR motoru başlatılamadı; resimler okunamayacak.\nTesseract dil verisi "
                  "yüklenemedi: \"tur+eng\". Lütfen tesseract-ocr-tur, tesseract-ocr-eng "
                  "paketlerini kurunuz."_s);
        EXPECT_EQ(host.engine(), nullptr);
        EXPECT_TRUE(host.engineObjectExists()) << "what was done before the failing step stays";
    }
    if (hadPrefix)
        qputenv("TESSDATA_PREFIX", saved);
    else
        qunsetenv("TESSDATA_PREFIX");
}

TEST_F(TesseractTest, UnreadableFileIsTheCallersError)
{
    SWords phrases;
    QString listing;
    EXPECT_THROW(OcrImageFile(engine, dir.filePath(u"yok"_s), programState().scanResolution, phrases, listing), EException);
}

struct OrientationSample {
    QString name;
    QImage image;
    double dpi;
    int stored;          // clockwise turn that makes the image upright
    const char* keyword; // a word read on the upright page
};

// Each sample is read as it is stored and turned by the other three
// quarters, written as the working file is (grey TIFF without extension).
void expectUprightAtEveryTurn(OcrEngine* engine, const QString& workingFile,
                              const std::vector<OrientationSample>& samples)
{
    OcrPageView seen;
    setPhrasePostProcessor([&](const OcrPageView& page, SWords&) { seen = page; });
    for (const OrientationSample& s : samples) {
        const std::string name = s.name.toStdString();
        programState().scanResolution = s.dpi;
        const QImage grey = s.image.convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(grey.isNull()) << name;
        const QSize upright = turnedClockwise(grey, s.stored).size();
        for (int turn : {0, 90, 180, 270}) {
            test::writeGreyTiff(turnedClockwise(grey, turn), workingFile);
            SWords phrases;
            QString listing;
            const int code = OcrImageFile(engine, workingFile, programState().scanResolution, phrases, listing);
            EXPECT_EQ(code, rotationCodeForClockwiseTurn(s.stored - turn))
                << name << " turned " << turn;
            EXPECT_TRUE(listing.contains(QString::fromUtf8(s.keyword)))
                << name << " turned " << turn << ":\n"
                << qPrintable(listing);
            // The phrases and the page the post-pass sees stand upright.
            EXPECT_EQ(seen.image.size(), upright) << name << " turned " << turn;
            EXPECT_EQ(seen.rotationCode, code);
            for (const SWord& p : phrases) {
                EXPECT_LE(p.x2, upright.width() * 150 / s.dpi + 1) << qPrintable(p.text);
                EXPECT_LE(p.y2, upright.height() * 150 / s.dpi + 1) << qPrintable(p.text);
            }
        }
    }
    setPhrasePostProcessor({});
}

OrientationSample bundled(const char* relative, const char* keyword)
{
    const QString path = testData(QString::fromLatin1(relative));
    return {QString::fromLatin1(relative), QImage(path), 300, 0, keyword};
}

TEST_F(TesseractTest, RotationCodeStandsEverySampleUpright)
{
    const QImage passport(testData(u"zone/pasaport_01.png"_s));
    expectUprightAtEveryTurn(
        engine, dir.filePath(u"lastimage"_s),
        {
            bundled("zone/pasaport_01.png", "PASSPORT"),
            bundled("zone/alman_02.jpg", "BUNDESREPUBLIK"),
            bundled("tr-card/card01_front.png", "CUMHURİYETİ"),
            bundled("tr-card/card02_back.jpg", "MAHALLE"),
            // A thumbnail at 84 dpi: too little sure text for one pass to tell.
            {u"passport thumbnail"_s,
             passport.scaledToWidth(passport.width() * 84 / 300, Qt::SmoothTransformation), 84, 0,
             ""},
        });
}

// The larger sample sets, when present: photographed specimens and pages
// stored turned.
TEST_F(TesseractTest, RotationCodeStandsCorpusSamplesUpright)
{
    const QString corpus = externalSamples();
    if (corpus.isEmpty())
        GTEST_SKIP() << kNoSampleFolder;
    struct Pick {
        const char* set;
        const char* file;
        const char* keyword;
    };
    const Pick picks[] = {
        {"synth-zone", "alman_06.jpg", "BUNDESREPUBLIK"},
        {"tr-card", "card08_back.jpg", "MAHALLE"},
        {"mrz", "pe_passport-td3.png", "UTOPIA"},
        {"mrz", "pe_100_id-che.jpg", ""},
    };
    std::vector<OrientationSample> samples;
    for (const Pick& p : picks) {
        const Sample s = sampleOf(corpus + u'/' + QLatin1String(p.set), QLatin1String(p.file));
        ASSERT_FALSE(s.path.isEmpty()) << p.file;
        samples.push_back({s.name, QImage(s.path), s.dpi, s.rotation, p.keyword});
    }
    expectUprightAtEveryTurn(engine, dir.filePath(u"lastimage"_s), samples);
}

} // namespace
