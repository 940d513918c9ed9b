// SPDX-License-Identifier: Apache-2.0
#include "recognize/TemplateScorer.h"

#include "Printers.h"
#include "app/Reading.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

const QString kLine1 = u"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"_s;
// Optional data of two fillers, eleven digits and a filler, as on a
// Turkish passport: the zone line pattern expects digits or fillers in 29-30.
const QString kLine2 = u"U554233916TUR6602211F3204119<<64363226316<24"_s;

TEST(TemplateScorerTest, PatternScores)
{
    struct Case {
        const char* name;
        const Pattern& pattern;
        QString text;
        double expected;
    };
    const Case cases[] = {
        {"eleven digits", TCNoPattern, u"12345678901"_s, 1.0},
        {"ten digits", TCNoPattern, u"1234567890"_s, 0.81},
        {"twelve digits", TCNoPattern, u"123456789012"_s, (11.0 / 12) * (11.0 / 12)},
        {"date without full stops", DatePattern, u"01021980"_s, 0.5625},
        {"date", DatePattern, u"01.02.1980"_s, 1.0},
        {"series of three digits", SeriPattern, u"123"_s, 4.0 / 9},
        {"name", NameTextPattern, u"ANKARA"_s, 1.0},
        {"name with a Turkish letter", NameTextPattern, u"ÇANKAYA"_s, (6.0 / 7) * (6.0 / 7)},
        {"mixed-case name", NameTextPattern, u"Ankara"_s, 1.0 / 36},
        {"empty text", NameTextPattern, u""_s, 0.0},
        {"empty text, static", TCNoPattern, u""_s, 0.0},
        {"much shorter than the pattern", PassLine1Pattern, u"P<"_s, 0.0},
        {"free text", FreeTextPattern, u"AB RH+"_s, (5.0 / 6) * (5.0 / 6)},
        {"passport line 1", PassLine1Pattern, kLine1, 1.0},
        {"passport line 2", PassLine2Pattern, kLine2, 1.0},
        {"passport line 2 with letters in 29-30", PassLine2Pattern,
         u"L898902C36UTO7408122F1204159ZE184226B<<<<<10"_s, (42.0 / 44) * (42.0 / 44)},
        {"German line 2", GermanLine2Pattern, u"1234567897D<<6408125<1010315<<<<<<<4"_s, 1.0},
        {"Belgian line 1", BelgianLine1Pattern, u"IDBEL590019713<2<<<<<<<<<<<<<<"_s, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PatternScore(c.pattern, c.text), c.expected, 1e-12) << c.name;
}

TEST(TemplateScorerTest, PatternDistanceCountsEdits)
{
    EXPECT_EQ(PatternDistance(DatePattern, u"01021980"), 2);
    EXPECT_EQ(PatternDistance(DatePattern, u"01.O2.1980"), 1);
    EXPECT_EQ(PatternDistance(TCNoPattern, u""), 11);
    EXPECT_EQ(PatternDistance(NameTextPattern, u"Ankara 1"), 6);
    EXPECT_FALSE(CharInClass(mask::Upper | mask::Lower, u'Ç'));
    EXPECT_TRUE(CharInClass(mask::Filler, u'<'));
    EXPECT_TRUE(CharInClass(mask::FullStop | mask::Space, u' '));
}

TEST(TemplateScorerTest, TemplatesHoldTheirRowsInOrder)
{
    const Templates& t = templates();
    ASSERT_EQ(t.FrontCardTemplate.size(), 9u);
    ASSERT_EQ(t.BackCardTemplate.size(), 12u);
    ASSERT_EQ(t.PassportTemplate.size(), 2u);
    ASSERT_EQ(t.GermanIdTemplate.size(), 2u);
    ASSERT_EQ(t.BelgianIdTemplate.size(), 3u);
    const SScanInfo& seri = t.FrontCardTemplate[7];
    EXPECT_EQ(seri.x, -33);
    EXPECT_EQ(seri.y, -39);
    EXPECT_EQ(seri.ptrn, &SeriPattern);
    EXPECT_EQ(seri.target, Field::EDIT_SERI);
    const SScanInfo& blood = t.BackCardTemplate[8];
    EXPECT_EQ(blood.x, 120);
    EXPECT_EQ(blood.y, -147);
    EXPECT_EQ(blood.ptrn, &FreeTextPattern);
    EXPECT_EQ(blood.target, Field::EDIT_KANGRUBU);
    EXPECT_EQ(t.BelgianIdTemplate[2].y, 44);
    EXPECT_EQ(t.BelgianIdTemplate[2].target, Field::EDIT_PASS_LINE3);
}

TEST(TemplateScorerTest, TwoZoneLinesPlaceThePassportTemplate)
{
    // Line 1 centred at (500, 500) puts entry 2 at (500, 522); each line
    // falls only into its own entry's window.
    const SWords words{{kLine1, 100, 490, 900, 510}, {kLine2, 100, 512, 900, 532}};
    const AnchorResult at = FindBestAnchor(templates().PassportTemplate, words);
    EXPECT_DOUBLE_EQ(at.average, 1.0);
    EXPECT_EQ(at.wordIndex, 0);
    EXPECT_EQ(at.entryIndex, 0);

    Reading reading;
    FillTargets(templates().PassportTemplate, words, at.wordIndex, at.entryIndex, reading);
    EXPECT_EQ(reading.text(Field::EDIT_PASS_LINE1), kLine1);
    EXPECT_EQ(reading.text(Field::EDIT_PASS_LINE2), kLine2);
}

TEST(TemplateScorerTest, EmptyWordListScoresZeroAndFillsNothing)
{
    const AnchorResult at = FindBestAnchor(templates().FrontCardTemplate, {});
    EXPECT_EQ(at.average, 0.0);
    EXPECT_EQ(at.wordIndex, 0);
    EXPECT_EQ(at.entryIndex, 0);
    Reading reading;
    ScanAndFill(templates().FrontCardTemplate, {}, reading);
    EXPECT_EQ(reading.text(Field::EDIT_TCNO), QString());
    EXPECT_EQ(reading.text(Field::EDIT_NULL), u"Silmeyin!");
}

TEST(TemplateScorerTest, TiesKeepTheEarlierWordThenTheEarlierEntry)
{
    // Two entries of the same pattern far apart: each word alone gives the
    // same sum, so the first word with the first entry wins.
    SScanInfos two;
    AddScanInfo(two, 0, 0, Digits4Pattern, Field::EDIT_NKO_CILTNO);
    AddScanInfo(two, 500, 0, Digits4Pattern, Field::EDIT_NKO_SIRANO);
    const SWords words{{u"1234"_s, 0, 0, 40, 20}, {u"5678"_s, 1000, 1000, 1040, 1020}};
    const AnchorResult at = FindBestAnchor(two, words);
    EXPECT_EQ(at.wordIndex, 0);
    EXPECT_EQ(at.entryIndex, 0);
    EXPECT_DOUBLE_EQ(at.average, 0.5);

    // Same word, two entries that give the same sum: the earlier entry.
    const SWords one{{u"1234"_s, 1000, 1000, 1040, 1020}};
    const AnchorResult single = FindBestAnchor(two, one);
    EXPECT_EQ(single.wordIndex, 0);
    EXPECT_EQ(single.entryIndex, 0);
}

TEST(TemplateScorerTest, WindowsAreStrictAndOverlapsCountTwice)
{
    // Entries 20 units apart: a word tall enough reaches both windows, is
    // scored against both and written to both fields.
    SScanInfos t;
    AddScanInfo(t, 0, 0, NameTextPattern, Field::EDIT_SOYADI);
    AddScanInfo(t, 0, 20, NameTextPattern, Field::EDIT_ADI);
    const SWords tall{{u"ADA"_s, 0, 0, 20, 40}}; // centre (10, 20): entry 1 expected at (10, 20)
    const AnchorResult at = FindBestAnchor(t, tall);
    EXPECT_DOUBLE_EQ(at.average, 1.0); // (1 + 1) / 2
    Reading reading;
    ScanAndFill(t, tall, reading);
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"ADA");
    EXPECT_EQ(reading.text(Field::EDIT_ADI), u"ADA");

    // A box whose edge lies exactly on the window's edge is not taken.
    SScanInfos single;
    AddScanInfo(single, 0, 0, NameTextPattern, Field::EDIT_SOYADI);
    AddScanInfo(single, 100, 0, NameTextPattern, Field::EDIT_ADI);
    const SWords edge{{u"ALI"_s, 0, 0, 20, 20}, {u"VELI"_s, 120, 0, 140, 20}};
    // Anchor word 0 at entry 0: origin (10, 10); entry 1 expected at (110, 10),
    // window x 100..120; word 1 starts at 120, not less than 120.
    Reading r2;
    FillTargets(single, edge, 0, 0, r2);
    EXPECT_EQ(r2.text(Field::EDIT_SOYADI), u"ALI");
    EXPECT_EQ(r2.text(Field::EDIT_ADI), QString());
}

