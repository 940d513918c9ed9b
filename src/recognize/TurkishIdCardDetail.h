// SPDX-License-Identifier: Apache-2.0
#pragma once

// The stages of the front's reader of the Turkish identity card issued since
// 2017 (TurkishIdCard.h), each to be used and tested alone: the labels and
// the signs that tell the front; the shapes of its values; where its values
// stand (below their labels, or known by their shape and row); the fields
// made of them; the second looks at fields the page pass missed; the back
// and the merging of the two sides. Boxes are in the phrases' units.

#include "FieldReading.h"
#include "TurkishIdCard.h"
#include "TurkishIdCardGeometry.h"
#include "ocr/Words.h"

#include <QString>
#include <QStringView>
#include <map>
#include <optional>
#include <vector>

namespace vesikon::turkish_id::detail {

// ---- The labels and the signs of the front (TurkishIdFrontLabels.cpp)

// The front's labels, each by its Turkish and its English words as printed,
// and the field its value goes to.
struct FrontLabel {
    Field field;
    QStringView turkish;
    QStringView english;
};

inline constexpr FrontLabel kFrontLabels[] = {
    {Field::EDIT_TCNO, u"Kimlik No", u"Identity No"},
    {Field::EDIT_SOYADI, u"Soyadı", u"Surname"},
    {Field::EDIT_ADI, u"Adı", u"Name(s)"},
    {Field::EDIT_DOGUMTARIHI, u"Doğum Tarihi", u"Date of Birth"},
    {Field::EDIT_PASS_CINSIYET, u"Cinsiyeti", u"Gender"},
    {Field::EDIT_PASS_NO, u"Seri No", u"Document No"},
    {Field::EDIT_PASS_EXPIRE, u"Son Geçerlilik", u"Valid Until"},
    // Read for where it stands only: the nationality is the same on every card.
    {Field::EDIT_NULL, u"Uyruğu", u"Nationality"},
};

struct TextMatch {
    qsizetype start = -1;
    qsizetype end = -1; // one past the last character
};

// Where a label stands: its box in the phrases' units (its words may have
// come as several phrases of one line), and the phrases it is made of.
struct LabelAt {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::vector<size_t> pieces;
};

// The first place where `pattern` stands in `text` with at most the allowed
// edits (the fewest edits win), beginning a word.
TextMatch findLabelWords(QStringView text, QStringView pattern);

// The x of a character of a phrase, in its box's units: the box shared
// evenly among the characters.
double charX(const SWord& w, double index);

// The middle of a box, up and down.
double middleY(const SWord& w);

// Where `label` stands among the phrases: the first phrase holding its
// Turkish or its English words, cut where another label of the phrase ends
// before it and where the next begins.
std::optional<LabelAt> findLabel(const SWords& phrases, const FrontLabel& label);

// Whether `text` holds a label of the front, in either language.
bool holdsLabel(const QString& text);

// ---- The shapes of the front's values (TurkishIdValueShapes.cpp)

// The card's serial number as read: its text (spaces dropped, a
// look-alike put right in every place), whether each place holds what the
// shape wants there (a letter, two digits, a letter, five digits), whether
// a place had to be chosen among look-alikes the shape cannot tell apart,
// and how many digits the engine itself read in the digit places.
struct SerialRead {
    QString text;
    bool fits = false;
    bool doubtful = false;
    int digitsRead = 0;
};

// Letters and the spaces between words, in capitals as the card prints
// them; marks the OCR adds go. An engine reads a dotted capital İ as a small
// i now and then: on a card printed in capitals it stands for İ (and a
// dotless ı for I).
QString nameText(const QString& read);

// How many digits "0" to "9" `text` holds.
int digitCount(QStringView text);

// The serial number a phrase reads as (SerialRead).
SerialRead serialNumber(const QString& read);

// "K / F" (kadın, female) gives "F", "E / M" (erkek, male) "M"; anything
// else nothing.
QString sexOf(const QString& read);

// The name as a zone writes it: Turkish letters without their dots and
// cedillas.
QString asZoneName(const QString& name);

// Whether the name list vouches that a name the zone writes is the name
// as the card prints it: every word a known name as written, and none that
// the list knows with Turkish letters the zone cannot carry ("EMINE" may be
// "EMİNE"; "ARSLAN" is "ARSLAN").
bool zoneNameVouched(const QString& name);

// Whether every word of a name is one the name list knows.
bool knownName(const QString& name);

// Whether a name holds a word of one or two letters that the name list
// does not know: a piece of a label or of the print around the value
// ("DE"), seldom a name.
bool holdsStrayLetters(const QString& name);

// A date as the card prints it, dd.mm.yyyy: eight digits making a day, a
// month and a year of the last or this century (a misread serial number
// may have eight digits as well).
bool isDateValue(const QString& text);

// The year of a date as the card prints it: its last four digits.
int yearOf(const QString& text);

// Letters and spaces only (an engine reads a capital as a small letter
// now and then).
bool looksLikeName(const QString& text);

// Mostly capitals: the card prints its values in capitals (an engine reads
// one as a small letter now and then), its labels in small letters.
bool mostlyCapitals(const QString& text);

// A name as the card prints it: in capitals, or, where the engine took
// capitals for small letters ("Koç" for a short "KOÇ"), made of names the
// name list knows (a garbled label is not).
bool looksLikePrintedName(const QString& text);

// Characters a date is printed with, as an engine reads them.
bool dateCharacters(QStringView text);

// The sex by its own shape: "K / F" or "E / M", the bar read as a letter
// like it or lost, other marks between ignored; the two letters must
// agree ("K" with "F", "E" with "M").
QString sexByShape(const QString& read);

// A date as the card prints it, read alone: digits and points only, the
// eight digits a day, a month and a year.
bool fitsDateShape(const QString& text);

// Whether `text` has the shape of `field`'s value as the card prints it.
bool fitsFrontShape(Field field, const QString& text);

// The field's text as the front's reader gives it for a value read `text`.
QString frontFieldText(Field field, const QString& text);

// ---- Where the values stand below their labels (TurkishIdFrontPlaces.cpp)

// A value found on the card: its text and where it stands.
struct FoundValue {
    QString text;
    SWord box;
    bool guessed = false;  // known by its place alone: marked
    bool headLost = false; // begins right of its column: its first letters were not read
    bool byRow = false;    // a name known by its row, no label above it read
};

// Where the front's labels and values were found on a side.
struct FrontPlaces {
    std::vector<LabelAt> labels;
    std::vector<Field> labelFields; // the field of each label (EDIT_NULL for the nationality)
    std::map<Field, FoundValue> found;
};

// Whether phrase `phrase` is a piece of one of the labels found.
bool isLabelPiece(const std::vector<LabelAt>& labels, size_t phrase);

// `first` and the phrases that go on its line to the right of it, up to
// `columnEnd`, joined with spaces: a value of several words may have come
// as several phrases. The gap between two words is measured by the
// smaller of them (an engine's box of a value may take in strokes above
// or below it); a small word in small letters beside a value in capitals
// is a piece of a label.
FoundValue lineFrom(const SWords& phrases, size_t first, const std::vector<LabelAt>& labels,
                    double columnEnd);

// The value printed below a label: the phrase whose middle is below it,
// within three label heights, nearest to it down and across, that is no
// label nor part of one; cut where the next label of the row begins. (An
// engine's box of a value may reach up into its label's line.)
std::optional<FoundValue> valueBelow(const SWords& phrases, const LabelAt& at,
                                     const std::vector<LabelAt>& allLabels);

// Whether two boxes are one phrase's (they begin at the same place).
bool sameBox(const SWord& a, const SWord& b);

// Whether phrase `w` is the box of a value already found.
bool alreadyFound(const std::map<Field, FoundValue>& found, const SWord& w);

// Whether a phrase stands on the line of a value already found, across
// from it: the same line's other words belong to that value.
bool onFoundLine(const SWord& w, const std::map<Field, FoundValue>& found);

// The labels of a side and its values: below their labels where these
// were read (a value below two labels going to the nearer one; an identity
// number whose check digits fail and a sex of neither shape dropped), then
// by their shape and row (findByShape).
FrontPlaces placeFrontValues(const SWords& phrases);

// ---- Values known by their shape and row, their labels not read
// (TurkishIdFrontByShape.cpp)

// The surname and the given names whose labels were not read: lines of
// capitals in the identity number's column, each known by its row. The
// card prints its values one row apart: the identity number, the surname,
// the given names, the birth date and the serial number; the row of a line
// is told by where it stands between the number and the birth date (or the
// serial number where the date was not read). Two lines in one row leave
// that row's name out: which is the name cannot be told.
void findNamesByShape(const SWords& phrases, const std::vector<LabelAt>& labels,
                      const std::vector<size_t>& free, std::map<Field, FoundValue>& found);

// The serial number whose label was not read: the phrase that has its
// shape, one needing no choice among look-alikes first (most of its digits
// read as digits, so that no garbled label takes its place); else the line
// below the birth date in the same column that holds digits, which is where
// the card prints it.
void findSerial(const SWords& phrases, const std::vector<LabelAt>& labels,
                const std::vector<size_t>& free, std::map<Field, FoundValue>& found);

// The date that phrase `first` begins: the phrase and, while fewer than its
// eight digits were read, the nearest phrase of digits right of it on its
// line (an engine may read "09.04." and "1996" as two phrases). `pieces`
// gets the phrases it is made of.
FoundValue dateFrom(const SWords& phrases, size_t first, const std::vector<size_t>& free,
                    std::vector<size_t>& pieces);

// The sex whose shape was not read whole: the phrase where the card prints
// it, in the expiry's column a row above it (the rows told by the identity
// number, row 0, and the expiry, row 4), taken by the letters that were
// read ("Kit" for "K / F") and marked.
void findSexByPlace(const SWords& phrases, const std::vector<LabelAt>& labels,
                    const std::vector<size_t>& free, std::map<Field, FoundValue>& found);

// The identity number read as two phrases side by side on one line, of
// digits alone ("98446" "768608"), whose check digits fit when joined.
std::optional<FoundValue> numberInTwoPieces(const SWords& phrases, const std::vector<size_t>& free);

// The dates found by their shape among the free phrases: the earlier
// year the birth, the later the expiry. A date alone, with neither label
// read, is the birth date when it stands in the identity number's column
// and the expiry when it stands in the column beside it, the sex's: which
// year is the earlier cannot be told from one date. Where neither the
// number nor the sex was read, its column is not known: taken for the
// birth date, marked.
void findDatesByShape(const SWords& phrases, const std::vector<size_t>& free,
                      std::map<Field, FoundValue>& found);

// Values whose label the engine did not read, found by their own shape
// among the phrases that are no label: the identity number by its check
// digits, the dates (the earlier year the birth, the later the expiry), the
// serial number, the sex ("K / F"), and the two names, surname above given
// names, between the identity number and the birth date.
void findByShape(const SWords& phrases, const std::vector<LabelAt>& labels,
                 std::map<Field, FoundValue>& found);

// ---- The fields of the front (TurkishIdFrontFields.cpp)

// Whether a birth date's year is the expiry's or later: the card is
// issued to its holder years before it expires, so one of the two dates
// is misread or taken from the other's place.
bool bornAfterExpiry(const std::map<Field, FoundValue>& found, const QString& birth);

// The fields of the front from the values placed, each put in its shape
// and marked where nothing vouches for it (TurkishIdFrontFields).
FieldReading frontFields(const FrontPlaces& places, const QString& separator);

// ---- Second looks at the fields the page pass missed (TurkishIdSecondLooks.cpp)

// What each field the front is looked at again for is printed with, and
// how many characters its value has.
struct FieldPrint {
    Field field;
    QStringView characters;
    int length;
};

// How a value stands below its label, in label heights: how far its middle
// is below the label's, and how tall it is. Taken from the values of this
// side found below their labels; the card's own proportions where none was.
struct ValueDrop {
    double drop = kFront.valueDropInLabels.value;
    double height = kFront.valueHeightInLabels.value;
};

// The rows and columns of a side, from the values found on it: the middle
// of row r at `top` + r * `pitch`, fitted to the values of two rows or more,
// and each column's left edge where a value of it (or, failing one, a
// label of it) stands.
struct FrontRows {
    double top = 0;
    double pitch = 0;
    std::optional<double> columnLeft[2];
    double valueHeight = 0; // of the engine's boxes of the values found
};

// Whether the value found for a field needs a second look: not found, or
// not of the field's shape (a sex known by its place alone included).
bool needsLook(Field field, const std::map<Field, FoundValue>& found);

// How the values of a side stand below their labels: the middle of what
// the values found below their labels show, the card's own proportions
// where none was.
ValueDrop valueDrop(const FrontPlaces& places);

// The rows and columns of a side fitted to the values found on it (none
// where fewer than two rows hold a value placed by more than its place).
std::optional<FrontRows> frontRows(const SWords& phrases, const FrontPlaces& places);

// The look at a field of which neither label nor value was read: its row
// and column as the values found around it place them. The print is about
// a third of a row high.
std::optional<FrontFieldLook> lookInRow(const FrontRows& rows, const FieldPrint& print);

// The look at a field whose label was read and whose value was not: the
// row below the label, from the label's left edge to the next label of
// its row or as far as the value reaches.
std::optional<FrontFieldLook> lookBelowLabel(const FrontPlaces& places, const FieldPrint& print,
                                             const ValueDrop& drop,
                                             const std::optional<FrontRows>& rows);

// The look at a value read where it stands but not of its shape: its own
// box, with a margin for a character the page pass lost at either end.
FrontFieldLook lookAtValue(const FoundValue& value, const FieldPrint& print);

// The page pass's read of an identity number not of its shape, neither
// its label nor its check digits read: the topmost phrase of ten digits or
// more, next to nothing else (the engine doubles or drops a digit of a
// blurred number, or breaks it with blanks: "7 16 1038453 5 38"). No other
// value of the front has as many digits.
std::optional<FoundValue> numberReadAmiss(const SWords& phrases, const FrontPlaces& places);

// ---- The back and the merging of the sides (TurkishIdSides.cpp)

// Whether a reading gives field `f` a text and no mark.
bool vouched(const FieldReading& r, Field f);

} // namespace vesikon::turkish_id::detail
