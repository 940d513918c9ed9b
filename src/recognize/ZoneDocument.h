// SPDX-License-Identifier: Apache-2.0
#pragma once

// Documents read from their machine-readable zone, whatever state issued
// them, in one module driven by two tables (ZoneLayouts.h): where each
// format keeps its fields, and what each document takes of them with its
// state's quirks.
//
// The passport (two lines of 44), the German identity card of the older
// kind (two lines of 36, "IDD<<") and the Belgian identity card (three lines
// of 30, "IDB") are read through their template of the page: it places the
// zone lines, which are re-cut to their class layout before the fields are
// cut out by position; check digits only mark (MarkDoubtfulZoneFields).
//
// The other documents are read from their zone alone: identity and
// residence cards (three lines of 30 or two of 36), the Turkish identity
// card's back ("I<TUR"), the German identity card of three lines, and visas
// (two lines of 44 or of 36). The zone lines come from the glyph reader or
// from the phrases; the fields are cut by the layout of the format, the
// document number's continuation in the optional data included, and every
// field a check digit or a doubtful cell puts in question is marked.

#include "FieldReading.h"
#include "SideOutcome.h"
#include "ocr/Words.h"
#include "ocr/zone/ZoneReader.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vesikon {

// ---- The fields' texts

// The text without any space (code 32); other white space stays.
QString RemoveSpaces(QStringView s);

struct MrzNames {
    QString surname;
    QString givenNames;
};

// Splits the name part of a zone line at its first "<<": a "<" stands for a
// space; the given names lose their leading and trailing spaces, the surname
// keeps its own.
MrzNames SplitMrzNames(QStringView s);

// YYMMDD as DD<sep>MM<sep>CCYY: century 20 up to year 20, else 19; a year
// that is not a number counts as 19 (and so gives 20).
QString MrzBirthDate(QStringView s, const QString& separator);
// YYMMDD as DD<sep>MM<sep>20YY.
QString MrzExpiryDate(QStringView s, const QString& separator);

// The nationality a German card's zone gives, without fillers; Germany's
// own "D<<" is written "DEU", as the German cards have always been read.
QString GermanNationality(QStringView code);

// ---- Read through a template of the page

// Cut the fields out of the zone lines into the reading; dates are joined
// with `dateSeparator` ("Tarih Ayiraci"). Each returns the lines as aligned,
// the text the fields were cut from.
QStringList PassYerlestir(Reading& reading, QStringView line1, QStringView line2,
                          const QString& dateSeparator = QStringLiteral("."));
QStringList AlmanKimligiYerlestir(Reading& reading, QStringView line1, QStringView line2,
                                  const QString& dateSeparator = QStringLiteral("."));
QStringList BelcikaKimligiYerlestir(Reading& reading, QStringView line1, QStringView line2,
                                    QStringView line3,
                                    const QString& dateSeparator = QStringLiteral("."));

// Marks the document number, birth date and expiry date when a check digit
// of the aligned zone lines puts them in doubt (the text stays as read); the
// other marks of these fields follow their own shape checks. Every field
// cut from a cell that holds no zone character ("_" of the aligner where a
// line came short) is marked. With `zone`,
// the glyph reader's reading of the same lines, every field cut from a cell
// it doubts is marked as well (names, nationality, sex, personal number);
// and a nationality that names no state is marked. A change of a
// marked field lifts the mark (FieldChecks).
void MarkDoubtfulZoneFields(Reading& reading, const QStringList& alignedLines,
                            const ZoneReading* zone = nullptr);

SideOutcome ReadPassport(const SideInput& side);
SideOutcome ReadGermanCard(const SideInput& side);
SideOutcome ReadBelgianCard(const SideInput& side);

// ---- Read from the zone alone

