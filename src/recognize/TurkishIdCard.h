// SPDX-License-Identifier: Apache-2.0
#pragma once

// The Turkish identity card issued since 2017 ("T.C. KİMLİK KARTI"): its
// front carries no zone and is known by its printed labels, each in Turkish
// and English ("Soyadı / Surname"), with the value printed below the label;
// its back carries a zone of three lines of 30 ("I<TUR") with the identity
// number in the optional data. Either side starts a new reading, unless the
// reading holds the other side of the same card alone: then the two make
// one reading, as the old card's sides do.

#include "FieldReading.h"
#include "SideOutcome.h"
#include "ocr/Words.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace vesikon {

// How many of the front's labels `text` holds (by the Turkish or the
// English words of each, as an OCR engine reads them: a letter or two may
// be wrong in a longer word).
int turkishIdFrontLabels(QStringView text);

// Whether a side is the front: three of its labels in the listing, its
// title ("KİMLİK KARTI" / "IDENTITY CARD") and an identity number whose
// check digits fit among the phrases, or two of the Turkish title, the
// nationality as printed ("T.C./TUR") and one label or the sex as printed
// ("K / F").
bool isTurkishIdFront(const SWords& phrases, QStringView listing);

// The fields of the front, from the phrases below its labels (where a
// label was not read, the value is known by its shape: the identity number
// by its check digits, the earlier and the later date, the serial number,
// "K / F", the two lines of names between the number and the birth date):
// EDIT_TCNO (digits), EDIT_SOYADI, EDIT_ADI, EDIT_DOGUMTARIHI and
// EDIT_PASS_EXPIRE (dd<sep>mm<sep>yyyy), EDIT_PASS_CINSIYET ("K / F" gives
// "F", "E / M" "M"), EDIT_PASS_NO (the serial number "A00A00000", digits and
// letters that OCR confuses put right by position, marked where a digit
// read in a letter's place stands for more than one letter: 1 for I or L;
// found below the birth date when neither its label nor its shape was
// read), EDIT_PASS_UYRUK "TUR", EDIT_BELGETIPI "T.C. KİMLİK KARTI". A
// label not found leaves its field out; a value that does not fit its
// shape is marked, and so are the dates of a side where not one label was
// read (a soft read, whose digits nothing vouches for). Names whose Turkish letters the OCR lost
// are put right by the name list (RestoreName), each change noted.
FieldReading TurkishIdFrontFields(const SWords& phrases, const QString& separator);

// How many of the front's own fields (identity number, surname, given
// names, birth date, sex, serial number, expiry) TurkishIdFrontFields reads
// from `phrases` with a value and no mark.
int TurkishIdFrontFieldsRead(const SWords& phrases);
inline constexpr int kTurkishIdFrontFieldCount = 7;

// A second look at one field of the front: the strip of the page where its
// value is printed (in the phrases' units), to be read alone as one line of
// the characters the field is printed with, and the box a value read there
// stands in among the phrases.
struct FrontFieldLook {
    Field field = Field::EDIT_NULL;
    SWord strip;
    SWord value;
    QString characters;
    // Only the strip's main line of print is read (a strip cut tall enough
    // to take in a label above or below the value).
    bool mainLineOnly = false;
    // The strip is where the field's row should stand, neither its label
    // nor its value read by the page pass.
    bool inRow = false;
};

// The fields of the front a second look may read: the identity number, the
// dates, the sex and the serial number where TurkishIdFrontFields found no
// value of their shape (a sex known by its place alone included). Each is
// looked at where its value was read, or where the card prints it below
// its label (the drop from label to value taken from the values of the
// side read below theirs), the identity number with neither where a phrase
// of ten digits or more stands (a blurred number read with a digit doubled);
// a field with none of these is looked at in its row, or not at all.
std::vector<FrontFieldLook> TurkishIdFrontFieldsToLookAt(const SWords& phrases);

// Puts `text`, read by `look`, among the phrases in place of what the page
// pass read there, when it has the field's shape, the front's reader then
// gives the field that value, and every other field it vouched for stays as
// it was; false (and `phrases` unchanged) otherwise. The reader's marks stand
// as for any value read.
bool TakeFrontFieldLook(SWords& phrases, const FrontFieldLook& look, const QString& text);

// A look at the letters of the front's serial number ("A00A00000"), each
// read alone as a letter: the strip where the serial was read, the box it
// stands in among the phrases, and its letter places.
struct SerialLettersLook {
    SWord strip;
    SWord value;
    std::vector<int> places;
    QString read; // what the page pass read, blanks dropped
};
inline constexpr int kSerialLength = 9;
inline constexpr QStringView kSerialLetters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The look at the serial's letters where TurkishIdFrontFields read a serial
// of its shape; nullopt where it read none.
std::optional<SerialLettersLook> TurkishIdSerialLettersToLookAt(const SWords& phrases);

// What the letters read alone (`letters`, one per place of `look`; an empty
// one where none was read) make of the serial. Where the page pass read a
// digit of a letter's shape in a letter place (a 1 for an I or an L), or an
// H for an M and back, the letter read alone is taken; a letter that
// disagrees with the page pass otherwise leaves the page pass's standing, in
// doubt. The serial stays in doubt where the page pass's was (a look-alike
// chosen between) or a letter disagreed. `phrases` gets the serial as made
// (TakeFrontFieldLook); `changed` when they did.
struct SerialLettersTaken {
    bool changed = false;
    bool inDoubt = false;
};
SerialLettersTaken TakeSerialLetters(SWords& phrases, const SerialLettersLook& look,
                                     const QStringList& letters);

// The fields of the back: those of its zone (ZoneDocumentFields), the
// identity number of the optional data in EDIT_TCNO, and EDIT_BELGETIPI
// "T.C. KİMLİK KARTI".
FieldReading TurkishIdBackFields(const QStringList& lines, const QString& separator,
                                 const ZoneReading* zone = nullptr);

// One reading of both sides. The zone is checked by its digits: the
// identity number, document number, dates and sex are the back's when it
// vouches for them (a valid identity number, a fitting check digit), else
// the front's. The names are the front's, with their Turkish letters, and
// stand unmarked when they spell the zone's names; otherwise the front's
// marked, or the zone's when the front has none (with the Turkish letters
// the zone leaves out put back by the name list). The notes of both sides
// and of the merge are kept. A birth date the zone vouches for whose day,
// month and year's last two digits agree with the front's, marked or not,
// takes the front's century (the zone's century is a guess). The rest is
// the back's.
FieldReading MergeTurkishIdSides(const FieldReading& front, const FieldReading& back);

SideOutcome ReadTurkishIdFront(const SideInput& side);
SideOutcome ReadTurkishIdBack(const SideInput& side);

} // namespace vesikon
