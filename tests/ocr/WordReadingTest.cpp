// SPDX-License-Identifier: Apache-2.0
// The pure steps of word reading: scaling, character boxes, reading order,
// merging and the listing, without an engine.
#include "ocr/WordReading.h"

#include "WordPrinter.h"
#include "app/ProgramState.h"
#include "support/FakeOcrEngine.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

// Keeps the process-wide resolution as each test found it.
class WordReading : public ::testing::Test {
protected:
    void SetUp() override { saved_ = programState().scanResolution; }
    void TearDown() override { programState().scanResolution = saved_; }

private:
    double saved_ = 0;
};

SWord word(const QString& text, int x1, int y1, int x2, int y2)
{
    return SWord{text, x1, y1, x2, y2};
}

QStringList texts(const SWords& words)
{
    QStringList list;
    for (const SWord& w : words)
        list << w.text;
    return list;
}

struct ScaleCase {
    int value;
    double resolution;
    int expected;
};

TEST_F(WordReading, ScalesTo150DpiRoundingHalvesToEven)
{
    const ScaleCase cases[] = {
        {101, 300, 50},  // 50.5 -> 50
        {203, 300, 102}, // 101.5 -> 102
        {60, 300, 30},        {90, 300, 45},  {5000, 300, 2500},
        {0, 300, 0},          {1, 300, 0},                 // 0.5 -> 0
        {3, 300, 2},                                       // 1.5 -> 2
        {-101, 300, -50},                                  // -50.5 -> -50
        {-3, 300, -2},                                     // -1.5 -> -2
        {77, 150, 77},        {100, 200, 75}, {7, 600, 2}, // 1.75
        {100, 1e-6, INT_MAX}, // beyond the int range: clamped, not undefined
    };
    for (const ScaleCase& c : cases)
        EXPECT_EQ(scaleTo150Dpi(c.value, c.resolution), c.expected)
            << c.value << " at " << c.resolution << " dpi";
}

TEST_F(WordReading, WordBoxIsTheHullOfItsCharactersScaled)
{
    programState().scanResolution = 300;
    OcrParagraph p;
    // "AB" at positions 0-1, "C" at 3 (position 2 is the space between).
    p.words = {{u"AB"_s, 0}, {u"C"_s, 3}};
    p.chars = {CharBox{101, 64, 150, 90}, CharBox{150, 60, 203, 88}, std::nullopt,
               CharBox{300, 61, 321, 91}};
    SWords words;
    CollectParagraphWords(p, words, programState().scanResolution);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], word(u"AB"_s, 50, 30, 102, 45));
    EXPECT_EQ(words[1], word(u"C"_s, 150, 30, 160, 46)); // 30.5 -> 30, 45.5 -> 46
}

TEST_F(WordReading, EmptyWordKeepsTheStartingBox)
{
    programState().scanResolution = 300;
    OcrParagraph p;
    p.words = {{QString(), 0}};
    SWords words;
    CollectParagraphWords(p, words, programState().scanResolution);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0], word(QString(), 2500, 2500, 0, 0));
}

TEST_F(WordReading, FailedCharacterRequestWidensByTheLastGoodOne)
{
    programState().scanResolution = 150;
    OcrParagraph p;
    // The second character of "ABC" has no box; the third lies beyond the
    // paragraph's characters. Both count with the first one's values.
    p.words = {{u"ABC"_s, 0}};
    p.chars = {CharBox{10, 20, 30, 40}, std::nullopt};
    SWords words;
    CollectParagraphWords(p, words, programState().scanResolution);
    EXPECT_EQ(words.at(0), word(u"ABC"_s, 10, 20, 30, 40));

    // When no request succeeded yet, the parameters are all zero.
    OcrParagraph blind;
    blind.words = {{u"X"_s, 0}};
    words.clear();
    CollectParagraphWords(blind, words, programState().scanResolution);
    EXPECT_EQ(words.at(0), word(u"X"_s, 0, 0, 0, 0));
}

TEST_F(WordReading, ZeroResolutionCountsAs150)
{
    programState().scanResolution = 0;
    SWords words;
    CollectParagraphWords(fakeParagraph({{u"ADI"_s, QRect(40, 50, 30, 10)}}), words, programState().scanResolution);
    EXPECT_EQ(words.at(0), word(u"ADI"_s, 40, 50, 70, 60));
}

