// SPDX-License-Identifier: Apache-2.0
#include "LineCells.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vesikon {
namespace {

// The grey level parting ink from paper in `grey` (Otsu's: the level that
// keeps the two classes' shades furthest apart).
int inkThreshold(const QImage& grey)
{
    std::array<double, 256> histogram{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[row[x]];
    }
    double total = 0, sum = 0;
    for (int v = 0; v < 256; ++v) {
        total += histogram[v];
        sum += v * histogram[v];
    }
    double below = 0, belowSum = 0, best = -1;
    int threshold = 128;
    for (int v = 0; v < 256; ++v) {
        below += histogram[v];
        belowSum += v * histogram[v];
        const double above = total - below;
        if (below <= 0 || above <= 0)
            continue;
        const double meanBelow = belowSum / below, meanAbove = (sum - belowSum) / above;
        const double between = below * above * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        if (between > best) {
            best = between;
            threshold = v;
        }
    }
    return threshold;
}

// The rows of the strip's main line of print: of the bands of rows that
// hold a fifth of the inkiest row's ink or more, the tallest (a label in
// small print above or below a value may hold more ink in a row, when it is
// longer, but is half as tall).
std::pair<int, int> printRows(const QImage& grey, int threshold)
{
    std::vector<int> ink(size_t(grey.height()), 0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ink[size_t(y)] += row[x] <= threshold ? 1 : 0;
    }
    const int most = ink.empty() ? 0 : *std::max_element(ink.begin(), ink.end());
    std::pair<int, int> best{0, 0};
    for (int y = 0; y < grey.height();) {
        if (most == 0 || ink[size_t(y)] * 5 < most) {
            ++y;
            continue;
        }
        const int top = y;
        while (y < grey.height() && ink[size_t(y)] * 5 >= most)
            ++y;
        if (y - top > best.second - best.first)
            best = {top, y};
    }
    return best;
}

// The grey level below which an enlarged blurred character is its
// strokes: a third of the way from the strip's ink to its paper. A level
// halfway between (or Otsu's) keeps the blur around the strokes and fills
// a character's counters (an L with its neighbour's edge reads U).
int strokeThreshold(const QImage& grey)
{
    std::vector<uchar> shades;
    shades.reserve(size_t(grey.width()) * size_t(grey.height()));
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        shades.insert(shades.end(), row, row + grey.width());
    }
    if (shades.empty())
        return 128;
    const auto at = [&](size_t share) {
        const auto it = shades.begin() + std::ptrdiff_t((shades.size() - 1) * share / 100);
        std::nth_element(shades.begin(), it, shades.end());
        return int(*it);
    };
    const int ink = at(5), paper = at(90);
    return ink + (paper - ink) * 3 / 10;
}

struct Run {
    int left;
    int right;
};

// The runs of columns holding ink between `top` and `bottom`, and the ink
// of each column.
std::vector<Run> inkRuns(const QImage& grey, int threshold, int top, int bottom,
                         std::vector<int>& ink)
{
    ink.assign(size_t(grey.width()), 0);
    for (int y = top; y < bottom; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ink[size_t(x)] += row[x] <= threshold ? 1 : 0;
    }
    std::vector<Run> runs;
    for (int x = 0; x < grey.width(); ++x) {
        if (ink[size_t(x)] == 0)
            continue;
        if (!runs.empty() && runs.back().right == x)
            runs.back().right = x + 1;
        else
            runs.push_back({x, x + 1});
    }
    return runs;
}

// Joins the two neighbouring runs with the narrowest gap between them.
void joinNarrowestGap(std::vector<Run>& runs)
{
    size_t at = 0;
    for (size_t i = 1; i + 1 < runs.size(); ++i)
        if (runs[i + 1].left - runs[i].right < runs[at + 1].left - runs[at].right)
            at = i;
    runs[at].right = runs[at + 1].right;
    runs.erase(runs.begin() + std::ptrdiff_t(at) + 1);
}

