// SPDX-License-Identifier: Apache-2.0
#include "report/ReportPainter.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

const CardValues sampleGuest{
    {u"KIMLIKTURU"_s, u"PASAPORT"_s}, {u"SERINO"_s, u"U12345678"_s},
    {u"SOYADI"_s, u"ÖZTÜRK"_s},       {u"ADI"_s, u"MEHMET ŞÜKRÜ"_s},
    {u"DOGUMYERI"_s, u"İSTANBUL"_s},  {u"DOGUMTARIHI"_s, u"01.02.1980"_s},
};

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString()
                      << " (poppler-utils comes with scripts/install-deps)";
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The extent of dark dots inside `area` (dots), empty when there are none.
QRect ink(const QImage& image, const QRect& area)
{
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

TEST(ReportPaint, BuiltInCardLayout)
{
    const Report card = builtInCard();
    ASSERT_EQ(card.pages.size(), 1u);
    const ReportPage& page = card.pages[0];
    EXPECT_EQ(pageLayout(page).pageSize().id(), QPageSize::A4);
    EXPECT_EQ(page.orientation, QPageLayout::Portrait);
    EXPECT_EQ(QMarginsF(page.marginLeft, page.marginTop, page.marginRight, page.marginBottom),
              QMarginsF(10, 10, 10, 10));
    ASSERT_EQ(page.bands.size(), 1u);
    const auto& objects = page.bands[0].objects;
    ASSERT_EQ(objects.size(), 13u);
    const ReportObject& heading = objects[0];
    EXPECT_EQ(heading.text, u"Registration Card"_s);
    EXPECT_EQ(heading.box, QRectF(0, 5, 190, 8));
    EXPECT_EQ(heading.fontFamily, u"Arial"_s);
    EXPECT_EQ(heading.fontPixels, 24);
    EXPECT_EQ(heading.alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(heading.frame, unsigned(FrameBottom));

    const QStringList columns = builtInCardColumns();
    const double widths[] = {32, 32, 53, 53, 53, 38};
    for (int row = 0; row < 6; ++row) {
        const ReportObject& caption = objects[size_t(1 + 2 * row)];
        const ReportObject& value = objects[size_t(2 + 2 * row)];
        const double top = 16 + 8 * row;
        EXPECT_EQ(caption.text, columns[row]);
        EXPECT_EQ(caption.box, QRectF(1, top, 30, 5)) << row;
        EXPECT_TRUE(caption.bold);
        EXPECT_EQ(caption.fontPixels, 13);
        EXPECT_EQ(value.text, u"[frDB.\"%1\"]"_s.arg(columns[row]));
        EXPECT_EQ(value.box, QRectF(38, top, widths[row], 5)) << row;
        EXPECT_FALSE(value.bold);
        EXPECT_EQ(value.fontPixels, 15);
    }
    EXPECT_EQ(placeholderColumns(card), columns);
}

TEST(ReportPaint, PlaceholdersTakeTheGuestsValues)
{
    EXPECT_EQ(filledText(u"[frDB.\"SOYADI\"], [frDB.\"adi\"] ([frDB.\"YOK\"])"_s, sampleGuest),
              u"ÖZTÜRK, MEHMET ŞÜKRÜ ()"_s);
    EXPECT_EQ(filledText(u"[frDB.SOYADI] [x]"_s, sampleGuest), u"[frDB.SOYADI] [x]"_s);
}

// 10 dots a millimetre: the heading's line and every row where the card
// puts them, within half a millimetre.
TEST(ReportPaint, PageDrawnWhereTheCardSays)
{
    const QImage page = pageImage(builtInCard().pages[0], sampleGuest, 254);
    ASSERT_EQ(page.size(), QSize(2100, 2970));
    const auto mm = [](double v) { return int(std::lround(v * 10)); };

    // The heading's bottom edge: a line over 190 mm at 10 + 5 + 8 mm.
    const QRect underline = ink(page, QRect(mm(10), mm(22), mm(190), mm(2)));
    EXPECT_NEAR(underline.left(), mm(10), 5);
    EXPECT_NEAR(underline.right(), mm(200), 5);
    EXPECT_NEAR(underline.center().y(), mm(23), 5);
    // The heading itself, centred on the page.
    const QRect heading = ink(page, QRect(mm(10), mm(15), mm(190), mm(7.5)));
    ASSERT_FALSE(heading.isNull());
    EXPECT_NEAR(heading.center().x(), mm(105), 10);

    for (int row = 0; row < 6; ++row) {
        const double top = 10 + 16 + 8 * row;
        const QRect caption = ink(page, QRect(mm(10), mm(top - 1.5), mm(37), mm(7)));
        const QRect value = ink(page, QRect(mm(47), mm(top - 1.5), mm(100), mm(7)));
        ASSERT_FALSE(caption.isNull()) << row;
        ASSERT_FALSE(value.isNull()) << row;
        EXPECT_NEAR(caption.left(), mm(11), 5) << row;
        EXPECT_NEAR(value.left(), mm(48), 5) << row;
        // Both stand inside their 5 mm row.
        for (const QRect& r : {caption, value}) {
            EXPECT_GE(r.top(), mm(top) - 5) << row;
            EXPECT_LE(r.bottom(), mm(top + 5) + 5) << row;
        }
    }
}

TEST(ReportPaint, PdfHoldsTheCardAndTheGuest)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"kart.pdf"_s);
    writeReportPdf(builtInCard(), sampleGuest, pdf);

    const QString info = run(u"pdfinfo"_s, {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(u"Pages: +1\n"_s))) << info.toStdString();
    EXPECT_TRUE(info.contains(u"(A4)"_s)) << info.toStdString();

    // The heading, then each caption with its value on one line, in order.
    QStringList lines;
    for (const QString& line : run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}).split(u'\n'))
        if (!line.simplified().isEmpty())
            lines << line.simplified();
    QStringList expected{u"Registration Card"_s};
    for (const QString& column : builtInCardColumns())
        expected << column + u' ' + sampleGuest.value(column);
    EXPECT_EQ(lines.join(u'\n').toStdString(), expected.join(u'\n').toStdString());

    // Without data the card prints its heading and captions only.
    writeReportPdf(builtInCard(), {}, pdf);
    const QString empty = run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    EXPECT_TRUE(empty.contains(u"DOGUMTARIHI"_s));
    EXPECT_FALSE(empty.contains(u"ÖZTÜRK"_s));
}
