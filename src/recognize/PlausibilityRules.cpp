// SPDX-License-Identifier: Apache-2.0
#include "PlausibilityRules.h"

#include "Expiry.h"
#include "FieldChecks.h"
#include "SideOutcome.h"

#include <optional>

namespace vesikon {
namespace {

const QString& text(const ReadingValues& reading, Field field)
{
    return reading[size_t(field)];
}

std::optional<QDate> dateOf(const ReadingValues& reading, Field field)
{
    return ParseExpiryDate(text(reading, field));
}

// A name as the desk compares names: upper case, the four i's one letter,
// marks taken off the letters (Ş -> S, Ö -> O), runs of blanks as one.
QString foldedName(const QString& name)
{
    QString plain;
    for (const QChar c : name.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        plain += (c == u'ı' || c == u'i') ? QChar(u'I') : c.toUpper();
    }
    return plain.simplified();
}

bool isTurkishCard(const ReadingValues& reading)
{
    const QString& type = text(reading, Field::EDIT_BELGETIPI);
    return type == kTypeTurkishCard || type == kTypeTurkishIdCard;
}

// The day the guest turns 18; on 29 February, 1 March of a common year.
QDate eighteenthBirthday(const QDate& born)
{
    const QDate same(born.year() + 18, born.month(), born.day());
    return same.isValid() ? same : QDate(born.year() + 18, 3, 1);
}

void add(std::vector<PlausibilityMark>& marks, Field field, QStringView reason)
{
    marks.push_back({field, reason.toString()});
}

} // namespace

std::vector<PlausibilityMark> CheckPlausibility(const ReadingValues& reading, const QDate& today)
{
    std::vector<PlausibilityMark> marks;
    const QString given = foldedName(text(reading, Field::EDIT_ADI));
    if (!given.isEmpty() && given == foldedName(text(reading, Field::EDIT_SOYADI)))
        add(marks, Field::EDIT_ADI, kNamesEqualReason);

    if (isTurkishCard(reading)) {
        if (text(reading, Field::EDIT_DOGUMTARIHI).trimmed().isEmpty())
            add(marks, Field::EDIT_DOGUMTARIHI, kNoBirthDateReason);
        if (!IsTcNumber(text(reading, Field::EDIT_TCNO)))
            add(marks, Field::EDIT_TCNO, kTcNumberReason);
    }

    const std::optional<QDate> born = dateOf(reading, Field::EDIT_DOGUMTARIHI);
    const std::optional<QDate> expiry = dateOf(reading, Field::EDIT_PASS_EXPIRE);
    if (born) {
        const std::optional<QDate> issued = dateOf(reading, Field::EDIT_C_VERILISTARIHI);
        if (issued && *born > *issued)
            add(marks, Field::EDIT_DOGUMTARIHI, kBornAfterIssueReason);
        if (expiry && *born > *expiry)
            add(marks, Field::EDIT_DOGUMTARIHI, kBornAfterExpiryReason);
        if (*born <= today && today < eighteenthBirthday(*born))
            add(marks, Field::EDIT_DOGUMTARIHI, kUnderAgeReason);
    }

    // An expired document is marked by the expiry check already.
    const std::optional<QDate> checkOut = dateOf(reading, Field::EDIT_COUTTARIHI);
    if (expiry && checkOut && *expiry >= today && *expiry < *checkOut)
        add(marks, Field::EDIT_PASS_EXPIRE, kExpiresDuringStayReason);
    return marks;
}

bool AffectsPlausibility(Field field)
{
    switch (field) {
    case Field::EDIT_ADI:
    case Field::EDIT_SOYADI:
    case Field::EDIT_BELGETIPI:
    case Field::EDIT_DOGUMTARIHI:
    case Field::EDIT_TCNO:
    case Field::EDIT_C_VERILISTARIHI:
    case Field::EDIT_PASS_EXPIRE:
    case Field::EDIT_COUTTARIHI:
        return true;
    default:
        return false;
    }
}

} // namespace vesikon