TEST_F(WordReading, DocumentWordsComeInLayoutOrder)
{
    programState().scanResolution = 150;
    OcrLayout doc;
    OcrPage& first = doc.pages.emplace_back();
    OcrBlock text;
    text.paragraphs = {fakeParagraph({{u"a"_s, QRect(0, 0, 5, 5)}, {u"b"_s, QRect(9, 0, 5, 5)}}),
                       fakeParagraph({{u"c"_s, QRect(0, 9, 5, 5)}})};
    OcrBlock picture;
    picture.kind = OcrBlock::Kind::Other;
    picture.paragraphs = {fakeParagraph({{u"skipped"_s, QRect(0, 0, 5, 5)}})};
    OcrBlock table;
    table.kind = OcrBlock::Kind::Table;
    table.cells = {{fakeParagraph({{u"d"_s, QRect(0, 20, 5, 5)}})},
                   {fakeParagraph({{u"e"_s, QRect(9, 20, 5, 5)}}),
                    fakeParagraph({{u"f"_s, QRect(9, 29, 5, 5)}})}};
    first.blocks = {text, picture, table};
    OcrPage& second = doc.pages.emplace_back();
    second.blocks = {text};

    SWords words;
    CollectDocumentWords(doc, words, programState().scanResolution);
    EXPECT_EQ(texts(words), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"a"_s,
                                         u"b"_s, u"c"_s}));
}

struct SortCase {
    const char* name;
    SWords engineOrder;
    QStringList expected;
};

TEST_F(WordReading, SortBringsWordsIntoReadingOrder)
{
    const SortCase cases[] = {
        {"tops 12 apart: left one first, engine order right-left",
         {word(u"R"_s, 150, 100, 160, 110), word(u"L"_s, 100, 112, 110, 122)},
         {u"L"_s, u"R"_s}},
        {"tops 12 apart: left one first, engine order left-right",
         {word(u"L"_s, 100, 112, 110, 122), word(u"R"_s, 150, 100, 160, 110)},
         {u"L"_s, u"R"_s}},
        {"tops 16 apart: higher one first although it stands right",
         {word(u"LOW"_s, 100, 116, 110, 126), word(u"HIGH"_s, 150, 100, 160, 110)},
         {u"HIGH"_s, u"LOW"_s}},
        {"exactly 15 higher stays after the word before it",
         {word(u"FIRST"_s, 100, 115, 110, 125), word(u"SECOND"_s, 150, 100, 160, 110)},
         {u"FIRST"_s, u"SECOND"_s}},
        {"level words up to 4 units right of the left edge change places",
         {word(u"A"_s, 100, 100, 110, 110), word(u"B"_s, 104, 100, 110, 110)},
         {u"B"_s, u"A"_s}},
        {"level words 5 units right keep their order",
         {word(u"A"_s, 100, 100, 110, 110), word(u"B"_s, 105, 100, 110, 110)},
         {u"A"_s, u"B"_s}},
        {"three lines given bottom up",
         {word(u"3"_s, 10, 300, 20, 310), word(u"2b"_s, 60, 200, 70, 210),
          word(u"2a"_s, 10, 205, 20, 215), word(u"1"_s, 10, 100, 20, 110)},
         {u"1"_s, u"2a"_s, u"2b"_s, u"3"_s}},
        {"empty list", {}, {}},
    };
    for (const SortCase& c : cases) {
        SWords words = c.engineOrder;
        sortWordsForReading(words);
        EXPECT_EQ(texts(words), c.expected) << c.name;
    }
}

struct MergeCase {
    const char* name;
    SWords sorted;
    SWords expected;
};

