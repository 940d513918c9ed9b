// SPDX-License-Identifier: Apache-2.0
// Zone lines in the phrase list: where they go, what they replace, and that
// their boxes sit where the zone templates of the readers look for them.
#include "ocr/zone/ZonePhrases.h"

#include "support/SampleSets.h"

#include <QImage>
#include <QTransform>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

QImage sampleImage(const QString& relative)
{
    return QImage(testData(relative));
}

TEST(ZonePhrasesTest, ZoneLinesReplaceWhatTheEngineReadThere)
{
    const Sample sample = sampleOf(testData(u"zone"_s), u"pasaport_01.png"_s);
    const QImage page(sample.path);
    ASSERT_FALSE(page.isNull());
    ASSERT_EQ(sample.lines.size(), 2);
    const double dpi = sample.dpi;
    SWords alone;
    ASSERT_TRUE(correctZonePhrases(page, 0, dpi, alone));
    ASSERT_EQ(alone.size(), 2u);
    const SWord line1 = alone[0], line2 = alone[1];
    EXPECT_EQ(line1.text, sample.lines[0]);
    EXPECT_EQ(line2.text, sample.lines[1]);
    // The zone runs across most of the page (in 150-dpi units), the second
    // line below the first.
    const int pageWidth = int(page.width() * 150 / dpi);
    EXPECT_GT(line1.x2 - line1.x1, pageWidth * 6 / 10);
    EXPECT_LT(line1.x2, pageWidth);
    EXPECT_GT(line2.y1, line1.y2);

    // What a stock engine makes of a zone: fillers read as K, a line cut in
    // two; a heading above and a word below stay.
    QString stock1 = sample.lines[0];
    stock1.replace(u'<', u'K');
    const QString stock2 = sample.lines[1];
    const int mid = (line2.x1 + line2.x2) / 2;
    SWords phrases = {
        {u"UTOPIA PASSPORT"_s, 100, 20, 300, 35},
        {stock1.left(33), line1.x1 + 2, line1.y1 - 1, line1.x2 - 3, line1.y2 + 2},
        {stock2.left(21), line2.x1, line2.y1, mid - 8, line2.y2},
        {stock2.mid(21).replace(u'<', u'K'), mid + 4, line2.y1 + 1, line2.x2, line2.y2},
        {u"Signature"_s, 100, line2.y2 + 40, 180, line2.y2 + 52},
    };
    ASSERT_TRUE(correctZonePhrases(page, 0, dpi, phrases));
    ASSERT_EQ(phrases.size(), 4u);
    EXPECT_EQ(phrases[0].text, u"UTOPIA PASSPORT"_s);
    EXPECT_EQ(phrases[1], line1);
    EXPECT_EQ(phrases[2], line2);
    EXPECT_EQ(phrases[3].text, u"Signature"_s);
}

TEST(ZonePhrasesTest, ZoneWhereTheEngineReadNothingGoesInReadingOrder)
{
    const QImage page = sampleImage(u"zone/alman_01.png"_s);
    SWords alone;
    ASSERT_TRUE(correctZonePhrases(page, 0, 300, alone));
    ASSERT_EQ(alone.size(), 2u);
    SWords phrases = {{u"above"_s, 50, alone[0].y1 - 100, 120, alone[0].y1 - 90},
                      {u"below"_s, 50, alone[1].y2 + 100, 120, alone[1].y2 + 110}};
    ASSERT_TRUE(correctZonePhrases(page, 0, 300, phrases));
    ASSERT_EQ(phrases.size(), 4u);
    EXPECT_EQ(phrases[0].text, u"above"_s);
    EXPECT_EQ(phrases[1], alone[0]);
    EXPECT_EQ(phrases[2], alone[1]);
    EXPECT_EQ(phrases[3].text, u"below"_s);
}

