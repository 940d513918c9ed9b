#pragma once

#include "SideOutcome.h"

#include <QString>
#include <QStringView>
#include <array>

namespace vesikon {

// Given-name fragments by which the holder's sex is guessed, in test order:
// the male list first, the first fragment found decides.
extern const std::array<QStringView, 28> MaleNameParts;
extern const std::array<QStringView, 19> FemaleNameParts;

// The cleaned-up text of a numeric field: letters OCR reads in place of a
// digit become that digit (Q O -> 0, I l -> 1, Z -> 2, S -> 5, G -> 6,
// B -> 8); every character but "0123456789./-" goes.
QString DigitFilter(QStringView text);

// The digits of `text` as dd<sep>mm<sep>yyyy when there are exactly eight of
// them; otherwise `text` unchanged.
QString FormatDateDigits(QStringView text, const QString& separator);

// Only the digits of DigitFilter(text).
QString DigitsOnly(QStringView text);

// "M" for the male list, "F" for the female list, empty when no fragment is
// found in `givenName` (plain, case-sensitive substring tests).
QString SexFromGivenName(QStringView givenName);

// The old Turkish identity card ("NÜFUS CUZDANI"). The front starts a new
// reading; the back adds to it without clearing.
SideOutcome ReadCardFront(const SideInput& side);
SideOutcome ReadCardBack(const SideInput& side);

} // namespace vesikon
