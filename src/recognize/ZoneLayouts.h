// SPDX-License-Identifier: Apache-2.0
#pragma once

// The tables the zone documents are read by (ZoneDocument.h): where each
// format of machine-readable zone keeps its fields, and what each document
// read from a zone takes of them, with the quirks of the states that issue
// it. Cells count from 0.

#include "SideOutcome.h"
#include "ZoneDocument.h"
#include "app/Reading.h"
#include "ocr/zone/ZoneCheck.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <utility>
#include <vector>

namespace vesikon::zone_detail {

// Where a format keeps its fields (ICAO 9303: TD1 three lines of 30, TD2
// two of 36, TD3 two of 44). The names run to the end of their line, the
// surname to the first "<<"; the optional data ends before its check digit
// (TD3) or the composite one (TD1's second line, TD2).
struct FormatLayout {
    ZoneFormat format;
    ZoneSpan names;
    ZoneSpan number; // the nine cells before its check digit
    ZoneSpan nationality;
    ZoneSpan birth;
    ZoneSpan sex;
    ZoneSpan expiry;
    std::array<ZoneSpan, 2> optional; // a span of length 0 is none
};

inline constexpr FormatLayout kFormatLayouts[] = {
    {ZoneFormat::TD1,
     {2, 0, 30},
     {0, 5, 9},
     {1, 15, 3},
     {1, 0, 6},
     {1, 7, 1},
     {1, 8, 6},
     {{{0, 15, 15}, {1, 18, 11}}}},
    {ZoneFormat::TD2,
     {0, 5, 31},
     {1, 0, 9},
     {1, 10, 3},
     {1, 13, 6},
     {1, 20, 1},
     {1, 21, 6},
     {{{1, 28, 7}, {0, 0, 0}}}},
    {ZoneFormat::TD3,
     {0, 5, 39},
     {1, 0, 9},
     {1, 10, 3},
     {1, 13, 6},
     {1, 20, 1},
     {1, 21, 6},
     {{{1, 28, 14}, {0, 0, 0}}}},
};

// Where the French card of 1988-2021 keeps its fields (isFrenchIdZone): its
// own layout of two lines of 36, no expiry, the names on both lines.
struct FrenchIdLayout {
    ZoneSpan surname{0, 5, 25};
    ZoneSpan office{0, 30, 6}; // department and office of issue
    ZoneSpan number{1, 0, 12};
    ZoneSpan givenNames{1, 13, 14};
    ZoneSpan birth{1, 27, 6};
    ZoneSpan sex{1, 34, 1};
    ZoneSpan issuer{0, 2, 3}; // "FRA": its holders are French
};
inline constexpr FrenchIdLayout kFrenchIdLayout{};

// The layout of `format`; nullptr for ZoneFormat::Unknown.
const FormatLayout* formatLayout(ZoneFormat format);

// The cells of one field in a format's layout: its span, none for a field
// the zone does not carry.
ZoneSpan fieldSpan(const FormatLayout& layout, Field field);

// The surname's cells run to the first "<<" of the name part, the given
// names' from there (none where there is no "<<").
std::pair<ZoneSpan, ZoneSpan> nameSpans(const QStringList& lines, const ZoneSpan& names);

// The text of the cells of a span, and of spans one after another.
QString cut(const QStringList& lines, const ZoneSpan& s);
QString cut(const QStringList& lines, const std::vector<ZoneSpan>& spans);

// Whether a cell of `spans` holds a character that is no zone character, or
// one the glyph reader doubts (`zone`, when its lines are `lines`).
bool cellsInDoubt(const QStringList& lines, const std::vector<ZoneSpan>& spans,
                  const ZoneReading* zone);

// Whether letters follow three fillers in a row in a name part: names end
// where their fillers begin (two part the surname from the given names,
// one the parts of a name), so such letters are fillers read as letters or
// a mark, and the given names cut from there are in doubt.
bool namesResumeAfterFillers(QStringView names);

// How a document takes the sex cell.
enum class SexRule {
    FillerIsNone, // "<" gives an empty field, any other character stands
    MOrFOnly,     // only "M" or "F" is written; the field keeps what it held otherwise
    MOrFElseNone, // "M" or "F", else an empty field
};

// How a document takes the nationality cells.
enum class NationalityRule {
    AsWritten,    // without its fillers
    GermanyAsDEU, // Germany's own "D<<" is "DEU", as German cards have always been read
};

// One document read from a zone: the kind text it is recorded with, and
// what it takes of the zone. The documents read through a template of the
// page (passport, German and Belgian cards of the older kind) come with
// their format and the class layout their lines are re-cut to,
// and cut the fields they read, in that order, from the nine cells of the
// document number; the documents read from the zone alone take every field
// of their format, a long number with its continuation.
struct ZoneDocumentSpec {
    QStringView kind;
    NationalityRule nationality = NationalityRule::AsWritten;
    SexRule sex = SexRule::MOrFElseNone;
    // Read through a template:
    ZoneFormat format = ZoneFormat::Unknown;
    std::array<QStringView, 3> lineClasses{};
    std::vector<Field> fields{};
    // Of those, the ones taken only into a field that is empty, and only
    // with a value: a reading the clerk kept (the front side not cleared)
    // holds its own.
    std::vector<Field> intoEmptyOnly{};
};

// The documents read through a template of the page.
const ZoneDocumentSpec& passportDocument();
const ZoneDocumentSpec& germanCardDocument();
const ZoneDocumentSpec& belgianCardDocument();
// The one of these whose zone has `format` (the passport's TD3, the German
// card's two lines of 36, the Belgian card's TD1); nullptr for none.
const ZoneDocumentSpec* templateDocumentOf(ZoneFormat format);
// The documents read from their zone alone.
const ZoneDocumentSpec& zoneDocument(ZoneDocumentType type);

// The nationality a document gives for the nationality cells as read.
QString nationalityText(const ZoneDocumentSpec& document, const QString& cells);

// The lines re-cut to the document's class layout, their spaces dropped.
QStringList alignedLines(const ZoneDocumentSpec& document, const QStringList& lines);

// Cuts the document's fields out of its aligned lines into the reading, in
// the document's order; dates joined with `separator`.
void cutTemplateFields(Reading& reading, const ZoneDocumentSpec& document,
                       const QStringList& aligned, const QString& separator);

// The fields of a template document cut from a cell that holds no zone
// character (the aligner's "_" where a line came short, a misread mark),
// or from a cell the glyph reader doubts when its lines are the ones the
// fields were cut from.
std::vector<Field> templateFieldsInDoubt(const QStringList& lines, const ZoneReading* zone);

} // namespace vesikon::zone_detail
