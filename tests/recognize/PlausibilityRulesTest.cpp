// SPDX-License-Identifier: Apache-2.0
// The plausibility rules over a whole reading: readings in, marks out.
#include "recognize/PlausibilityRules.h"

#include "Printers.h"
#include "app/Reading.h"
#include "recognize/FieldChecks.h"
#include "recognize/SideOutcome.h"

#include <gtest/gtest.h>
#include <map>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2024, 5, 13);

// An adult's passport, valid well beyond a stay of two nights: no mark.
std::map<Field, QString> passport()
{
    return {{Field::EDIT_BELGETIPI, u"PASAPORT"_s},     {Field::EDIT_ADI, u"ANNA LENA"_s},
            {Field::EDIT_SOYADI, u"SCHMIDT"_s},         {Field::EDIT_DOGUMTARIHI, u"01.02.1980"_s},
            {Field::EDIT_PASS_EXPIRE, u"11.04.2032"_s}, {Field::EDIT_COUTTARIHI, u"15.05.2024"_s}};
}

// A Turkish card with a valid identity number.
std::map<Field, QString> card()
{
    return {{Field::EDIT_BELGETIPI, kTypeTurkishIdCard.toString()},
            {Field::EDIT_ADI, u"AYŞE"_s},
            {Field::EDIT_SOYADI, u"YILMAZ"_s},
            {Field::EDIT_TCNO, u"10000000146"_s},
            {Field::EDIT_DOGUMTARIHI, u"01.02.1980"_s},
            {Field::EDIT_C_VERILISTARIHI, u"03.04.2019"_s},
            {Field::EDIT_PASS_EXPIRE, u"03.04.2029"_s}};
}

ReadingValues valuesOf(const std::map<Field, QString>& texts)
{
    ReadingValues values;
    for (const auto& [field, text] : texts)
        values[size_t(field)] = text;
    return values;
}

std::map<Field, QString> with(std::map<Field, QString> texts, Field field, const QString& text)
{
    texts[field] = text;
    return texts;
}

} // namespace

