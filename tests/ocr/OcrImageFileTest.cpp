// SPDX-License-Identifier: Apache-2.0
// Reading an image file through the engine contract, with scripted and
// failing engines: what the callers of the OCR layer rely on.
#include "WordPrinter.h"
#include "app/Errors.h"
#include "app/ProgramState.h"
#include "support/FakeOcrEngine.h"
#include "ocr/Ocr.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

class OcrImageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = programState().scanResolution;
        programState().scanResolution = 300;
    }
    void TearDown() override
    {
        programState().scanResolution = saved_;
        setPhrasePostProcessor({});
        ocrEngineHost().setEngineOverride(nullptr);
    }

private:
    double saved_ = 0;
};

QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EException& e) {
        return e.message();
    }
    return u"(no error)"_s;
}

TEST_F(OcrImageFileTest, WithoutEngineNothingChanges)
{
    SWords phrases{SWord{u"eski"_s, 1, 2, 3, 4}};
    QString listing = u"önceki okuma"_s;
    EXPECT_EQ(messageOf([&] { OcrImageFile(nullptr, u"/tmp/x.tiff"_s, programState().scanResolution, phrases, listing); }),
              ocrNotAvailableMessage());
    // The program's own engine is not started in this test binary.
    EXPECT_EQ(messageOf([&] { OcrImageFile(u"/tmp/x.tiff"_s, programState().scanResolution, phrases, listing); }),
              ocrNotAvailableMessage());
    EXPECT_EQ(phrases.size(), 1u);
    EXPECT_EQ(listing, u"önceki okuma"_s);
}

TEST_F(OcrImageFileTest, ReturnsTheRotationCodeAndTheListedPhrases)
{
    FakeOcrEngine engine;
    engine.setPage(
        u"on.tiff"_s,
        {fakeLayout({{{u"TC"_s, QRect(100, 60, 40, 30)}, {u"KİMLİK"_s, QRect(160, 62, 120, 30)}}}),
         kRotate180,
         {}});
    SWords phrases;
    QString listing;
    EXPECT_EQ(OcrImageFile(&engine, u"on.tiff"_s, programState().scanResolution, phrases, listing), kRotate180);
    ASSERT_EQ(phrases.size(), 1u);
    EXPECT_EQ(phrases[0], (SWord{u"TC KİMLİK"_s, 50, 30, 140, 46}));
    EXPECT_EQ(listing, u"1. TC KİMLİK\n[50 30 140 46]\n\n###############"_s);
    EXPECT_EQ(engine.documentsAlive, 0);

    // An engine that gives no orientation result counts as code 0.
    engine.setPage(u"x.tiff"_s, {OcrLayout{}, std::nullopt, {}});
    EXPECT_EQ(OcrImageFile(&engine, u"x.tiff"_s, programState().scanResolution, phrases, listing), 0);
}

TEST_F(OcrImageFileTest, ProgramEngineCanBeReplacedForCallers)
{
    FakeOcrEngine engine;
    ocrEngineHost().setEngineOverride(&engine);
    SWords phrases;
    QString listing;
    OcrImageFile(u"/work/temp/lastimage"_s, programState().scanResolution, phrases, listing);
    EXPECT_EQ(engine.pathsRead, QStringList{u"/work/temp/lastimage"_s});
}

struct FaultCase {
    FaultyOcrEngine::Fault fault;
    bool throws;
};

TEST_F(OcrImageFileTest, EngineFaultsReachTheCallerAndLeaveNothingBehind)
{
    const FaultCase cases[] = {
        {FaultyOcrEngine::Fault::UnreadableFile, true},
        {FaultyOcrEngine::Fault::OrientationFails, true},
        {FaultyOcrEngine::Fault::ProcessingFails, true},
    };
    for (const FaultCase& c : cases) {
        FaultyOcrEngine engine(c.fault);
        SWords phrases;
        QString listing = u"önceki"_s;
        EXPECT_THROW(OcrImageFile(&engine, u"bozuk.jpg"_s, programState().scanResolution, phrases, listing), EException)
            << int(c.fault);
        EXPECT_TRUE(phrases.empty());
        EXPECT_EQ(listing, u"önceki"_s);
        EXPECT_EQ(engine.documentsAlive, 0) << "the document is released";
    }
}

TEST_F(OcrImageFileTest, PageWithoutWordsListsOnlyTheEndMark)
{
    FaultyOcrEngine engine(FaultyOcrEngine::Fault::NoWords, kRotateMinus90);
    SWords phrases;
    QString listing;
    EXPECT_EQ(OcrImageFile(&engine, u"bos.tiff"_s, programState().scanResolution, phrases, listing), kRotateMinus90);
    EXPECT_TRUE(phrases.empty());
    EXPECT_EQ(listing, u"###############"_s);
}

TEST_F(OcrImageFileTest, CharacterRequestsThatFailAreIgnored)
{
    FaultyOcrEngine engine(FaultyOcrEngine::Fault::CharacterBoxesFail);
    SWords phrases;
    QString listing;
    OcrImageFile(&engine, u"soluk.tiff"_s, programState().scanResolution, phrases, listing);
    // No character could be placed: both words get all-zero boxes. Standing
    // at the same place, the sort exchanges them, and touching, they become
    // one phrase.
    EXPECT_EQ(phrases, (SWords{SWord{u"GRUBU KAN"_s, 0, 0, 0, 0}}));
}

TEST_F(OcrImageFileTest, PostProcessorSeesTheProcessedPage)
{
    FakeOcrEngine engine;
    QImage page(40, 30, QImage::Format_Grayscale8);
    page.fill(200);
    engine.setDefaultPage(
        {fakeLayout({{{u"IDD<<T22000129"_s, QRect(0, 300, 1400, 40)}}}), kRotatePlus90, page});
    OcrPageView seen;
    setPhrasePostProcessor([&](const OcrPageView& view, SWords& phrases) {
        seen = view;
        ASSERT_EQ(phrases.size(), 1u);
        phrases[0].text.replace(u"T22"_s, u"T220"_s);
    });
    SWords phrases;
    QString listing;
    OcrImageFile(&engine, u"alman.png"_s, programState().scanResolution, phrases, listing);
    EXPECT_EQ(seen.imagePath, u"alman.png"_s);
    EXPECT_EQ(seen.rotationCode, kRotatePlus90);
    EXPECT_EQ(seen.image.size(), QSize(40, 30));
    EXPECT_EQ(seen.resolution, 300);
    EXPECT_TRUE(listing.contains(u"IDD<<T220000129"_s)) << qPrintable(listing);
}

struct TurnCase {
    int clockwise;
    int code;
};

TEST(RotationCode, MatchesTheImageLibrarysTurns)
{
    // Code 1 turns counter-clockwise by 90 (the image library's positive
    // sense): it stands up a page that needs 270 degrees clockwise.
    const TurnCase cases[] = {{0, kRotateNone},     {90, kRotateMinus90}, {180, kRotate180},
                              {270, kRotatePlus90}, {-90, kRotatePlus90}, {450, kRotateMinus90}};
    for (const TurnCase& c : cases) {
        EXPECT_EQ(rotationCodeForClockwiseTurn(c.clockwise), c.code) << c.clockwise;
        EXPECT_EQ(clockwiseTurnOfRotationCode(c.code), ((c.clockwise % 360) + 360) % 360);
    }
    EXPECT_EQ(clockwiseTurnOfRotationCode(7), 0);
}

} // namespace
