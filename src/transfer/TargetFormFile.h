// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/CodePage1254.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace vesikon {

// One row of the target form definition: the key of a reading field
// ("TCNO", "ODANO") and where its value goes, "<control class> <control
// path>" ("text 3;1"); an empty target leaves the field undefined.
struct TargetFormRow {
    QString key;
    QString target;
    // A line of the file without "=" is kept as it stood (its whole text is
    // the key); such a line names no field and is never sent.
    bool separator = true;

    friend bool operator==(const TargetFormRow&, const TargetFormRow&) = default;
};

using TargetFormRows = std::vector<TargetFormRow>;

// How the definition file was written; it is written back the same way.
// A file without a byte-order mark is in the Turkish Windows code page
// (1254), as the desks' files have always been.
enum class TextEncoding { Windows1254, Utf8Bom, Utf16LeBom, Utf16BeBom };

struct TargetFormDefinition {
    TargetFormRows rows;
    TextEncoding encoding = TextEncoding::Windows1254;

    friend bool operator==(const TargetFormDefinition&, const TargetFormDefinition&) = default;
};

// The file's bytes as rows: one row per line, the key up to the first "=",
// the target after it. Lines end in CR LF (a lone LF or CR is taken too); a
// last line without an end is still a line.
TargetFormDefinition parseTargetForm(const QByteArray& bytes);
// The rows as the file's bytes: every line, the last included, ends in CR LF;
// a byte-order mark leads when the encoding has one. Characters that the code
// page lacks are written as "?".
QByteArray formatTargetForm(const TargetFormDefinition& definition);

// The largest definition file read: one line per reading field is about a
// kilobyte.
inline constexpr qint64 kMaxTargetFormFileBytes = qint64(1) << 20;

// Reads the definition file; nullopt when there is none. Throws EException
// when it exists but cannot be read, is no regular file (a pipe is refused,
// not waited for) or is larger than kMaxTargetFormFileBytes.
std::optional<TargetFormDefinition> readTargetFormFile(const QString& path);
// Replaces the definition file as a whole (a temporary file renamed over
// it). Throws EException when it cannot be written.
void writeTargetFormFile(const QString& path, const TargetFormDefinition& definition);

// Appends a row with an empty target for every reading field, in catalogue
// order, whose key is not yet in the list (keys compared without regard to
// case). Rows are never removed, so keys that name no field stay.
void appendMissingFieldRows(TargetFormRows& rows);

// The list the definition window starts from: the file's rows when there is
// a file, else a single empty row (written as a line holding "=" alone),
// followed by the rows of the missing fields.
TargetFormDefinition initialDefinition(std::optional<TargetFormDefinition> file);

// The first row named `key` (without regard to case), or nullptr.
const TargetFormRow* findRow(const TargetFormRows& rows, QStringView key);

// A target is the control's class, a blank and its path. Classes are written
// without blanks (a role name such as "combo box" becomes "combo_box") so
// that the path always starts after the first blank.
QString makeTarget(const QString& controlClass, const QString& path);
// The path of a target: everything after its first blank; empty when the
// target has no blank.
QString targetPath(const QString& target);

} // namespace vesikon