// Parts the widest run at its faintest column within its middle part;
// false when it is too narrow to hold two characters.
bool partWidest(std::vector<Run>& runs, const std::vector<int>& ink, int height)
{
    const auto widest = std::max_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        return a.right - a.left < b.right - b.left;
    });
    const int width = widest->right - widest->left;
    if (width < height * 3 / 4)
        return false;
    int at = widest->left + width / 2;
    for (int x = widest->left + width / 4; x < widest->right - width / 4; ++x)
        if (ink[size_t(x)] < ink[size_t(at)])
            at = x;
    const Run right{at, widest->right};
    widest->right = at;
    runs.insert(widest + 1, right);
    return true;
}

} // namespace

std::pair<int, int> mainPrintRows(const QImage& image)
{
    if (image.isNull())
        return {0, 0};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    return printRows(grey, inkThreshold(grey));
}

std::optional<std::vector<CharacterCell>> characterCells(const QImage& image, int count)
{
    if (image.isNull() || count <= 0)
        return std::nullopt;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const auto [top, bottom] = printRows(grey, inkThreshold(grey));
    const int height = bottom - top;
    // The columns by the strokes alone: at the threshold that finds the
    // line's rows, the blur between two characters is ink as well and runs
    // a blurred line together.
    std::vector<int> ink;
    std::vector<Run> runs = inkRuns(grey, strokeThreshold(grey), top, bottom, ink);
    // Specks: runs far fainter than a stroke.
    std::erase_if(runs, [&](const Run& r) {
        int sum = 0;
        for (int x = r.left; x < r.right; ++x)
            sum += ink[size_t(x)];
        return sum * 4 < height;
    });
    if (runs.empty() || height < 4)
        return std::nullopt;
    // Blur joins more characters than a broken stroke parts: a line with
    // many fewer runs than characters is not parted on a guess.
    if (int(runs.size()) < count - count / 3)
        return std::nullopt;
    while (int(runs.size()) > count)
        joinNarrowestGap(runs);
    while (int(runs.size()) < count)
        if (!partWidest(runs, ink, height))
            return std::nullopt;
    std::vector<CharacterCell> cells;
    for (const Run& r : runs)
        cells.push_back({r.left, r.right, top, bottom});
    return cells;
}

QImage characterCellImage(const QImage& image, const std::vector<CharacterCell>& cells,
                          size_t index)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const CharacterCell& cell = cells[index];
    const int height = cell.bottom - cell.top;
    // The cell's columns out to the middle of the gaps beside it (its
    // neighbours' ink stays out, the blur of its own edges in), and its rows
    // with a little of the blur around them.
    const int blur = std::max(1, height / 8);
    const int left = index > 0 ? (cells[index - 1].right + cell.left + 1) / 2 : cell.left - blur;
    const int right =
        index + 1 < cells.size() ? (cell.right + cells[index + 1].left) / 2 : cell.right + blur;
    const QRect cut = QRect(QPoint(left, cell.top - blur), QPoint(right - 1, cell.bottom - 1 + blur))
                          .intersected(grey.rect());
    if (cut.isEmpty())
        return {};
    // Enlarged to print some forty pixels high and parted into ink and
    // paper: a reader takes a lone blurred character for nothing at all far
    // more often when it is left grey.
    const double scale = std::max(1.0, 40.0 / std::max(1, height));
    QImage enlarged = grey.copy(cut).scaled(int(std::lround(cut.width() * scale)),
                                            int(std::lround(cut.height() * scale)),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int threshold = strokeThreshold(grey);
    const int margin = int(std::lround(height * scale / 2));
    QImage out(enlarged.width() + 2 * margin, enlarged.height() + 2 * margin,
               QImage::Format_Grayscale8);
    out.fill(255);
    for (int y = 0; y < enlarged.height(); ++y) {
        const uchar* from = enlarged.constScanLine(y);
        uchar* to = out.scanLine(margin + y) + margin;
        for (int x = 0; x < enlarged.width(); ++x)
            to[x] = from[x] <= threshold ? 0 : 255;
    }
    return out;
}

} // namespace vesikon
