// SPDX-License-Identifier: Apache-2.0
#include "Report.h"

#include <QRegularExpression>
#include <array>

namespace vesikon {
namespace {

const QRegularExpression& placeholderPattern()
{
    // [frDB."SOYADI"]: the data set's name, a dot and the column in quotes.
    static const QRegularExpression pattern(QStringLiteral(R"re(\[frDB\."([^"\]]*)"\])re"));
    return pattern;
}

struct CardRow {
    QStringView column;
    double valueWidth;
};

const std::array<CardRow, 6> cardRows{{
    {u"KIMLIKTURU", 32},
    {u"SERINO", 32},
    {u"SOYADI", 53},
    {u"ADI", 53},
    {u"DOGUMYERI", 53},
    {u"DOGUMTARIHI", 38},
}};

ReportObject text(const QString& name, const QRectF& box, const QString& content, int pixels,
                  bool bold)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = name;
    o.box = box;
    o.text = content;
    o.fontPixels = pixels;
    o.bold = bold;
    return o;
}

} // namespace

QString filledText(const QString& text, const CardValues& values)
{
    if (!text.contains(u"[frDB."))
        return text;
    QString out;
    qsizetype from = 0;
    auto it = placeholderPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += values.value(m.captured(1).toUpper());
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

QStringList placeholderColumns(const Report& report)
{
    QStringList columns;
    for (const ReportPage& page : report.pages)
        for (const ReportBand& band : page.bands)
            for (const ReportObject& object : band.objects) {
                auto it = placeholderPattern().globalMatch(object.text);
                while (it.hasNext()) {
                    const QString column = it.next().captured(1).toUpper();
                    if (!columns.contains(column))
                        columns << column;
                }
            }
    return columns;
}

QStringList builtInCardColumns()
{
    QStringList columns;
    for (const CardRow& row : cardRows)
        columns << row.column.toString();
    return columns;
}

Report builtInCard()
{
    ReportBand title;
    title.name = QStringLiteral("ReportTitle1");
    title.top = 0;
    title.height = 64;

    ReportObject heading = text(QStringLiteral("Memo1"), QRectF(0, 5, 190, 8),
                                QStringLiteral("Registration Card"), 24, false);
    heading.alignment = Qt::AlignHCenter | Qt::AlignTop;
    heading.frame = FrameBottom;
    title.objects.push_back(heading);

    int memo = 2;
    double top = 16;
    for (const CardRow& row : cardRows) {
        const QString column = row.column.toString();
        title.objects.push_back(text(QStringLiteral("Memo%1").arg(memo++), QRectF(1, top, 30, 5),
                                     column, 13, true));
        title.objects.push_back(text(QStringLiteral("Memo%1").arg(memo++),
                                     QRectF(38, top, row.valueWidth, 5),
                                     QStringLiteral("[frDB.\"%1\"]").arg(column), 15, false));
        top += 8;
    }

    ReportPage page; // A4 portrait, 10 mm margins
    page.bands.push_back(std::move(title));
    Report report;
    report.pages.push_back(std::move(page));
    return report;
}

} // namespace vesikon
