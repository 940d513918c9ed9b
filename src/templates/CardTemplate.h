// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace vesikon {

// A card template: under a form name, a list with one row per reading field
// and a free text per row, with a sample image of the front and of the back
// of a card. Stored in the configuration folder as three files named by the
// form name and a fixed ending.

inline constexpr QStringView kTemplateListEnding = u".tnm";
inline constexpr QStringView kTemplateFrontEnding = u"_ON.jpg";
inline constexpr QStringView kTemplateBackEnding = u"_ARKA.jpg";
inline constexpr QStringView kFormNameMissing = u"Önce Form Adını Giriniz !";

struct TemplateRow {
    QString key;
    QString value;
    friend bool operator==(const TemplateRow&, const TemplateRow&) = default;
};
using TemplateRows = QList<TemplateRow>;

// The list as the window starts: one empty row, then a row with an empty
// value for every reading field, keyed by fieldKey(), in catalogue order.
TemplateRows initialTemplateRows();
// Appends a row with an empty value for every field key `rows` lacks.
void appendMissingFieldRows(TemplateRows& rows);

// The list file: one "key=value" line per row, each ending in CR LF, in the
// Windows-1254 code page (the desks' files move between both programs). A
// key is the text up to the first '='; a line without one is a key alone.
QByteArray encodeTemplateList(const TemplateRows& rows);
TemplateRows decodeTemplateList(const QByteArray& bytes);

// The chosen list file's path up to its first ".tnm", compared with regard
// to case; empty when the path holds none ("KART.TNM" has no base, so its
// images are looked for under the bare endings).
QString templateBase(const QString& chosenPath);

// Why `formName` cannot name the template's files; empty when it can. An
// empty name gives kFormNameMissing.
QString formNameProblem(const QString& formName);

// Writes the three files of `formName` into `configFolder` (created when
// missing): the list, and each image as JPEG at the default quality; an
// empty image writes no file and takes away an older one of that name.
// Every file is complete before any of them takes its place, so a failure
// leaves the template as it was. Throws EException with the reason (a bad
// form name, a folder that cannot be written).
void saveCardTemplate(const QString& configFolder, const QString& formName,
                      const TemplateRows& rows, const QImage& front, const QImage& back);

// Reads a list file. Throws EException for a missing, unreadable or
// oversized file.
TemplateRows loadTemplateList(const QString& path);

// The images beside a list: `base` + "_ON.jpg" and `base` + "_ARKA.jpg".
// One that cannot be read stays a null image and its reason is listed.
struct TemplateImages {
    QImage front;
    QImage back;
    QStringList problems; // Turkish, one per image not read
};
TemplateImages loadTemplateImages(const QString& base);

} // namespace vesikon
