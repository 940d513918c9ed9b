// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringView>

namespace vesikon {

// Re-cuts a line of OCR text to a fixed layout of character classes, so that
// a lost or gained character does not shift every field behind it.
//
// A class string holds one letter "A".."G" per expected position; the low
// three bits of the letter are the allowed classes: 4 = capital letter
// "A".."Z", 2 = digit, 1 = the filler "<". So "A" is the filler alone, "B" a
// digit, "D" a capital letter, "E" a capital letter or filler, "G" any of the
// three. These letters belong to the aligner alone; the template scorer has
// masks of its own.

// clang-format off
inline constexpr QStringView PassportLine1Classes = u"DEDDDDEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE";
inline constexpr QStringView PassportLine2Classes = u"FFFFFFFFFBDDDBBBBBBBEBBBBBBBCCGGGGGGGGGGGGCB";
inline constexpr QStringView GermanLine1Classes   = u"DDDAAEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE";
inline constexpr QStringView GermanLine2Classes   = u"BBBBBBBBBBDAABBBBBBBABBBBBBBAAAAAAAB";
inline constexpr QStringView BelgianLine1Classes  = u"DDDDDBBBBBBBBBCCCCCCCCCCCCCCCC";
inline constexpr QStringView BelgianLine2Classes  = u"BBBBBBBDBBBBBBBDDDCCCCCCCCCCCC";
inline constexpr QStringView BelgianLine3Classes  = u"EEEEEEEEEEEEEEEEEEEEEEEEEEEEEE";
// The series of the Turkish identity card: one capital letter, two digits.
inline constexpr QStringView CardSeriesClasses    = u"DBB";
// clang-format on

// Whether the text character `c` is allowed by the class letter `classLetter`.
// Lower-case and accented letters never fit.
bool CharFitsClass(QChar classLetter, QChar c);

// Global alignment of `text` against `classes` (fit 2, no fit 0, gap -1;
// leading gaps cost nothing on either side; ties go to the diagonal, then
// to a gap in the text). The result has exactly the length of `classes`:
// the text character aligned to each position, "_" where the text has none.
QString AlignToClasses(QStringView classes, QStringView text);

} // namespace vesikon
