// SPDX-License-Identifier: Apache-2.0
#include "register/TurkishText.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

bool like(const QString& value, const QString& pattern, char32_t escape = U'!')
{
    const QByteArray v = value.toUtf8();
    const QByteArray p = pattern.toUtf8();
    return likeMatchUtf8(p.constData(), int(p.size()), v.constData(), int(v.size()), escape);
}

TEST(TurkishText, FoldsTheFourIsTogetherAndMarkedLettersToTheirBase)
{
    const std::pair<QString, QString> cases[] = {
        {u"ali"_s, u"ALI"_s},
        {u"ALİ"_s, u"ALI"_s},
        {u"alı"_s, u"ALI"_s},
        {u"şahin çelik öğüt"_s, u"SAHIN CELIK OGUT"_s},
        {u"ÖZTÜRK AYŞE ÇAĞLAR"_s, u"OZTURK AYSE CAGLAR"_s},
        {u"josé müller ångström"_s, u"JOSE MULLER ANGSTROM"_s},
        {u"Ǖ"_s, u"U"_s},       // a marked letter made of a marked letter
        {u"한글"_s, u"한글"_s}, // syllables of letters stay whole
        {u"ø æ 12-/"_s, u"Ø Æ 12-/"_s},
    };
    for (const auto& [text, folded] : cases) {
        EXPECT_EQ(foldForSearch(text), folded) << text.toStdString();
        EXPECT_EQ(foldForSearch(folded), folded) << "folding twice: " << text.toStdString();
    }
    EXPECT_EQ(foldForSearch(u"ß"_s).size(), 1) << "one unit for one, positions kept";
    EXPECT_EQ(foldForSearch(u"a😀b"_s), u"A😀B"_s) << "a surrogate pair stays whole";
}

TEST(TurkishText, ContainsPatternEscapesEveryWildcard)
{
    EXPECT_EQ(containsPattern(u"12"_s), u"%12%"_s);
    EXPECT_EQ(containsPattern(u"100%_x[!"_s), u"%100!%!_x![!!%"_s);
    EXPECT_EQ(containsPattern(u"O'Neil"_s), u"%O'Neil%"_s);
}

TEST(TurkishText, LikeMatchesAnywhereWithoutRegardToTurkishCase)
{
    struct Case {
        QString value;
        QString text;
        bool found;
    };
    const Case cases[] = {
        {u"ALİ"_s, u"ali"_s, true},
        {u"ALI"_s, u"ali"_s, true}, // a passport zone name
        {u"Işık"_s, u"IŞIK"_s, true},
        {u"YILMAZ"_s, u"yılmaz"_s, true},
        {u"ÇELİKTAŞ"_s, u"liktaş"_s, true},
        {u"ÖZTÜRK"_s, u"ozturk"_s, true}, // typed without Turkish letters
        {u"AYŞE"_s, u"ayse"_s, true},
        {u"OZTURK"_s, u"öztürk"_s, true}, // a passport zone name
        {u"ÖZTÜRK"_s, u"oztork"_s, false},
        {u"12345678901"_s, u"12"_s, true},
        {u"12345678901"_s, u"90"_s, true},
        {u"12345678901"_s, u"91"_s, false},
        {u"100% PAMUK"_s, u"0%"_s, true},
        {u"1000 PAMUK"_s, u"0%"_s, false}, // the typed % is no wildcard
        {u"A_B"_s, u"a_b"_s, true},
        {u"AXB"_s, u"a_b"_s, false},
        {u"O'NEIL"_s, u"o'n"_s, true},
        {u"ab!c"_s, u"b!c"_s, true},
        {u""_s, u"a"_s, false},
        {u"aaab"_s, u"aab"_s, true}, // back-tracking after a partial match
    };
    for (const Case& c : cases)
        EXPECT_EQ(like(c.value, containsPattern(c.text)), c.found)
            << c.value.toStdString() << " / " << c.text.toStdString();
}

TEST(TurkishText, LikeKeepsItsWildcards)
{
    EXPECT_TRUE(like(u"ŞAHİN"_s, u"ş_h%"_s));
    EXPECT_TRUE(like(u"ŞAHİN"_s, u"%"_s));
    EXPECT_FALSE(like(u"ŞAHİN"_s, u"ş_h"_s));
    EXPECT_TRUE(like(u"x%y"_s, u"x!%y"_s));
    EXPECT_FALSE(like(u"xzy"_s, u"x!%y"_s));
    EXPECT_TRUE(like(u"xzy"_s, u"x%y"_s, 0));
}

} // namespace
