// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QXmlStreamAttributes>
#include <vector>

namespace vesikon {

// The registration card as a report: pages of bands of objects, every
// length in millimetres and every font size in pixels of a 96 dpi screen
// (the card's designer sizes). A page's bands sit below its top margin, an
// object's place is relative to its band's left and top.
//
// A text may name a value of the card's data set "frDB" with a placeholder
// [frDB."COLUMN"]: printing puts the guest's value of that column in its
// place, or nothing when the guest has none.

enum class ObjectKind { Text, Line, Image };

// Which edges of a text's box are drawn.
enum FrameLine : unsigned { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8 };

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    // Text and image: the box. Line: from the top-left to the bottom-right
    // corner of the box (a zero width or height gives an upright or level
    // line).
    QRectF box;
    QString text;
    QString fontFamily = QStringLiteral("Arial");
    int fontPixels = 13;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    unsigned frame = 0;
    double lineWidth = 0.26; // mm: one pixel of the designer
    QString imageFile;       // relative to the program folder (CardPictures.h)
    // Attributes this version does not know, kept as read so that saving a
    // card written by a later version does not lose them.
    QXmlStreamAttributes unknown;

    friend bool operator==(const ReportObject&, const ReportObject&) = default;
};

struct ReportBand {
    QString name;
    double top = 0;
    double height = 0;
    std::vector<ReportObject> objects;
    QXmlStreamAttributes unknown;

    friend bool operator==(const ReportBand&, const ReportBand&) = default;
};

struct ReportPage {
    // The paper as it is held: width and height of a portrait sheet and the
    // orientation it is printed in.
    double width = 210;
    double height = 297;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    std::vector<ReportBand> bands;
    QXmlStreamAttributes unknown;

    friend bool operator==(const ReportPage&, const ReportPage&) = default;
};

struct Report {
    // The version of the file format this report was read from or is
    // written as.
    int version = 1;
    QString script;
    std::vector<ReportPage> pages;
    QXmlStreamAttributes unknown;

    friend bool operator==(const Report&, const Report&) = default;
};

// The version this program writes; files of this or an earlier version are
// read in full.
inline constexpr int kReportFormatVersion = 1;

// The card's values by column name (upper case): what [frDB."COLUMN"] prints.
using CardValues = QHash<QString, QString>;

// The text of `object` with its placeholders replaced by `values`.
QString filledText(const QString& text, const CardValues& values);

// The columns a report's texts name, in the order they first appear.
QStringList placeholderColumns(const Report& report);

// The card written when the report file is missing: A4 portrait, 10 mm
// margins, the heading "Registration Card" and six captioned rows bound to
// the register and profile columns.
Report builtInCard();

// The six columns of the built-in card, in their order.
QStringList builtInCardColumns();

} // namespace vesikon
