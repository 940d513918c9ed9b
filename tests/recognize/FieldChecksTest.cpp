// SPDX-License-Identifier: Apache-2.0
#include "recognize/FieldChecks.h"

#include "Printers.h"
#include "app/Reading.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

TEST(FieldChecksTest, ShapesOfTheCheckedFields)
{
    struct Case {
        const char* name;
        bool (*fits)(QStringView);
        QString text;
        bool expected;
    };
    const Case cases[] = {
        {"series", IsSeriesShape, u"A12"_s, true},
        {"series lower-case", IsSeriesShape, u"a12"_s, false},
        {"series short", IsSeriesShape, u"A1"_s, false},
        {"series two letters", IsSeriesShape, u"AB1"_s, false},
        {"series Turkish letter", IsSeriesShape, u"Ç12"_s, false},
        {"series aligner gap", IsSeriesShape, u"A_1"_s, false},
        {"series empty", IsSeriesShape, u""_s, true},
        {"digits", IsAllDigits, u"0123456789"_s, true},
        {"digits with space", IsAllDigits, u"123 45"_s, false},
        {"digits with hyphen", IsAllDigits, u"123-45"_s, false},
        {"digits empty", IsAllDigits, u""_s, true},
        {"date", IsDateShape, u"01.02.1980"_s, true},
        {"date short parts", IsDateShape, u"1.2.1980"_s, false},
        {"date slashes", IsDateShape, u"01/02/1980"_s, false},
        {"date two-digit year", IsDateShape, u"01.02.80"_s, false},
        {"date not on the calendar", IsDateShape, u"99.99.9999"_s, true},
        {"date empty", IsDateShape, u""_s, true},
        {"date eleven characters", IsDateShape, u"01.02.19800"_s, false},
        {"identity number", IsTcNumber, u"78633538610"_s, true},
        {"identity number 2", IsTcNumber, u"10000000146"_s, true},
        {"identity number wrong eleventh", IsTcNumber, u"78633538611"_s, false},
        {"identity number wrong tenth", IsTcNumber, u"78633538620"_s, false},
        {"identity number leading zero", IsTcNumber, u"01234567890"_s, false},
        {"identity number ten digits", IsTcNumber, u"7863353861"_s, false},
        {"identity number with a hyphen", IsTcNumber, u"78633-53861"_s, false},
        {"identity number empty", IsTcNumber, u""_s, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fits(c.text), c.expected) << c.name;
}

TEST(FieldChecksTest, MarksFollowEveryChangeOfTheText)
{
    Reading reading;
    FieldChecks checks(reading);
    struct Case {
        Field field;
        QString bad;
        QString good;
    };
    const Case cases[] = {
        {Field::EDIT_SERI, u"A_1"_s, u"A12"_s},
        {Field::EDIT_SERINO, u"12 45"_s, u"12845"_s},
        {Field::EDIT_NKO_CILTNO, u"9O95"_s, u"9095"_s},
        {Field::EDIT_NKO_AILESIRANO, u"1-96"_s, u"196"_s},
        {Field::EDIT_NKO_SIRANO, u"7.031"_s, u"7031"_s},
        {Field::EDIT_DOGUMTARIHI, u"07/02/1970"_s, u"07.02.1970"_s},
    };
    for (const Case& c : cases) {
        reading.setText(c.field, c.bad);
        EXPECT_TRUE(reading.isMarked(c.field)) << fieldInfo(c.field).name.toString().toStdString();
        reading.setText(c.field, c.good);
        EXPECT_FALSE(reading.isMarked(c.field));
        reading.setText(c.field, c.bad);
        reading.setText(c.field, QString());
        EXPECT_FALSE(reading.isMarked(c.field)) << "emptying restores the window colour";
    }
    // Unchecked fields are never marked, and texts are never changed.
    reading.setText(Field::EDIT_C_VERILISTARIHI, u"17/01/1996"_s);
    EXPECT_FALSE(reading.isMarked(Field::EDIT_C_VERILISTARIHI));
    reading.setText(Field::EDIT_SERI, u"a1"_s);
    EXPECT_EQ(reading.text(Field::EDIT_SERI), u"a1");
}

TEST(FieldChecksTest, IdentityNumberIsCheckedOnTurkishCardsOnly)
{
    Reading reading;
    reading.setText(Field::EDIT_TCNO, u"12345678901"_s);
    FieldChecks checks(reading);
    EXPECT_FALSE(reading.isMarked(Field::EDIT_TCNO)) << "no document type yet";

    reading.setText(Field::EDIT_BELGETIPI, u"NÜFUS CUZDANI"_s);
    EXPECT_TRUE(reading.isMarked(Field::EDIT_TCNO)) << "the type arriving re-checks the number";
    reading.setText(Field::EDIT_TCNO, u"78633538610"_s);
    EXPECT_FALSE(reading.isMarked(Field::EDIT_TCNO));
    reading.setText(Field::EDIT_TCNO, u"7863353861"_s);
    EXPECT_TRUE(reading.isMarked(Field::EDIT_TCNO));
    reading.setText(Field::EDIT_BELGETIPI, u"PASAPORT"_s);
    EXPECT_FALSE(reading.isMarked(Field::EDIT_TCNO));
    reading.setText(Field::EDIT_BELGETIPI, u"NÜFUS CUZDANI"_s);
    reading.setText(Field::EDIT_TCNO, QString());
    EXPECT_FALSE(reading.isMarked(Field::EDIT_TCNO));
}

TEST(FieldChecksTest, AttachingMarksThePresentTexts)
{
    Reading reading;
    reading.setText(Field::EDIT_DOGUMTARIHI, u"1.2.1980"_s);
    FieldChecks checks(reading);
    EXPECT_TRUE(reading.isMarked(Field::EDIT_DOGUMTARIHI));
}

} // namespace
