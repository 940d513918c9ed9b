// SPDX-License-Identifier: Apache-2.0
#include "recognize/Aligner.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

TEST(AlignerTest, ClassStringsHaveTheirZoneLengths)
{
    EXPECT_EQ(PassportLine1Classes.size(), 44);
    EXPECT_TRUE(PassportLine1Classes.startsWith(u"DEDDDD"));
    EXPECT_EQ(PassportLine1Classes.count(u'E'), 39); // 1 + 38
    EXPECT_EQ(PassportLine2Classes.size(), 44);
    EXPECT_EQ(GermanLine1Classes.size(), 36);
    EXPECT_EQ(GermanLine1Classes.count(u'E'), 31);
    EXPECT_EQ(GermanLine2Classes.size(), 36);
    EXPECT_EQ(BelgianLine1Classes.size(), 30);
    EXPECT_EQ(BelgianLine2Classes.size(), 30);
    EXPECT_EQ(BelgianLine3Classes.size(), 30);
    EXPECT_EQ(BelgianLine3Classes.count(u'E'), 30);
}

TEST(AlignerTest, ClassLettersAllowTheirCharacters)
{
    struct Case {
        char16_t letter;
        QString fits;
        QString missing;
    };
    const Case cases[] = {
        {u'A', u"<"_s, u"A0a_Ç"_s},  {u'B', u"09"_s, u"<Aa"_s}, {u'C', u"0<"_s, u"Aa"_s},
        {u'D', u"AZ"_s, u"0<aÇİ"_s}, {u'E', u"AZ<"_s, u"0a"_s}, {u'F', u"A9"_s, u"<a"_s},
        {u'G', u"A9<"_s, u"a_ Ö"_s},
    };
    for (const Case& c : cases) {
        for (QChar ch : c.fits)
            EXPECT_TRUE(CharFitsClass(QChar(c.letter), ch))
                << char(c.letter) << " " << int(ch.unicode());
        for (QChar ch : c.missing)
            EXPECT_FALSE(CharFitsClass(QChar(c.letter), ch))
                << char(c.letter) << " " << int(ch.unicode());
    }
}

TEST(AlignerTest, RecutsTextToTheClassLayout)
{
    struct Case {
        const char* name;
        QString classes;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"exact fit", u"DBB"_s, u"A12"_s, u"A12"_s},
        {"missing middle: diagonal beats up at the last cell", u"DBB"_s, u"A1"_s, u"A_1"_s},
        {"leading extra character is dropped at no cost", u"DBB"_s, u"1A23"_s, u"A23"_s},
        {"inner extra character is dropped", u"DBB"_s, u"A123"_s, u"A23"_s},
        {"empty text", u"DBB"_s, u""_s, u"___"_s},
        {"empty class string", u""_s, u"A12"_s, u""_s},
        {"both empty", u""_s, u""_s, u""_s},
        {"lower-case letter fits no class", u"DBB"_s, u"a12"_s, u"a12"_s},
        {"single character", u"DBB"_s, u"7"_s, u"__7"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlignToClasses(c.classes, c.text), c.expected) << c.name;
}

TEST(AlignerTest, ShortPassportLineGetsItsGapsAtTheFront)
{
    // 42 characters that fit the first 42 positions: the two missing ones
    // are placed where gaps are free, at the front.
    const QString text = u"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<"_s;
    ASSERT_EQ(text.size(), 42);
    EXPECT_EQ(AlignToClasses(PassportLine1Classes, text), u"__"_s + text);
}

TEST(AlignerTest, FullZoneLinesStayAsTheyAre)
{
    const QString line1 = u"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"_s;
    const QString line2 = u"L898902C36UTO7408122F1204159ZE184226B<<<<<10"_s;
    EXPECT_EQ(AlignToClasses(PassportLine1Classes, line1), line1);
    EXPECT_EQ(AlignToClasses(PassportLine2Classes, line2), line2);
    // A gained character is dropped where it does not fit.
    QString extra = line2;
    extra.insert(9, u'x');
    EXPECT_EQ(AlignToClasses(PassportLine2Classes, extra), line2);
}

} // namespace
