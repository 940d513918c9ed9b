// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "CardVocabulary.h"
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

// The card's series, one capital letter and two digits: the text re-cut to
// those positions (AlignToClasses with "DBB"), then a letter read in a digit
// position becomes the digit it resembles (as DigitFilter reads it) and a
// digit read in the letter position the letter (2 -> Z, 5 -> S, 6 -> G,
// 8 -> B; 0 and 1 could be more than one letter and stay). A change beyond
// the re-cut is noted; what still does not fit is left for the series check.
CorrectedValue CardSeries(QStringView read);

// The card's serial number: the digits of DigitsOnly, after the caption
// "No" the OCR may have read into the same phrase ("NO 62238").
QString CardSerialNumber(QStringView read);

// "M" for the male list, "F" for the female list, empty when no fragment is
// found in `givenName` (plain, case-sensitive substring tests).
QString SexFromGivenName(QStringView givenName);

// The old Turkish identity card ("NÜFUS CUZDANI"). The front starts a new
// reading; the back adds to it without clearing.
SideOutcome ReadCardFront(const SideInput& side);
SideOutcome ReadCardBack(const SideInput& side);

} // namespace vesikon
