// SPDX-License-Identifier: Apache-2.0
#pragma once

// Check digits and character classes of machine-readable zones (ICAO 9303):
// passports and visas with two lines of 44 characters, cards with two lines
// of 36 (the old German identity card among them) and cards with three lines
// of 30 (the Belgian identity card among them).
//
// The recognition layer calls zoneFieldsToMark() on the zone lines a reader
// took its fields from, and paints the returned reading fields light red; the
// text itself is never changed by it.

#include "app/Fields.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace vesikon {

enum class ZoneFormat {
    Unknown,
    TD1, // 3 x 30: identity cards (Belgian)
    TD2, // 2 x 36: identity cards (German), visas of format B
    TD3, // 2 x 44: passports, visas of format A
};

// The format given by the number and length of the lines; Unknown when they
// do not match one of the three.
ZoneFormat zoneFormatOf(const QStringList& lines);
// Lines of a damaged zone brought to the length of the format their count
// (and, for two lines, the first one's length) points to, '_' where a
// character is missing, and that format; empty (and Unknown) for any other
// count. Lines already of a format are given back as they are.
QStringList zoneLinesAtFormatLength(const QStringList& lines, ZoneFormat& format);
int zoneLineCount(ZoneFormat format);
int zoneLineLength(ZoneFormat format);

// The 37 characters a zone is written with, in the order the glyph tables
// use: digits, letters, filler.
inline constexpr QStringView kZoneAlphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<";
inline constexpr int kZoneSymbols = 37;
// Index of `c` in kZoneAlphabet, -1 for any other character.
int zoneSymbolIndex(QChar c);

// Value of one character in a check digit sum: digits 0-9, letters A-Z
// 10-35, filler 0; -1 for a character that cannot stand in a zone (an
// aligner's underscore, a lower-case letter, a space).
int checkValue(QChar c);
// The check digit of `text` (weights 7, 3, 1 repeating, sum modulo 10), or -1
// when the text holds a character that cannot stand in a zone.
int checkDigit(QStringView text);

// The zone fields that carry a check digit.
enum class ZoneField {
    DocumentNumber,
    BirthDate,
    ExpiryDate,
    OptionalData, // passports only: the personal number
    Composite,    // over the whole second line (and the first, for cards)
};

// One checked field: the spans of text it covers (line, 0-based start,
// length) and the place of its check digit.
struct ZoneSpan {
    int line = 0;
    int start = 0;
    int length = 0;
};
struct CheckedField {
    ZoneField field = ZoneField::DocumentNumber;
    std::vector<ZoneSpan> spans;
    int checkLine = 0;
    int checkPos = 0;
};

// The checked fields of a zone with these lines. Which fields exist depends
// on the format and on the document code (visas carry no composite digit); a
// document number longer than nine characters continues in the optional data
// with its check digit there, and the spans follow it.
std::vector<CheckedField> checkedFields(const QStringList& lines);

// Whether the check digit of `field` fits the text. An optional-data field
// that is all filler passes with a filler or a 0 as its check digit.
bool checkPasses(const CheckedField& field, const QStringList& lines);

// The fields whose check digit does not fit, in the order of checkedFields().
// Lines of the wrong length are taken as the format their count points to
// (three lines: 30 characters; two lines: 44 when the first has at least 40,
// else 36), cut or padded with a character that fails every check, so that a
// lost or extra character marks its fields; no lines give nothing.
std::vector<ZoneField> failingZoneFields(const QStringList& lines);

// The fields a clerk should look at again: those that fail their own check
// digit; and when the composite digit fails while every field digit fits,
// all fields the composite covers, since the mistake is among them and no
// digit says where.
std::vector<ZoneField> doubtfulZoneFields(const QStringList& lines);

// The reading fields to paint light red for these zone lines: the passport
// number (EDIT_PASS_NO), the date of birth (EDIT_DOGUMTARIHI) and the expiry
// date (EDIT_PASS_EXPIRE), each when doubtfulZoneFields() names it. The
// lines are those a reader took its fields from (after alignment).
std::vector<Field> zoneFieldsToMark(const QStringList& lines);

// Character classes of the zone positions, as sets over kZoneAlphabet (bit i
// = symbol i). A class is narrowed only where the format fixes it: dates and
// check digits are digits, state codes and names letters, the sex one of
// M, F, X and filler; numbers and optional data take anything.
using SymbolSet = std::uint64_t;
inline constexpr SymbolSet kDigitSet = (SymbolSet(1) << 10) - 1;
inline constexpr SymbolSet kLetterSet = ((SymbolSet(1) << 26) - 1) << 10;
inline constexpr SymbolSet kFillerSet = SymbolSet(1) << 36;
inline constexpr SymbolSet kAnySet = kDigitSet | kLetterSet | kFillerSet;
// `visa`: the document code begins with V (no composite digit, free optional
// data).
std::vector<SymbolSet> zoneLineClasses(ZoneFormat format, int line, bool visa);

// Whether `code` (three characters, fillers included) names a state, an
// organisation or a status in zones: ISO 3166-1 alpha-3, the withdrawn codes
// older documents carry, and the codes ICAO Doc 9303 adds ("D<<", "XXA",
// "UNO", "UTO", ...).
bool isZoneStateCode(QStringView code);

// Whether OCR-B glyphs make `a` and `b` easy to mistake for each other: O,
// D and Q for 0, I for 1, B for 8, S for 5, Z for 2, G for 6, K for the
// filler, and among letters E and F, B and G, and O, D and Q.
bool zoneConfusable(QChar a, QChar b);

