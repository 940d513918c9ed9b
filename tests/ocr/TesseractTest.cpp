// The real Tesseract behind the engine contract, on the sample documents.
// One engine serves the whole test binary: starting it costs seconds under
// the sanitizers.
#include "TiffWriter.h"
#include "app/Errors.h"
#include "app/ProgramState.h"
#include "ocr/EngineHost.h"
#include "ocr/Ocr.h"
#include "ocr/TesseractEngine.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

const QString kSamples = QStringLiteral(VESIKON_SAMPLES_DIR);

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

QJsonObject groundTruth(const QString& set, const QString& file)
{
    QFile f(kSamples + u'/' + set + u"/ground_truth.json"_s);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object()[u"images"_s].toObject()[file].toObject();
}

TEST_F(TesseractTest, UtopiaPassportZoneLinesAreSinglePhrasesInReadingOrder)
{
    const QJsonObject truth = groundTruth(u"mrz"_s, u"pe_passport-td3.png"_s);
    ASSERT_FALSE(truth.isEmpty());
    const double dpi = truth[u"dpi"_s].toDouble();
    programState().scanResolution = dpi;

    const QString path = kSamples + u"/mrz/pe_passport-td3.png"_s;
    const QImage image(path);
    SWords phrases;
    QString listing;
    EXPECT_EQ(OcrImageFile(engine, path, phrases, listing), kRotateNone);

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
    EXPECT_TRUE(first.text.startsWith(u"P<UTO"_s)) << qPrintable(first.text);
    EXPECT_TRUE(second.text.startsWith(u"L898902C"_s)) << qPrintable(second.text);
    EXPECT_LT(first.y2, second.y1 + 5);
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

// Re-reading a field marked on a shown side: the region file holds a few
// words and is read as it stands.
TEST_F(TesseractTest, MarkedRegionGivesItsWords)
{
    programState().scanResolution = 300;
    const QImage card = QImage(kSamples + u"/tr-card/card01_front.png"_s)
                            .convertToFormat(QImage::Format_Grayscale8);
    // The surname's value box from the ground truth, with a margin.
    const QImage region = card.copy(QRect(QPoint(988 - 20, 481 - 15), QPoint(1138 + 20, 520 + 15)));
    const QString path = dir.filePath(u"selection.tiff"_s);
    test::writeGreyTiff(region, path);
    SWords phrases;
    QString listing;
    EXPECT_EQ(OcrImageFile(engine, path, phrases, listing), kRotateNone);
    ASSERT_FALSE(phrases.empty()) << qPrintable(listing);
    EXPECT_EQ(phrases.front().text, u"DOĞAN"_s);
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
    EXPECT_EQ(OcrImageFile(engine, path, phrases, listing), kRotateNone);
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
        host.start();
        EXPECT_EQ(
            dialogs.messages,
            QStringList{u"OCR motoru başlatılamadı; resimler okunamayacak.\nTesseract dil verisi "
                        "yüklenemedi: \"tur+eng\". Lütfen tesseract-ocr-tur, tesseract-ocr-eng "
                        "paketlerini kurunuz."_s});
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
    EXPECT_THROW(OcrImageFile(engine, dir.filePath(u"yok"_s), phrases, listing), EException);
}

struct OrientationSample {
    const char* set;
    const char* file;
    const char* keyword; // a word read on the upright page
};

// Each sample is read as it is stored and turned by the other three
// quarters, written as the working file is (grey TIFF without extension).
TEST_F(TesseractTest, RotationCodeStandsEverySampleUpright)
{
    const OrientationSample samples[] = {
        {"synth-zone", "pasaport_01.png", "PASSPORT"},
        {"synth-zone", "alman_06.jpg", "BUNDESREPUBLIK"},
        {"tr-card", "card03_front.png", "CUMHURİYETİ"},
        {"tr-card", "card08_back.jpg", "MAHALLE"},
        {"mrz", "pe_passport-td3.png", "UTOPIA"},
        // A thumbnail at 84 dpi: too little sure text for one pass to tell.
        {"mrz", "pe_100_id-che.jpg", ""},
    };
    OcrPageView seen;
    setPhrasePostProcessor([&](const OcrPageView& page, SWords&) { seen = page; });
    for (const OrientationSample& s : samples) {
        const QString set = QString::fromLatin1(s.set);
        const QString file = QString::fromLatin1(s.file);
        const QJsonObject truth = groundTruth(set, file);
        const double dpi = truth[u"dpi"_s].toDouble();
        programState().scanResolution = dpi;
        const int stored = truth[u"rotation_cw"_s].toInt();
        const QImage grey =
            QImage(kSamples + u'/' + set + u'/' + file).convertToFormat(QImage::Format_Grayscale8);
        const QSize upright = turnedClockwise(grey, stored).size();
        for (int turn : {0, 90, 180, 270}) {
            const QString path = dir.filePath(u"lastimage"_s);
            test::writeGreyTiff(turnedClockwise(grey, turn), path);
            SWords phrases;
            QString listing;
            const int code = OcrImageFile(engine, path, phrases, listing);
            EXPECT_EQ(code, rotationCodeForClockwiseTurn(stored - turn))
                << s.file << " turned " << turn;
            EXPECT_TRUE(listing.contains(QString::fromUtf8(s.keyword)))
                << s.file << " turned " << turn << ":\n"
                << qPrintable(listing);
            // The phrases and the page the post-pass sees stand upright.
            EXPECT_EQ(seen.image.size(), upright) << s.file << " turned " << turn;
            EXPECT_EQ(seen.rotationCode, code);
            for (const SWord& p : phrases) {
                EXPECT_LE(p.x2, upright.width() * 150 / dpi + 1) << qPrintable(p.text);
                EXPECT_LE(p.y2, upright.height() * 150 / dpi + 1) << qPrintable(p.text);
            }
        }
    }
    setPhrasePostProcessor({});
}

} // namespace