TEST(TemplateScorerTest, LaterWordInOneWindowWinsWhenFilling)
{
    SScanInfos t;
    AddScanInfo(t, 0, 0, FreeTextPattern, Field::EDIT_KANGRUBU);
    const SWords words{{u"AB"_s, 0, 0, 20, 20}, {u"RH+"_s, 5, 5, 25, 25}};
    Reading reading;
    FillTargets(t, words, 0, 0, reading);
    EXPECT_EQ(reading.text(Field::EDIT_KANGRUBU), u"RH+");
}

TEST(TemplateScorerTest, OriginUsesIntegerDivisionTowardZero)
{
    // Box -3..0: centre -1 (not -2); entry 2 at +10 is expected at x 9,
    // window 0..18 exclusive; a word ending at x 0 does not reach it, one
    // ending at 1 does.
    SScanInfos t;
    AddScanInfo(t, 0, 0, NameTextPattern, Field::EDIT_SOYADI);
    AddScanInfo(t, 10, 100, NameTextPattern, Field::EDIT_ADI);
    Reading reading;
    FillTargets(t, {{u"A"_s, -3, 0, 0, 0}, {u"B"_s, -20, 95, 0, 105}, {u"C"_s, -20, 95, 1, 105}}, 0,
                0, reading);
    EXPECT_EQ(reading.text(Field::EDIT_ADI), u"C");
}

} // namespace