// Candidate readings of one character cell: a score per symbol of
// kZoneAlphabet, higher is better.
struct CellScores {
    float score[kZoneSymbols] = {};
};

// Whether the check digit of `field`, which fits `lines`, would fit another
// reading of its cells as well: one taking, in up to three cells of the
// field, a confusable symbol (zoneConfusable) the position allows and that
// scores within `margin` of the cell's best. Such a digit cannot tell which
// of the readings was printed.
bool checkDigitFitsOtherReadings(const CheckedField& field, const QStringList& lines,
                                 const std::vector<std::vector<CellScores>>& cells,
                                 float margin = 0.08f);

// A rival glyph this close to a cell's best makes the cell's reading
// doubtful (the glyph reader's measure of doubt).
inline constexpr float kCloseReading = 0.03f;

// Whether the check digit of `field`, which fits `lines`, fits as well
// another reading that changes two cells of the field or more (its check
// digit among them), each to a symbol its position allows that scores within
// `closeness` of the cell's best, whatever its shape (a little further for a
// cell matching well below the rest of its line, which was cut out of step or
// smudged and whose lead says less). Such a digit cannot
// vouch for the reading: two or three misread cells whose values cancel out
// in the sum (a B and a D read as 8, an I, a 5 and an S read as 1, 3 and 5)
// fit it as well as the printed ones. A single change never fits, except
// to a rival of the same check value, which no digit can tell. A field with
// too many close readings to try holds some that fit.
bool closeReadingsFitCheckDigit(const CheckedField& field, const QStringList& lines,
                                const std::vector<std::vector<CellScores>>& cells,
                                float closeness = kCloseReading);

// The French national identity card of 1988-2021 ("IDFRA", two lines of 36)
// keeps its own layout: line 1 "ID", "FRA", the surname (25 cells), the
// department and office (6); line 2 the card number (12) and its check
// digit, the given names (14), the birth date and its digit, the sex and a
// composite digit over line 1 and the rest of line 2. checkedFields() and
// the choice of the zone's text follow it.
bool isFrenchIdZone(const QStringList& lines);
std::vector<SymbolSet> frenchIdLineClasses(int line);

// Whether the zone's first character is a document code of ICAO 9303: A, C
// or I for cards, P for passports, V for visas. A zone whose code is none of
// them was cut out of step or in the wrong format (the first cells of a
// passport's line lost, the rest read as a card's).
bool hasZoneDocumentCode(const QStringList& lines);

// Picks the text of each zone line from the scores of its cells. Each cell
// takes its best symbol; where the format fixes the class of the position
// and the best symbol is outside it, a confusable symbol of the class (O/0,
// D/0, Q/0, I/1, B/8, S/5, Z/2, G/6, </K) scoring within `classMargin` of it
// is taken instead (where the class takes no letters and none of them is a
// look-alike, the best symbol of the class within kCloseReading). Then, where a check digit fails,
// the confusable readings scoring within `margin` of the chosen ones are tried (digits and the
// letters they resemble; where those give no answer, letters differing in a
// stroke too: an F of a document number may be its E), and a
// combination is taken only when it is the one fewest-change combination
// that makes the check digit fit (in dates, another digit whose own glyph
// or look-alike letter scores within kCloseReading of the chosen one's is
// tried too: small print blurs 8 into B and D, 3 into S); the K of a
// passport's optional data
// whose check digit is a filler are fillers where those score within
// `margin` of them (the data is empty). `cells[line]` holds the cells of one
// line, all lines of one format; other shapes give no lines. An issuing
// state or nationality that is no state code (isZoneStateCode) takes the
// zone's other code where its cells read that within `margin`, else the one
// fewest-change reading within `margin` that is a code, up to two cells. A Q
// of a name before a consonant, a filler or the line's end takes the letter
// scoring next to it where that one is within kCloseReading: in the Latin
// letters of names Q stands before a vowel, and small print blurs a G shut.
// A document code's first letter that is none of A, C, I, P and V takes the
// best of those within kCloseReading, and a letter of the names behind three
// fillers in a row (where the names have ended) is a filler where the filler
// scores within 0.1 of it.
QStringList chooseZoneText(ZoneFormat format, const std::vector<std::vector<CellScores>>& cells,
                           float margin = 0.08f, float classMargin = 0.15f);

// A zone whose field digits could not be settled one at a time (each left
// more than one reading, or the composite digit objected to what they
// chose) settled together: of the readings that change only the failing
// fields, each cell to a symbol its position allows that scores within a
// close reading of the best, and under which every check digit fits, the
// composite among them, the one that stands out as most likely. A date must
// be one of the calendar, and a document number or optional data pays for
// every letter like a digit (O, D, Q, I, Z, S, G, B) that stands behind one
// of its digits: states leave such letters out of their numbers. No value
// when the zone has no composite digit, when no reading fits, or when
// another one is nearly as likely. The fields it settles stay for a clerk to
// look at: only the check digits chose them, and the composite digit cannot
// tell the readings of one field apart that its own digit accepts.
struct DigitsSettledTogether {
    QStringList lines;
    std::vector<ZoneField> fields; // the fields it settled
};
std::optional<DigitsSettledTogether>
settleCheckDigitsTogether(const QStringList& lines,
                          const std::vector<std::vector<CellScores>>& cells);

} // namespace vesikon
