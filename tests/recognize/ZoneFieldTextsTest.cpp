// SPDX-License-Identifier: Apache-2.0
// The texts a zone's fields are given: names split at their first "<<",
// dates with their century, spaces dropped.
#include "recognize/ZoneDocument.h"

#include <QString>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

QString padded(const QString& s, int length)
{
    return s + QString(length - s.size(), u'<');
}

TEST(ZoneRoutinesTest, SplitsNamesAtTheFirstDoubleFiller)
{
    struct Case {
        const char* name;
        QString part;
        QString surname;
        QString given;
    };
    const Case cases[] = {
        {"surname and two given names", padded(u"ORNEK<<BIRINCI<IKINCI"_s, 39), u"ORNEK"_s,
         u"BIRINCI IKINCI"_s},
        {"double filler at the start", u"<<ANNA<<<"_s, u""_s, u"ANNA"_s},
        {"no double filler", u"ABCD"_s, u"ABC"_s, u"D"_s},
        {"given names only fillers", u"ABC<<<<<<"_s, u"ABC"_s, u""_s},
        {"surname keeps its inner spaces", u"KOWALSKA<KWIATKOWSKA<<JOANNA<<"_s,
         u"KOWALSKA KWIATKOWSKA"_s, u"JOANNA"_s},
        {"empty", u""_s, u""_s, u""_s},
        {"one character", u"A"_s, u""_s, u"A"_s},
        {"aligner gaps stay", QString(39, u'_'), QString(38, u'_'), u"_"_s},
    };
    for (const Case& c : cases) {
        const MrzNames names = SplitMrzNames(c.part);
        EXPECT_EQ(names.surname, c.surname) << c.name;
        EXPECT_EQ(names.givenNames, c.given) << c.name;
    }
}

TEST(ZoneRoutinesTest, DatesTakeTheirCentury)
{
    struct Case {
        QString digits;
        QString birth;
        QString expiry;
    };
    const Case cases[] = {
        {u"200101"_s, u"01.01.2020"_s, u"01.01.2020"_s},
        {u"210101"_s, u"01.01.1921"_s, u"01.01.2021"_s},
        {u"991231"_s, u"31.12.1999"_s, u"31.12.2099"_s},
        {u"000229"_s, u"29.02.2000"_s, u"29.02.2000"_s},
        {u"__0101"_s, u"01.01.20__"_s, u"01.01.20__"_s}, // not a number: counts as 19
        {u"______"_s, u"__.__.20__"_s, u"__.__.20__"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MrzBirthDate(c.digits, u"."_s), c.birth) << c.digits.toStdString();
        EXPECT_EQ(MrzExpiryDate(c.digits, u"."_s), c.expiry) << c.digits.toStdString();
    }
    EXPECT_EQ(MrzBirthDate(u"851231", u"/"_s), u"31/12/1985");
}

TEST(ZoneRoutinesTest, RemovesOnlyPlainSpaces)
{
    EXPECT_EQ(RemoveSpaces(u" P< UTO\tX "), u"P<UTO\tX");
}

} // namespace
