// SPDX-License-Identifier: Apache-2.0
#include "FieldChecks.h"

#include "Expiry.h"
#include "PlausibilityRules.h"
#include "SideOutcome.h"
#include "app/Reading.h"

namespace vesikon {
namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int digitValue(QChar c)
{
    return c.unicode() - u'0';
}

// The fields that carry a check.
constexpr Field kChecked[] = {
    Field::EDIT_SERI,
    Field::EDIT_SERINO,
    Field::EDIT_NKO_CILTNO,
    Field::EDIT_NKO_AILESIRANO,
    Field::EDIT_NKO_SIRANO,
    Field::EDIT_DOGUMTARIHI,
    Field::EDIT_TCNO,
    // No shape of their own: a change only lifts the doubt a zone's check
    // digit or the glyph reader put on them.
    Field::EDIT_PASS_NO,
    Field::EDIT_PASS_EXPIRE,
    Field::EDIT_SOYADI,
    Field::EDIT_ADI,
    Field::EDIT_PASS_UYRUK,
    Field::EDIT_PASS_CINSIYET,
    Field::EDIT_PASS_IDNO,
};

} // namespace

bool IsAllDigits(QStringView text)
{
    for (QChar c : text)
        if (!isDigit(c))
            return false;
    return true;
}

bool IsDateShape(QStringView text)
{
    if (text.isEmpty())
        return true;
    if (text.size() != 10)
        return false;
    for (qsizetype i = 0; i < 10; ++i) {
        const bool fits = (i == 2 || i == 5) ? text[i] == u'.' : isDigit(text[i]);
        if (!fits)
            return false;
    }
    return true;
}

bool IsSeriesShape(QStringView text)
{
    if (text.isEmpty())
        return true;
    return text.size() == 3 && text[0] >= u'A' && text[0] <= u'Z' && isDigit(text[1]) &&
           isDigit(text[2]);
}

bool IsTcNumber(QStringView text)
{
    if (text.isEmpty())
        return true;
    if (text.size() != 11 || !IsAllDigits(text) || text[0] == u'0')
        return false;
    int odd = 0;  // positions 1, 3, 5, 7, 9
    int even = 0; // positions 2, 4, 6, 8
    for (int i = 0; i < 9; ++i)
        (i % 2 == 0 ? odd : even) += digitValue(text[i]);
    const int tenth = ((odd * 7 - even) % 10 + 10) % 10;
    if (digitValue(text[9]) != tenth)
        return false;
    const int firstTen = odd + even + digitValue(text[9]);
    return digitValue(text[10]) == firstTen % 10;
}

bool FieldFits(const Reading& reading, Field field)
{
    const QString text = reading.text(field);
    switch (field) {
    case Field::EDIT_SERI:
        return IsSeriesShape(text);
    case Field::EDIT_SERINO:
    case Field::EDIT_NKO_CILTNO:
    case Field::EDIT_NKO_AILESIRANO:
    case Field::EDIT_NKO_SIRANO:
        return IsAllDigits(text);
    case Field::EDIT_DOGUMTARIHI:
        return IsDateShape(text);
    case Field::EDIT_TCNO:
        // Only the Turkish cards are known to carry this number; on other
        // documents the field keeps the window colour.
        return (reading.text(Field::EDIT_BELGETIPI) != kTypeTurkishCard &&
                reading.text(Field::EDIT_BELGETIPI) != kTypeTurkishIdCard) ||
               IsTcNumber(text);
    default:
        return true;
    }
}

FieldChecks::FieldChecks(Reading& reading, QObject* parent, std::function<QDate()> today)
    : QObject(parent), reading_(reading), today_(std::move(today))
{
    connect(&reading_, &Reading::textChanged, this,
            [this](Field field, const QString&) { onTextChanged(field); });
    recheckPlausibility();
    for (Field f : kChecked)
        check(f);
}

bool FieldChecks::ownCheckMarks(Field field) const
{
    bool marked = !FieldFits(reading_, field);
    if (field == Field::EDIT_PASS_EXPIRE)
        marked = marked || IsExpired(reading_.text(field), today_());
    return marked;
}

void FieldChecks::check(Field field)
{
    reading_.setMarked(field, ownCheckMarks(field) || doubted_.count(field) > 0);
}

std::vector<PlausibilityMark> FieldChecks::plausibilityMarks() const
{
    return CheckPlausibility(reading_.values(), today_());
}

void FieldChecks::recheckPlausibility()
{
    std::set<Field> now;
    for (const PlausibilityMark& m : plausibilityMarks())
        now.insert(m.field);
    // A field the rules let go keeps only what its own check says; a mark
    // set by a reader on a field the rules never doubted is left alone.
    for (Field f : doubted_)
        if (now.count(f) == 0)
            reading_.setMarked(f, ownCheckMarks(f));
    for (Field f : now)
        reading_.setMarked(f, true);
    doubted_ = std::move(now);
}

void FieldChecks::onTextChanged(Field field)
{
    // The identity number check depends on the document type as well.
    if (field == Field::EDIT_BELGETIPI)
        check(Field::EDIT_TCNO);
    if (AffectsPlausibility(field))
        recheckPlausibility();
    for (Field f : kChecked)
        if (f == field)
            check(f);
}

} // namespace vesikon