// Whether `lines` are a zone the readers can take: the line count and
// lengths of a format, zone characters and capital letters only (a letter
// beyond the zone's alphabet, a printed "Ñ", is taken as it stands and marks
// its field), a document code of ICAO 9303 (A, C, I, P or V: a line cut out
// of step begins with another character), and at least one field (document number, birth or expiry
// date) whose check digit fits, so that text that merely has the shape is not taken for a zone.
bool isRecognisedZone(const QStringList& lines);

// Whether a zone read by glyph matching settles its side with nothing left
// for the clerk to look at: recognised, every check digit fitting, zone
// characters only and no cell in doubt. Such a zone gives the kind and every
// field of its document whatever else the page holds.
bool isFlawlessZone(const ZoneReading& zone);

// The first two or three phrases in a row that, without their spaces, make
// a recognised zone; empty when there are none.
QStringList zoneLinesAmong(const SWords& phrases);

// The fields of a zone document (the lines must have a format's count and
// lengths; others give nothing):
// EDIT_PASS_LINE1..3 the lines; EDIT_SOYADI and EDIT_ADI the name part
// split at its first "<<"; EDIT_PASS_NO the document number without
// fillers, with its continuation when it is longer than nine characters;
// EDIT_PASS_UYRUK the nationality without fillers; EDIT_DOGUMTARIHI and
// EDIT_PASS_EXPIRE as the passport reader writes them; EDIT_PASS_CINSIYET
// "M" or "F", empty for "<" and "X"; EDIT_PASS_IDNO the optional data
// without fillers.
//
// Marked: the number and dates when their check digit fails (all fields a
// failing composite digit covers, the optional data among them, when no
// field digit fails); a field with a character that is no zone character,
// or with a cell the glyph reader doubts (`zone`, when its lines are these);
// a sex that is none of M, F, X, "<"; a nationality that names no state.
//
// The French card's zone (isFrenchIdZone) gives its own fields: the surname
// of line 1, the given names of line 2 (their fillers as spaces), the card
// number of twelve, the birth date, the sex and the nationality "FRA"; it
// carries no expiry. Marked as above, by its own check digits.
FieldReading ZoneDocumentFields(const QStringList& lines, const QString& separator,
                                const ZoneReading* zone = nullptr);

// Lines that have a zone's shape (two of 44 or of 36, three of 30) but do
// not read as one (isRecognisedZone): a zone partly covered by a stamp, a
// glare or a mark, or one of a layout that is not ICAO's. A page with such
// lines is a zone document all the same, never a card without a zone. Lines
// a character or two short or long are brought to the format's length with
// "_" (which no field takes unmarked).
//
// Read from such lines: a passport's or a visa's two lines of 44 (and the
// French card's) give their fields, every field that its own check digit
// does not vouch for marked; a card's lines of 36 or 30 of no layout known
// give only the lines, marked, and EDIT_BELGETIPI "KİMLİK KARTI": their
// fields are not guessed.
FieldReading UnreadZoneFields(const QStringList& lines, const QString& separator,
                              const ZoneReading* zone = nullptr);
SideOutcome ReadUnreadZone(const SideInput& side);

// The zone lines of a side: those the kind was decided by, else the glyph
// reader's when they make a zone, else those among the phrases.
QStringList zoneLinesOf(const SideInput& side);

// Which zone document a side is, for its kind text.
enum class ZoneDocumentType {
    IdCard,       // "KİMLİK KARTI": an identity or residence card of any state
    GermanIdCard, // "Alman Kimliği": the German card of three lines
    Visa,         // "VİZE"
    FrenchIdCard, // "Fransız Kimliği": the French card of 1988-2021 ("IDFRA", 2 x 36)
};

// Reads a zone document side: the front-side preparation, the zone's fields
// (ZoneDocumentFields) with the kind text in EDIT_BELGETIPI, and the front
// placement. A German card's nationality "D" is written "DEU", as the old
// German card's has always been.
SideOutcome ReadZoneDocument(const SideInput& side, ZoneDocumentType type);

} // namespace vesikon