TEST(PlausibilityRules, ReadingsToMarks)
{
    using Marks = std::vector<PlausibilityMark>;
    const auto mark = [](Field f, QStringView reason) {
        return PlausibilityMark{f, reason.toString()};
    };
    struct Case {
        const char* what;
        std::map<Field, QString> reading;
        Marks marks;
    };
    const Case cases[] = {
        {"a plausible passport", passport(), {}},
        {"a plausible card", card(), {}},
        {"an empty reading", {}, {}},
        {"given names equal to the surname",
         with(passport(), Field::EDIT_ADI, u"schmidt"_s),
         {mark(Field::EDIT_ADI, kNamesEqualReason)}},
        {"equal once the Turkish letters are folded",
         with(with(card(), Field::EDIT_ADI, u"IŞIK"_s), Field::EDIT_SOYADI, u"ışık"_s),
         {mark(Field::EDIT_ADI, kNamesEqualReason)}},
        {"a card without a birth date",
         with(card(), Field::EDIT_DOGUMTARIHI, QString()),
         {mark(Field::EDIT_DOGUMTARIHI, kNoBirthDateReason)}},
        {"an old card without a birth date",
         with(with(card(), Field::EDIT_BELGETIPI, kTypeTurkishCard.toString()),
              Field::EDIT_DOGUMTARIHI, QString()),
         {mark(Field::EDIT_DOGUMTARIHI, kNoBirthDateReason)}},
        {"a passport without a birth date",
         with(passport(), Field::EDIT_DOGUMTARIHI, QString()),
         {}},
        {"a card number failing its check digits",
         with(card(), Field::EDIT_TCNO, u"10000000147"_s),
         {mark(Field::EDIT_TCNO, kTcNumberReason)}},
        {"a passport's personal number is not a T.C. number",
         with(passport(), Field::EDIT_TCNO, u"12345"_s),
         {}},
        {"born after the issue date",
         with(card(), Field::EDIT_DOGUMTARIHI, u"05.04.2019"_s),
         {mark(Field::EDIT_DOGUMTARIHI, kBornAfterIssueReason),
          mark(Field::EDIT_DOGUMTARIHI, kUnderAgeReason)}},
        {"born after the expiry date",
         with(passport(), Field::EDIT_DOGUMTARIHI, u"01.01.2040"_s),
         {mark(Field::EDIT_DOGUMTARIHI, kBornAfterExpiryReason)}},
        {"seventeen",
         with(passport(), Field::EDIT_DOGUMTARIHI, u"14.05.2006"_s),
         {mark(Field::EDIT_DOGUMTARIHI, kUnderAgeReason)}},
        {"eighteen today", with(passport(), Field::EDIT_DOGUMTARIHI, u"13.05.2006"_s), {}},
        {"born on 29 February, 18 on 1 March",
         with(with(passport(), Field::EDIT_DOGUMTARIHI, u"29.02.2008"_s), Field::EDIT_PASS_EXPIRE,
              u"01.01.2030"_s),
         {mark(Field::EDIT_DOGUMTARIHI, kUnderAgeReason)}},
        {"another date separator",
         with(passport(), Field::EDIT_DOGUMTARIHI, u"14/05/2006"_s),
         {mark(Field::EDIT_DOGUMTARIHI, kUnderAgeReason)}},
        {"expires before the check-out",
         with(passport(), Field::EDIT_PASS_EXPIRE, u"14.05.2024"_s),
         {mark(Field::EDIT_PASS_EXPIRE, kExpiresDuringStayReason)}},
        {"valid through the check-out day",
         with(passport(), Field::EDIT_PASS_EXPIRE, u"15.05.2024"_s),
         {}},
        {"expired already: the expiry check's mark",
         with(passport(), Field::EDIT_PASS_EXPIRE, u"12.05.2024"_s),
         {}},
        {"no check-out date",
         with(with(passport(), Field::EDIT_PASS_EXPIRE, u"14.05.2024"_s), Field::EDIT_COUTTARIHI,
              QString()),
         {}},
        {"a misread birth date takes part in no rule",
         with(passport(), Field::EDIT_DOGUMTARIHI, u"O1.02.2O10"_s),
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckPlausibility(valuesOf(c.reading), kToday), c.marks) << c.what;
}

// The field checks keep the rules' marks in step with the texts, whoever
// changes them, and let a field go once the rules no longer doubt it.
TEST(PlausibilityRules, FieldChecksMarkAndLetGo)
{
    Reading reading;
    FieldChecks checks(reading, nullptr, [] { return kToday; });
    for (const auto& [field, text] : passport())
        reading.setText(field, text);
    EXPECT_TRUE(checks.plausibilityMarks().empty());
    EXPECT_FALSE(reading.isMarked(Field::EDIT_DOGUMTARIHI));

    reading.setText(Field::EDIT_DOGUMTARIHI, u"14.05.2006"_s);
    EXPECT_TRUE(reading.isMarked(Field::EDIT_DOGUMTARIHI));
    reading.setText(Field::EDIT_ADI, u"SCHMIDT"_s);
    EXPECT_TRUE(reading.isMarked(Field::EDIT_ADI));

    // The check-out moves within the document's validity: nothing marked.
    reading.setText(Field::EDIT_COUTTARIHI, u"12.04.2032"_s);
    EXPECT_TRUE(reading.isMarked(Field::EDIT_PASS_EXPIRE));
    reading.setText(Field::EDIT_COUTTARIHI, u"16.05.2024"_s);
    EXPECT_FALSE(reading.isMarked(Field::EDIT_PASS_EXPIRE));

    // Correcting the surname lets the given names go; a reader's mark on a
    // field the rules never doubted stays.
    reading.setMarked(Field::EDIT_PASS_NO, true);
    reading.setText(Field::EDIT_SOYADI, u"MÜLLER"_s);
    EXPECT_FALSE(reading.isMarked(Field::EDIT_ADI));
    EXPECT_TRUE(reading.isMarked(Field::EDIT_PASS_NO));
    reading.setText(Field::EDIT_DOGUMTARIHI, u"01.02.1980"_s);
    EXPECT_FALSE(reading.isMarked(Field::EDIT_DOGUMTARIHI));
    EXPECT_TRUE(checks.plausibilityMarks().empty());
}