TEST_F(WordReading, MergeJoinsNeighboursOfOneLine)
{
    const MergeCase cases[] = {
        {"25 units apart: one phrase",
         {word(u"BABA"_s, 100, 50, 150, 82), word(u"ADI"_s, 175, 52, 200, 84)},
         {word(u"BABA ADI"_s, 100, 50, 200, 84)}},
        {"30 units apart: two phrases",
         {word(u"BABA"_s, 100, 50, 150, 90), word(u"ADI"_s, 180, 50, 200, 90)},
         {word(u"BABA"_s, 100, 50, 150, 90), word(u"ADI"_s, 180, 50, 200, 90)}},
        {"29 units left of the right edge still joins; right edge follows the word",
         {word(u"UZUN"_s, 100, 50, 200, 60), word(u"X"_s, 171, 50, 180, 60)},
         {word(u"UZUN X"_s, 100, 50, 180, 60)}},
        {"tops 9 apart join, box grows",
         {word(u"A"_s, 0, 50, 10, 60), word(u"B"_s, 15, 59, 25, 65)},
         {word(u"A B"_s, 0, 50, 25, 65)}},
        {"tops 10 apart stay apart",
         {word(u"A"_s, 0, 50, 10, 60), word(u"B"_s, 15, 60, 25, 60)},
         {word(u"A"_s, 0, 50, 10, 60), word(u"B"_s, 15, 60, 25, 60)}},
        {"bottoms 10 apart stay apart",
         {word(u"A"_s, 0, 50, 10, 60), word(u"B"_s, 15, 50, 25, 70)},
         {word(u"A"_s, 0, 50, 10, 60), word(u"B"_s, 15, 50, 25, 70)}},
        {"a chain compares with the grown phrase",
         {word(u"P<UTO"_s, 0, 100, 50, 125), word(u"ERIKSSON"_s, 60, 101, 140, 126),
          word(u"ANNA"_s, 160, 102, 200, 127)},
         {word(u"P<UTO ERIKSSON ANNA"_s, 0, 100, 200, 127)}},
        // A card's label 26 units before its value, glyphs 16 high: the
        // gap is a column's, not a word space.
        {"label and value of a card stay apart",
         {word(u"TC.KİMLİKNO"_s, 336, 200, 430, 214), word(u"78633538610"_s, 456, 200, 598, 216)},
         {word(u"TC.KİMLİKNO"_s, 336, 200, 430, 214), word(u"78633538610"_s, 456, 200, 598, 216)}},
        {"a gap of 0.8 of the height still joins, a wider one does not",
         {word(u"A"_s, 0, 50, 10, 70), word(u"RH+"_s, 26, 50, 50, 70),
          word(u"X"_s, 67, 50, 80, 70)},
         {word(u"A RH+"_s, 0, 50, 50, 70), word(u"X"_s, 67, 50, 80, 70)}},
        {"nothing in, nothing out", {}, {}},
    };
    for (const MergeCase& c : cases) {
        SWords phrases;
        mergeIntoPhrases(c.sorted, phrases);
        EXPECT_EQ(phrases, c.expected) << c.name;
    }
}

TEST_F(WordReading, ListingNumbersEachPhraseWithItsBox)
{
    EXPECT_EQ(phraseListing({}), u"###############"_s);
    EXPECT_EQ(
        phraseListing({word(u"NÜFUS CÜZDANI"_s, 10, 20, 300, 40), word(u"SOYADI"_s, -1, 5, 6, 7)}),
        u"1. NÜFUS CÜZDANI\n[10 20 300 40]\n\n2. SOYADI\n[-1 5 6 7]\n\n###############"_s);
}

TEST_F(WordReading, GroupPhrasesAppendsAndListsTheWholeList)
{
    programState().scanResolution = 300;
    const OcrLayout doc =
        fakeLayout({{{u"ADI"_s, QRect(200, 100, 60, 20)}, {u"EMİNE"_s, QRect(270, 102, 120, 20)}},
                    {{u"SOYADI"_s, QRect(200, 40, 100, 20)}}});
    SWords phrases{word(u"önceki"_s, 1, 2, 3, 4)};
    const QString listing = GroupPhrases(doc, phrases, programState().scanResolution);
    EXPECT_EQ(texts(phrases), (QStringList{u"önceki"_s, u"SOYADI"_s, u"ADI EMİNE"_s}));
    EXPECT_EQ(phrases[2], word(u"ADI EMİNE"_s, 100, 50, 195, 61));
    EXPECT_TRUE(listing.startsWith(u"1. önceki\n[1 2 3 4]\n\n2. SOYADI\n"_s))
        << qPrintable(listing);
}

TEST_F(WordReading, PostProcessSeesMergedPhrasesBeforeTheListing)
{
    programState().scanResolution = 150;
    const OcrLayout doc = fakeLayout({{{u"P<UTOERIKSSONK"_s, QRect(10, 10, 200, 10)}}});
    SWords phrases;
    const QString listing = GroupPhrases(doc, phrases, programState().scanResolution, [](SWords& merged) {
        ASSERT_EQ(merged.size(), 1u);
        merged[0].text = u"P<UTOERIKSSON<"_s;
    });
    EXPECT_EQ(texts(phrases), QStringList{u"P<UTOERIKSSON<"_s});
    EXPECT_TRUE(listing.startsWith(u"1. P<UTOERIKSSON<\n"_s));

    // A post-pass that fails leaves the caller's list as it was.
    SWords untouched{word(u"x"_s, 0, 0, 0, 0)};
    EXPECT_ANY_THROW(
        GroupPhrases(doc, untouched, programState().scanResolution, [](SWords&) { throw std::runtime_error("zone"); }));
    EXPECT_EQ(untouched.size(), 1u);
}

} // namespace
