// SPDX-License-Identifier: Apache-2.0
// The expiry rule: a document whose last valid day has passed is marked.
#include "recognize/Expiry.h"

#include "Printers.h"
#include "app/Reading.h"
#include "recognize/FieldChecks.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2024, 5, 13);

TEST(ExpiryTest, ExpiredOnlyWhenTheLastValidDayHasPassed)
{
    struct Case {
        QString text;
        bool expired;
    };
    const Case cases[] = {
        {u"12.05.2024"_s, true},  {u"13.05.2024"_s, false}, // valid through its last day
        {u"14.05.2024"_s, false}, {u"11.04.2032"_s, false}, {u"01.01.2001"_s, true},
        {u"12/05/2024"_s, true},  // the date separator of the settings
        {u"12-5-2024"_s, true},   {u" 12.05.2024 "_s, true},
        {u""_s, false},           {u"1O.05.2020"_s, false}, // a misread digit: doubt, not expiry
        {u"31.02.2020"_s, false}, {u"12.05.20"_s, false},   {u"12052020"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsExpired(c.text, kToday), c.expired) << c.text.toStdString();
    EXPECT_EQ(ParseExpiryDate(u"02/03/2030"), QDate(2030, 3, 2));
}

TEST(ExpiryTest, FindingNamesTheFieldAndTheStatusText)
{
    Reading reading;
    EXPECT_FALSE(CheckExpiry(reading, kToday));
    reading.setText(Field::EDIT_PASS_EXPIRE, u"01.01.2020"_s);
    const auto finding = CheckExpiry(reading, kToday);
    ASSERT_TRUE(finding);
    EXPECT_EQ(finding->field, Field::EDIT_PASS_EXPIRE);
    EXPECT_EQ(finding->status, u"Belgenin geçerlilik süresi dolmuş");
}

TEST(ExpiryTest, FieldChecksMarkAnExpiredDateWhoeverWroteIt)
{
    Reading reading;
    FieldChecks checks(reading, nullptr, [] { return kToday; });
    reading.setText(Field::EDIT_PASS_EXPIRE, u"01.01.2020"_s);
    EXPECT_TRUE(reading.isMarked(Field::EDIT_PASS_EXPIRE));
    reading.setText(Field::EDIT_PASS_EXPIRE, u"01.01.2030"_s);
    EXPECT_FALSE(reading.isMarked(Field::EDIT_PASS_EXPIRE)) << "corrected by the clerk";
}

} // namespace
