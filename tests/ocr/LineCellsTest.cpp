// SPDX-License-Identifier: Apache-2.0
// Parting a printed line into its characters' cells, on lines drawn in the
// card's sans serif at the sizes a 150-dpi scan gives.
#include "TextOutlines.h"
#include "ocr/LineCells.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

struct Drawn {
    QImage strip;
    std::vector<std::pair<double, double>> spans; // each character's left and right
    int lineTop = 0;                              // where the line's capitals begin
};

// `text` drawn in bold, capitals `capHeight` px high, `spacing` px between
// characters, on a light grey strip, blurred as a coarse scan blurs it;
// `label` in small print above it when given; the characters at `touching`
// and the one after it drawn into each other.
Drawn drawLine(const QString& text, double capHeight, double spacing, const QString& label = {},
               qsizetype touching = -1, int blurs = 1)
{
    const bench::TextOutlines& bold = bench::TextOutlines::sans(true);
    const bench::TextOutlines& plain = bench::TextOutlines::sans(false);
    Drawn d;
    double x = 6;
    std::vector<QPainterPath> glyphs;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QPainterPath glyph = bold.path(QString(text[i]), capHeight);
        const QRectF box = glyph.boundingRect();
        glyphs.push_back(glyph.translated(x - box.left(), 0));
        d.spans.emplace_back(x, x + box.width());
        x += box.width() + (i == touching ? -1.0 : spacing);
    }
    const int top = label.isEmpty() ? 4 : int(capHeight);
    d.lineTop = top;
    QImage page(int(x + 6), int(top + capHeight + 6), QImage::Format_Grayscale8);
    page.fill(225);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    if (!label.isEmpty())
        p.fillPath(plain.path(label, capHeight * 0.45).translated(6, capHeight * 0.6), p.brush());
    for (const QPainterPath& g : glyphs)
        p.fillPath(g.translated(0, top + capHeight), p.brush());
    p.end();
    // A soft scan: each pixel the mean of its neighbourhood, `blurs` times.
    for (int pass = 0; pass < blurs; ++pass) {
        QImage soft = page;
        for (int y = 1; y + 1 < page.height(); ++y)
            for (int xx = 1; xx + 1 < page.width(); ++xx) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += page.constScanLine(y + dy)[xx + dx];
                soft.scanLine(y)[xx] = uchar(sum / 9);
            }
        page = soft;
    }
    d.strip = page;
    return d;
}

TEST(LineCells, EachCharacterGetsItsOwnCell)
{
    ASSERT_TRUE(bench::TextOutlines::sans(true).usable());
    const struct {
        const char* name;
        Drawn line;
    } cases[] = {
        {"apart", drawLine(u"L50S86174"_s, 14, 2)},
        {"two run together", drawLine(u"F37K72263"_s, 14, 2, {}, 4)},
        {"below a label in small print", drawLine(u"H54E57693"_s, 14, 2, u"Seri No / Document No"_s)},
        {"larger print", drawLine(u"D39L24131"_s, 28, 3)},
        {"blurred till the gaps grey", drawLine(u"H46K58486"_s, 14, 2, {}, -1, 3)},
    };
    for (const auto& c : cases) {
        const auto cells = characterCells(c.line.strip, 9);
        ASSERT_TRUE(cells) << c.name;
        ASSERT_EQ(cells->size(), 9u) << c.name;
        for (size_t i = 0; i < 9; ++i) {
            const double middle = ((*cells)[i].left + (*cells)[i].right) / 2.0;
            EXPECT_GT(middle, c.line.spans[i].first) << c.name << " cell " << i;
            EXPECT_LT(middle, c.line.spans[i].second) << c.name << " cell " << i;
            // The cell's rows are the line's, not the label's.
            EXPECT_GE((*cells)[i].top, c.line.lineTop - 2) << c.name;
        }
        // A cell cut out is black on white, its character in it.
        const QImage cell = characterCellImage(c.line.strip, *cells, 3);
        int ink = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                ink += cell.constScanLine(y)[x] == 0 ? 1 : 0;
        EXPECT_GT(ink, 10) << c.name;
        EXPECT_GE(cell.height(), 40) << c.name;
    }
}

// A short value below a long label in small print: the value's rows.
TEST(LineCells, MainLineIsTheTallestNotTheInkiest)
{
    const Drawn d = drawLine(u"ALİ"_s, 14, 2, u"Doğum Tarihi / Date of Birth / Doğum Yeri"_s);
    const auto [top, bottom] = mainPrintRows(d.strip);
    EXPECT_GE(top, d.lineTop - 2);
    EXPECT_LE(bottom, d.lineTop + 14 + 3);
}

TEST(LineCells, PrintThatDoesNotPartSoGivesNoCells)
{
    EXPECT_FALSE(characterCells(drawLine(u"L50S8"_s, 14, 2).strip, 9)) << "five characters, not nine";
    QImage blank(120, 24, QImage::Format_Grayscale8);
    blank.fill(225);
    EXPECT_FALSE(characterCells(blank, 9));
    EXPECT_FALSE(characterCells(QImage(), 9));
}

} // namespace
