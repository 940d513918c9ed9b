#pragma once

#include "SideOutcome.h"
#include "ocr/zone/ZoneReader.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vesikon {

// Readers of the machine-readable zones: the passport (two lines of 44), the
// German identity card (two lines of 36, "IDD<<") and the Belgian identity
// card (three lines of 30, "IDB"). Each places its template on the phrases,
// re-cuts the zone lines to their class layout and cuts the fields out by
// position, the nationality included; check digits only mark
// (MarkDoubtfulZoneFields).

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

} // namespace vesikon
