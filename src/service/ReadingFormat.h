// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Fields.h"
#include "app/Reading.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

namespace vesikon {

struct SideResult;

// The reading format, version 1: the reading as other programs receive it
// (the local service's answers and events, the headless reader's JSON).
// docs/reading-format.md describes it, docs/reading-format.schema.json checks
// it. The object is built from plain values; nothing here reads a setting,
// a view or the register.
inline constexpr int kReadingFormatVersion = 1;

// Where a field's value came from.
enum class FieldSource {
    None,    // not known (the field is empty, or nobody said): "unknown"
    Zone,    // the machine-readable zone
    Page,    // the printed page, read by the OCR
    Chip,    // the document's chip
    Clerk,   // typed or corrected by the clerk
    Program, // put there by the program itself (the stay dates)
};

QStringView sourceName(FieldSource source);

// One correction a reader made, as the read's listing gives it
// ("Soyadı: ERDOGAN → ERDOĞAN (ad listesi)"). `field` is set when the line
// names a reading field by its label.
struct ReadingCorrection {
    QString text;
    std::optional<Field> field;
    QString from;
    QString to;
    QString reason;
};

// Splits a correction line of the read's listing into its parts; a line of
// another shape keeps only its text.
ReadingCorrection parseCorrection(const QString& line);

// The side or sides of the document the reading holds.
enum class ReadingSide { Unknown, Front, Back, Both };

QStringView sideName(ReadingSide side);

// Everything the format says about one reading, as plain values.
struct ReadingRecord {
    ReadingValues values;                    // the texts of the 37 fields
    std::array<bool, kFieldCount> inDoubt{}; // marked light red, or found in doubt by the reader
    std::array<FieldSource, kFieldCount> sources{};
    ReadingSide side = ReadingSide::Unknown; // the side just read, or Both for a joined reading
    std::vector<ReadingCorrection> corrections;
    std::optional<qint64> entryId;    // KIMLIKID once stored; else taken from EDIT_KIMLIKID
    std::optional<int> transferCount; // the entry's AKTARILDI, when known
    QString programVersion;
    // The archive pictures; empty: take EDIT_ONYUZ / EDIT_ARKAYUZ.
    QString frontPicture;
    QString backPicture;

    QString text(Field field) const { return values[size_t(field)]; }
    void setText(Field field, const QString& text) { values[size_t(field)] = text; }
};

// A record of the reading's texts and marks.
ReadingRecord recordOf(const Reading& reading);

// The sources a read gives its fields when nobody knows better: with
// `fromZone` (the kind was decided by a machine-readable zone) the zone's
// fields come from the zone, everything else from the page; the stay dates
// from the program; room, telephone, e-mail and address from the clerk.
// Empty fields get None.
void assignReadSources(ReadingRecord& record, bool fromZone);

// The corrections the readers listed in a read's listing (after its
// "Düzeltmeler:" heading).
std::vector<ReadingCorrection> correctionsOfListing(const QString& listing);

// The record of a read that has just ended: the reading's texts and marks,
// the fields the read found in doubt, the side read, the sources and the
// corrections.
ReadingRecord recordOfRead(const Reading& reading, const SideResult& side,
                           const QString& programVersion);

// Stable English key of a field in the format; empty for the fields that are
// no guest data of their own (EDIT_BELGETIPI, EDIT_KIMLIKID, the zone lines,
// the picture paths, EDIT_NULL: they appear elsewhere in the object).
QStringView formatKey(Field field);
// Whether the field's value is a date, given as ISO 8601 in the format.
bool isDateField(Field field);
// Every field with a key, in catalogue order.
const std::vector<Field>& formatFields();

// The document's kind as a stable key ("passport", "turkish_id_card", ...)
// for EDIT_BELGETIPI's text; "unknown" for a text the program does not put.
QStringView kindKey(const QString& documentType);

// A date as the reading fields hold it (day, month, year with the date
// separator between, or the eight digits alone) in ISO 8601 ("1982-06-14");
// nullopt when it is no whole valid date.
std::optional<QString> isoDate(const QString& text);

// The reading format object of `record`.
QJsonObject readingToJson(const ReadingRecord& record);

// The older shape: the non-empty fields under their EDIT_ names and the
// marked fields, as vesikon-read --json has given them from the start.
QJsonObject legacyFields(const ReadingRecord& record);
QJsonArray legacyMarked(const ReadingRecord& record);

} // namespace vesikon