// The readers place their zone template on the phrases: line 1 at the
// anchor, each further line 22 units lower, each caught by a 20 x 20 window
// around its expected centre. The boxes must fall into their own window and
// stay out of the others', also when the image is not at the resolution the
// program takes it for (a photo, a picked file).
TEST(ZonePhrasesTest, LineBoxesFitTheZoneTemplates)
{
    const QImage passport = sampleImage(u"zone/pasaport_01.png"_s);
    struct Case {
        const char* name;
        QImage page;
        double dpi; // the resolution the read is given
    };
    const Case cases[] = {
        {"passport", sampleImage(u"zone/pasaport_02.jpg"_s), 300},
        {"German card", sampleImage(u"zone/alman_02.jpg"_s), 300},
        {"Belgian card", sampleImage(u"zone/belcika_02.jpg"_s), 300},
        // Taken for half and twice its resolution.
        {"passport at 150", passport, 150},
        {"Belgian card at 600", sampleImage(u"zone/belcika_01.png"_s), 600},
        // A 60-dpi photo read as a 300-dpi scan.
        {"passport photo",
         passport.scaledToWidth(passport.width() / 5, Qt::SmoothTransformation), 300},
    };
    for (const Case& c : cases) {
        SWords lines;
        ASSERT_TRUE(correctZonePhrases(c.page, 0, c.dpi, lines)) << c.name;
        const int cx = (lines[0].x1 + lines[0].x2) / 2;
        const int cy = (lines[0].y1 + lines[0].y2) / 2;
        for (size_t entry = 0; entry < lines.size(); ++entry) {
            const int ex = cx, ey = cy + 22 * int(entry);
            for (size_t k = 0; k < lines.size(); ++k) {
                const SWord& w = lines[k];
                const bool taken =
                    w.x1 < ex + 10 && w.x2 > ex - 10 && w.y1 < ey + 10 && w.y2 > ey - 10;
                EXPECT_EQ(taken, k == entry)
                    << c.name << " at " << c.dpi << " dpi: line " << k << " entry " << entry;
            }
        }
    }
}

// A 300-dpi page taken for 150 dpi: its zone's pitch says otherwise, and
// every phrase comes out as a read at 300 dpi would have given it.
TEST(ZonePhrasesTest, PageTakenForAnotherResolutionTakesTheZonesUnits)
{
    const QImage page = sampleImage(u"zone/pasaport_01.png"_s);
    SWords atRight = {{u"UTOPIA"_s, 100, 20, 300, 36}};
    ASSERT_TRUE(correctZonePhrases(page, 0, 300, atRight));
    SWords atHalf = {{u"UTOPIA"_s, 200, 40, 600, 72}};
    ASSERT_TRUE(correctZonePhrases(page, 0, 150, atHalf));
    ASSERT_EQ(atHalf.size(), atRight.size());
    for (size_t i = 0; i < atRight.size(); ++i) {
        EXPECT_EQ(atHalf[i].text, atRight[i].text);
        EXPECT_NEAR(atHalf[i].x1, atRight[i].x1, 1);
        EXPECT_NEAR(atHalf[i].y1, atRight[i].y1, 1);
        EXPECT_NEAR(atHalf[i].x2, atRight[i].x2, 1);
        EXPECT_NEAR(atHalf[i].y2, atRight[i].y2, 1);
    }
    // Within 15% the resolution given stands.
    SWords near = {{u"UTOPIA"_s, 100, 20, 300, 36}};
    ASSERT_TRUE(correctZonePhrases(page, 0, 270, near));
    EXPECT_EQ(near[0], (SWord{u"UTOPIA"_s, 100, 20, 300, 36}));
}

TEST(ZonePhrasesTest, TurnedPageGivesBoxesOfTheUprightFrame)
{
    const QImage upright = sampleImage(u"zone/pasaport_01.png"_s);
    ASSERT_FALSE(upright.isNull());
    // Stored a quarter turn anticlockwise: it needs 90 clockwise.
    const QImage stored = upright.transformed(QTransform().rotate(-90));
    SWords fromStored, fromUpright;
    ASSERT_TRUE(correctZonePhrases(stored, 90, 300, fromStored));
    ASSERT_TRUE(correctZonePhrases(upright, 0, 300, fromUpright));
    ASSERT_EQ(fromStored.size(), 2u);
    ASSERT_EQ(fromUpright.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(fromStored[i].text, fromUpright[i].text);
        EXPECT_NEAR(fromStored[i].x1, fromUpright[i].x1, 1);
        EXPECT_NEAR(fromStored[i].y1, fromUpright[i].y1, 1);
        EXPECT_NEAR(fromStored[i].x2, fromUpright[i].x2, 1);
        EXPECT_NEAR(fromStored[i].y2, fromUpright[i].y2, 1);
    }
}

TEST(ZonePhrasesTest, PageWithoutZoneKeepsItsPhrases)
{
    const SWords before = {{u"T.C. NÜFUS CÜZDANI"_s, 40, 30, 300, 45},
                           {u"12345678901"_s, 200, 80, 320, 95}};
    SWords phrases = before;
    EXPECT_FALSE(correctZonePhrases(sampleImage(u"tr-card/card01_front.png"_s), 0, 300, phrases));
    EXPECT_EQ(phrases, before);
    EXPECT_FALSE(correctZonePhrases(QImage(), 0, 300, phrases));
    EXPECT_EQ(phrases, before);
}

} // namespace
