// SPDX-License-Identifier: Apache-2.0
// How a page lies, judged from the words of one recognition: the pure part
// of the orientation check, with words as Tesseract gives them.
#include "ocr/TesseractEngine.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

// A word as read on a page standing upright (wide box) or read down a
// sideways page (tall box).
ScoredWord across(const QString& text, float confidence)
{
    return {text, confidence, QRect(0, 0, 20 * int(text.size()), 30)};
}
ScoredWord down(const QString& text, float confidence)
{
    return {text, confidence, QRect(0, 0, 30, 20 * int(text.size()))};
}

struct ScoreCase {
    const char* name;
    std::vector<ScoredWord> words;
    AxisScores expected;
};

TEST(Orientation, WordsScoreByDirectionAndConfidence)
{
    const ScoreCase cases[] = {
        {"sure words count their letters",
         {across(u"SOYADI"_s, 91), across(u"ADI:"_s, 85)},
         {9, 0, 9}},
        {"unsure ones half against, the middle not at all",
         {across(u"IGAYOS"_s, 30), across(u"ICAYOS"_s, 65)},
         {-3, 0, 0}},
        {"words under three letters say nothing",
         {across(u"TC"_s, 95), across(u"A."_s, 10)},
         {0, 0, 0}},
        {"sideways words count on the vertical side",
         {down(u"NÜFUS"_s, 90), down(u"CUZDANI"_s, 20)},
         {0, 1.5, 0}},
        // 6 fillers for, 16 unsure letters half against; 6 fillers and 4
        // unsure letters against.
        {"fillers the right way round count for, upside down against",
         {across(u"P<UTOERIKSSON<<ANNA<<<"_s, 40), across(u">>>>>>ANNA"_s, 20)},
         {(6 - 8) + (-6 - 2), 0, 6}},
        {"a lone chevron is no filler", {across(u"A<B"_s, 60)}, {0, 0, 0}},
    };
    for (const ScoreCase& c : cases) {
        const AxisScores s = axisScores(c.words);
        EXPECT_DOUBLE_EQ(s.horizontal, c.expected.horizontal) << c.name;
        EXPECT_DOUBLE_EQ(s.vertical, c.expected.vertical) << c.name;
        EXPECT_DOUBLE_EQ(s.horizontalSure, c.expected.horizontalSure) << c.name;
    }
}

struct TurnCase {
    AxisScores scores;
    std::optional<int> turn;
};

TEST(Orientation, OnePassTellsHowThePageLies)
{
    const TurnCase cases[] = {
        {{160, 0, 160}, 0},           // reads well across: upright
        {{-64, 0, 0}, 180},           // unsure fragments across: upside down
        {{0, 143, 0}, 270},           // reads well down: turned a quarter clockwise
        {{0, -59, 0}, 90},            // unsure fragments down: the other quarter
        {{121, 114, 121}, 0},         // both: the stronger side decides
        {{-19, -3, 0}, std::nullopt}, // too little to judge
        {{20, 0, 20}, 0},             // just enough
    };
    for (const TurnCase& c : cases)
        EXPECT_EQ(uprightTurnFromScores(c.scores), c.turn)
            << c.scores.horizontal << " / " << c.scores.vertical;
}

TEST(Orientation, BestTurnPrefersSureEvidenceThenScoreThenNoTurn)
{
    // A faint thumbnail: nothing sure except the zone fillers of the upright reading.
    EXPECT_EQ(bestUprightTurn(
                  {{0, {-17, 0, 9}}, {180, {-60, 0, 0}}, {90, {0, -30, 0}}, {270, {0, -26, 0}}}),
              0);
    EXPECT_EQ(bestUprightTurn(
                  {{0, {0, -30, 0}}, {180, {0, -26, 0}}, {90, {-60, 0, 0}}, {270, {-17, 0, 9}}}),
              270);
    // Equal sure evidence: the higher score.
    EXPECT_EQ(bestUprightTurn({{0, {-5, 0, 4}}, {180, {3, 0, 4}}}), 180);
    // Nothing at all: the page stays as it stands.
    EXPECT_EQ(bestUprightTurn({{90, {0, 0, 0}}, {0, {0, 0, 0}}, {180, {0, 0, 0}}}), 0);
}

TEST(Orientation, RegionsAreTooSmallToBeADocument)
{
    EXPECT_TRUE(smallerThanADocument({400, 60}, 300)); // a name field
    EXPECT_TRUE(smallerThanADocument({590, 590}, 300));
    EXPECT_FALSE(smallerThanADocument({1011, 638}, 300)); // an identity card
    EXPECT_FALSE(smallerThanADocument({282, 179}, 84));   // a card's thumbnail
}

} // namespace
