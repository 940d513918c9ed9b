// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Reading.h"

#include <QDate>
#include <QString>
#include <vector>

namespace vesikon {

// The reasons the plausibility rules give, as the status line shows them.
inline constexpr QStringView kNamesEqualReason = u"Adı soyadı ile aynı";
inline constexpr QStringView kNoBirthDateReason = u"Kimlik kartında doğum tarihi yok";
inline constexpr QStringView kTcNumberReason = u"T.C. kimlik numarası geçersiz";
inline constexpr QStringView kBornAfterIssueReason =
    u"Doğum tarihi belgenin veriliş tarihinden sonra";
inline constexpr QStringView kBornAfterExpiryReason =
    u"Doğum tarihi belgenin geçerlilik tarihinden sonra";
inline constexpr QStringView kUnderAgeReason = u"18 yaşından küçük misafir";
inline constexpr QStringView kExpiresDuringStayReason =
    u"Belgenin geçerliliği çıkış tarihinden önce bitiyor";

// A field the rules doubt, and why.
struct PlausibilityMark {
    Field field = Field::EDIT_NULL;
    QString reason;

    bool operator==(const PlausibilityMark&) const = default;
};

// The rules over a whole reading, beyond each field's own shape: given
// names equal to the surname; a Turkish card without a birth date or with
// an identity number that fails its check digits; a birth date after the
// issue or the expiry date; a guest under 18 on `today`; a document whose
// last valid day comes before the stay's check-out date. Dates are read in
// any separator with a four-digit year; a date that cannot be read takes
// part in no rule (its field's own check marks it). The marks come in the
// order of the rules, at most one for each reason.
std::vector<PlausibilityMark> CheckPlausibility(const ReadingValues& reading, const QDate& today);

// The fields any rule may look at: a change of one of them can change the
// marks.
bool AffectsPlausibility(Field field);

} // namespace vesikon
