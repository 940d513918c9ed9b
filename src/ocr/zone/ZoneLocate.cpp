// SPDX-License-Identifier: Apache-2.0
#include "ZoneLocate.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace vesikon::zonedetail {

namespace {

constexpr int kLengths[] = {30, 36, 44};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    const size_t n = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + ptrdiff_t(n), v.end());
    return v[n];
}

double dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

// Links every blob to its right-hand neighbour on the same text row, when
// the two choose each other.
std::vector<std::vector<int>> chains(const std::vector<Component>& comps)
{
    const int n = int(comps.size());
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return comps[size_t(a)].x1 < comps[size_t(b)].x1; });
    std::vector<int> right(size_t(n), -1), left(size_t(n), -1);
    std::vector<double> rightCost(size_t(n), 1e9), leftCost(size_t(n), 1e9);
    for (int oi = 0; oi < n; ++oi) {
        const Component& a = comps[size_t(order[size_t(oi)])];
        const double ha = a.height();
        for (int oj = oi + 1; oj < n; ++oj) {
            const Component& b = comps[size_t(order[size_t(oj)])];
            const double hb = b.height();
            const double hmax = std::max(ha, hb);
            const double hmin = std::min(ha, hb);
            if (b.x1 > a.x2 + 1.3 * std::max(ha, 8.0))
                break;
            if (b.cx() <= a.cx() || hmin < 0.45 * hmax)
                continue;
            const double gap = b.x1 - a.x2 - 1;
            const double dy = std::abs(a.cy() - b.cy());
            if (gap < -0.3 * hmin || gap > 1.1 * hmax || dy > 0.35 * hmax)
                continue;
            const double cost = std::max(gap, 0.0) + 2 * dy;
            const int ia = order[size_t(oi)], ib = order[size_t(oj)];
            if (cost < rightCost[size_t(ia)]) {
                rightCost[size_t(ia)] = cost;
                right[size_t(ia)] = ib;
            }
            if (cost < leftCost[size_t(ib)]) {
                leftCost[size_t(ib)] = cost;
                left[size_t(ib)] = ia;
            }
        }
    }
    std::vector<std::vector<int>> out;
    for (int i = 0; i < n; ++i) {
        const bool hasLeft = left[size_t(i)] >= 0 && right[size_t(left[size_t(i)])] == i;
        if (hasLeft)
            continue;
        std::vector<int> chain{i};
        int c = i;
        while (right[size_t(c)] >= 0 && left[size_t(right[size_t(c)])] == c) {
            c = right[size_t(c)];
            chain.push_back(c);
        }
        if (chain.size() >= 5)
            out.push_back(std::move(chain));
    }
    return out;
}

// Least-squares line y = a + b x through the points, with the points more
// than `reject` away from a first fit left out of the second.
bool fitLine(const std::vector<QPointF>& pts, double reject, double& a, double& b)
{
    std::vector<bool> use(pts.size(), true);
    for (int pass = 0; pass < 2; ++pass) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        int n = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            if (!use[i])
                continue;
            sx += pts[i].x();
            sy += pts[i].y();
            sxx += pts[i].x() * pts[i].x();
            sxy += pts[i].x() * pts[i].y();
            ++n;
        }
        const double d = n * sxx - sx * sx;
        if (n < 3 || std::abs(d) < 1e-9)
            return false;
        b = (n * sxy - sx * sy) / d;
        a = (sy - b * sx) / n;
        for (size_t i = 0; i < pts.size(); ++i)
            use[i] = std::abs(pts[i].y() - (a + b * pts[i].x())) <= reject;
    }
    return true;
}

// A row's cells: the grid t = x0 + k * pitch along the line, and how many
// glyphs sit on it.
struct CellGrid {
    double x0 = 0;
    double pitch = 0;
    int onGrid = 0;
};

// Fits the grid to the single glyphs at positions `t`, from the pitch of
// their steps. It starts from the phase most of them share, so that a stray
// blob cannot set it, and takes in the glyphs from near that start outwards,
// so that a pitch a few percent off cannot count glyphs a whole cell off as
// fitting.
CellGrid fitCellGrid(const std::vector<double>& t, double pitch)
{
    double x0 = t.front();
    {
        int bestCount = -1;
        for (double candidate : t) {
            int n = 0;
            for (double ti : t) {
                const double r = (ti - candidate) / pitch;
                n += std::abs(r - std::round(r)) < 0.2 ? 1 : 0;
            }
            if (n > bestCount) {
                bestCount = n;
                x0 = candidate;
            }
        }
    }
    for (double reach = 6;; reach *= 2) {
        double sk = 0, st = 0, skk = 0, skt = 0;
        int n = 0;
        for (double ti : t) {
            const double k = std::round((ti - x0) / pitch);
            const double r = ti - (x0 + k * pitch);
            if (std::abs(k) > reach || std::abs(r) > 0.25 * pitch)
                continue;
            sk += k;
            st += ti;
            skk += k * k;
            skt += k * ti;
            ++n;
        }
        const double d = n * skk - sk * sk;
        if (n >= 3 && std::abs(d) > 1e-9) {
            pitch = (n * skt - sk * st) / d;
            x0 = (st - pitch * sk) / n;
        }
        if (reach > 64)
            break;
    }
    int onGrid = 0;
    for (double ti : t) {
        const double r = (ti - x0) / pitch;
        onGrid += std::abs(r - std::round(r)) <= 0.25 ? 1 : 0;
    }
    return {x0, pitch, onGrid};
}

// The baseline's offset across the line (along `v` from `ref`): where most
// glyph bottoms sit (fillers end higher).
double baselineOffset(const std::vector<Component>& comps, const std::vector<int>& singles,
                      QPointF ref, QPointF v)
{
    std::vector<double> bottoms;
    for (int i : singles) {
        const Component& c = comps[size_t(i)];
        bottoms.push_back(dot(QPointF(c.cx(), c.y2 + 1) - ref, v));
    }
    std::sort(bottoms.begin(), bottoms.end());
    return bottoms[bottoms.size() * 3 / 4];
}

// Measures one row of blobs as a zone line: slant, glyph height, pitch and
// the cells from its first ink to its last.
bool measureLine(const std::vector<Component>& comps, const std::vector<int>& chain,
                 LineGeometry& line)
{
    std::vector<double> heights;
    std::vector<int> singles;
    for (int i : chain) {
        const Component& c = comps[size_t(i)];
        if (c.width() <= 1.5 * c.height()) {
            singles.push_back(i);
            heights.push_back(c.height());
        }
    }
    if (singles.size() < 4)
        return false;
    const double h = median(heights);
    // The glyph height: the taller glyphs' (capitals and digits), not the
    // fillers', which are smaller in some fonts and make up most of a line
    // with a short name.
    std::sort(heights.begin(), heights.end());
    const double glyphHeight = heights[heights.size() * 4 / 5];
    std::vector<QPointF> centres;
    for (int i : singles)
        centres.push_back({comps[size_t(i)].cx(), comps[size_t(i)].cy()});
    double a = 0, b = 0;
    if (!fitLine(centres, 0.25 * h, a, b))
        return false;
    const double norm = std::sqrt(1 + b * b);
    const QPointF u(1 / norm, b / norm);
    const QPointF v(-u.y(), u.x());
    const QPointF ref(0, a);

    // Positions along the line.
    std::vector<double> t;
    for (int i : singles)
        t.push_back(dot(QPointF(comps[size_t(i)].cx(), comps[size_t(i)].cy()) - ref, u));
    std::vector<double> steps;
    for (size_t i = 1; i < t.size(); ++i) {
        const double d = t[i] - t[i - 1];
        if (d > 0.55 * h && d < 1.7 * h)
            steps.push_back(d);
    }
    if (steps.size() < 3)
        return false;
    double pitch = median(steps);

    const CellGrid grid = fitCellGrid(t, pitch);
    pitch = grid.pitch;
    const double x0 = grid.x0;
    const int onGrid = grid.onGrid;
    if (pitch <= 2)
        return false;

    // Cells covered by the first and the last blob (a blob may be several
    // fillers run together): ink fills about the middle 70 % of a cell.
    const Component& first = comps[size_t(chain.front())];
    const Component& last = comps[size_t(chain.back())];
    const double tFirst = dot(QPointF(first.x1, first.cy()) - ref, u);
    const double tLast = dot(QPointF(last.x2 + 1, last.cy()) - ref, u);
    const int kFirst = int(std::lround((tFirst - x0) / pitch + 0.35));
    const int kLast = int(std::lround((tLast - x0) / pitch - 0.35));
    qCDebug(lcZone) << "row: x0" << x0 << "pitch" << pitch << "cells" << kFirst << kLast
                    << "first blob" << first.x1 << first.y1 << first.x2 << first.y2 << "last blob"
                    << last.x1 << last.y1 << last.x2 << last.y2 << "singles" << singles.size()
                    << "on grid" << onGrid;
    // Rows of four cells are kept as pieces of longer lines.
    if (kLast - kFirst < 3)
        return false;

    const double base = baselineOffset(comps, singles, ref, v);

    line.u = u;
    line.v = v;
    line.pitch = pitch;
    line.height = glyphHeight;
    line.cells = kLast - kFirst + 1;
    line.origin = ref + u * (x0 + kFirst * pitch) + v * base;
    line.fit = double(onGrid) / double(singles.size());
    return true;
}

int nearestLength(int cells)
{
    int best = kLengths[0];
    for (int l : kLengths)
        if (std::abs(l - cells) < std::abs(best - cells))
            best = l;
    return best;
}

ZoneFormat formatOfLength(int length)
{
    return length == 30 ? ZoneFormat::TD1 : length == 36 ? ZoneFormat::TD2 : ZoneFormat::TD3;
}

// Whether line b can follow line a in one zone.
bool stacked(const LineGeometry& a, const LineGeometry& b)
{
    const double p = std::max(a.pitch, b.pitch);
    if (std::abs(a.pitch - b.pitch) > 0.08 * p)
        return false;
    if (std::abs(std::atan2(a.u.y(), a.u.x()) - std::atan2(b.u.y(), b.u.x())) > 0.035)
        return false;
    const double across = dot(b.origin - a.origin, a.v);
    const double h = std::max(a.height, b.height);
    if (across < 1.1 * h || across > 3.5 * h)
        return false;
    // Zone lines start at the same place; a line whose first cells were not
    // found (lost in the dark of an unevenly lit photograph) may start some
    // cells later.
    const double along = dot(b.origin - a.origin, a.u);
    return std::abs(along) < 8 * p;
}

// Whether row `b` continues row `a` on the same line, further along: about
// the same pitch (a line seen at a slant changes its pitch along it) and
// baseline, cells on the same grid, a gap of at most a few cells (or one
// cell shared; more beside a long row, where glyphs run together with the
// next line's in a soft photograph were lost).
// Returns the cell of `a`'s grid that `b` starts at, or -1.
int continuation(const LineGeometry& a, const LineGeometry& b)
{
    const double p = a.pitch;
    if (std::abs(a.pitch - b.pitch) > 0.15 * p)
        return -1;
    // The longer row gives the direction (a short one's slant is rough).
    const LineGeometry& r = a.cells >= b.cells ? a : b;
    if (std::abs(dot(b.origin - a.origin, r.v)) > 0.35 * std::max(a.height, b.height))
        return -1;
    const QPointF aLast = a.origin + a.u * a.along(a.cells - 1);
    // Across the gap the pitch is about the mean of the two rows'.
    const double gapPitch = (a.pitch * a.scaleAt(a.cells - 1) + b.pitch) / 2;
    const double along = dot(b.origin - aLast, r.u) / gapPitch;
    const int k = int(std::lround(along));
    if (std::abs(along - k) > 0.3)
        return -1;
    // A glyph broken across the cut may end one row and start the next.
    const int gap = k - 1;
    const int widest = std::max(a.cells, b.cells) >= 12 ? 6 : 3;
    return gap >= -1 && gap <= widest ? a.cells - 1 + k : -1;
}

// Rows of one line that a stray blob or a broken glyph cut in pieces, joined
// again.
std::vector<LineGeometry> joinPieces(std::vector<LineGeometry> pieces)
{
    std::sort(pieces.begin(), pieces.end(), [](const LineGeometry& a, const LineGeometry& b) {
        return a.origin.x() + a.origin.y() < b.origin.x() + b.origin.y();
    });
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < pieces.size() && !joined; ++i)
            for (size_t j = 0; j < pieces.size() && !joined; ++j) {
                if (i == j)
                    continue;
                LineGeometry& a = pieces[i];
                const LineGeometry& b = pieces[j];
                const int k = continuation(a, b);
                if (k < 0)
                    continue;
                // The joined line runs from a's first cell to b's last; its
                // pitch and slant span both.
                const QPointF last = b.origin + b.u * b.along(b.cells - 1);
                const int cells = k + b.cells;
                const double span = std::hypot(last.x() - a.origin.x(), last.y() - a.origin.y());
                a.fit = (a.fit * a.cells + b.fit * b.cells) / (a.cells + b.cells);
                a.u = (last - a.origin) / span;
                a.v = QPointF(-a.u.y(), a.u.x());
                a.pitch = span / (cells - 1);
                a.growth = 0;
                a.height = std::max(a.height, b.height);
                a.cells = cells;
                pieces.erase(pieces.begin() + ptrdiff_t(j));
                joined = true;
            }
    }
    return pieces;
}

std::vector<ZoneCandidate> candidatesOf(const Grey& page, float ink)
{
    std::vector<ZoneCandidate> out;
    const int longSide = std::max(page.w, page.h);
    const int window = std::clamp(longSide / 45, 15, 41) | 1;
    const std::vector<std::uint8_t> mask = inkMask(page, window, ink);
    std::vector<Component> all = components(mask, page.w, page.h);
    std::vector<Component> comps;
    const int maxHeight = std::max(8, std::min(page.w, page.h) / 8);
    for (const Component& c : all)
        // Glyphs are at least a fifth as wide as high ("1" is some 0.45);
        // narrower blobs are rules and edges.
        if (c.height() >= 3 && c.height() <= maxHeight && c.area >= 4 &&
            c.width() <= 60 * c.height() && 5 * c.width() >= c.height())
            comps.push_back(c);

    std::vector<LineGeometry> pieces;
    for (const std::vector<int>& chain : chains(comps)) {
        LineGeometry line;
        if (measureLine(comps, chain, line))
            pieces.push_back(line);
    }
    std::vector<LineGeometry> lines;
    for (const LineGeometry& line : joinPieces(pieces)) {
        qCDebug(lcZone) << "joined: origin" << line.origin << "u" << line.u << "pitch" << line.pitch
                        << "cells" << line.cells;
        if (line.cells >= 20 && line.cells <= 50)
            lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end(), [](const LineGeometry& a, const LineGeometry& b) {
        return dot(a.origin, a.v) < dot(b.origin, b.v);
    });

    // Stacks of lines of about one length, top to bottom.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<LineGeometry> stack{lines[i]};
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (stacked(stack.back(), lines[j]))
                stack.push_back(lines[j]);
        // The format whose line length is nearest the longest of its lines:
        // a line may have lost cells at either end, not gained any.
        for (size_t n = 0; n < stack.size(); ++n)
            for (const int length : kLengths) {
                const ZoneFormat format = formatOfLength(length);
                const size_t count = size_t(zoneLineCount(format));
                if (n + count > stack.size())
                    continue;
                int longest = 0;
                for (size_t k = n; k < n + count; ++k)
                    longest = std::max(longest, stack[k].cells);
                if (nearestLength(longest) != length)
                    continue;
                ZoneCandidate z;
                z.format = format;
                double q = 0;
                for (size_t k = n; k < n + count; ++k) {
                    z.lines.push_back(stack[k]);
                    q += stack[k].fit - 0.1 * std::abs(stack[k].cells - length);
                }
                z.quality = q / double(count);
                out.push_back(z);
            }
    }
    return out;
}

// Maps a line found on the page turned a quarter clockwise back to the page.
LineGeometry fromQuarter(const LineGeometry& l, int pageHeight)
{
    LineGeometry out = l;
    out.origin = QPointF(l.origin.y(), pageHeight - 1 - l.origin.x());
    out.u = QPointF(l.u.y(), -l.u.x());
    out.v = QPointF(l.v.y(), -l.v.x());
    return out;
}

// The page turned by `angle` radians (counter-clockwise on the screen) about
// its centre onto a canvas that holds all of it, paper-white where the page
// does not reach; `back` maps the canvas's points onto the page.
Grey slanted(const Grey& page, double angle, QTransform& back)
{
    const double c = std::abs(std::cos(angle)), s = std::abs(std::sin(angle));
    Grey out;
    out.w = int(std::ceil(page.w * c + page.h * s));
    out.h = int(std::ceil(page.w * s + page.h * c));
    const QTransform forth = QTransform::fromTranslate(-page.w / 2.0, -page.h / 2.0) *
                             QTransform().rotateRadians(-angle) *
                             QTransform::fromTranslate(out.w / 2.0, out.h / 2.0);
    back = forth.inverted();
    out.image = QImage(out.w, out.h, QImage::Format_Grayscale8);
    for (int y = 0; y < out.h; ++y) {
        std::uint8_t* row = out.image.scanLine(y);
        for (int x = 0; x < out.w; ++x) {
            const QPointF p = back.map(QPointF(x, y));
            const bool inside =
                p.x() >= 0 && p.y() >= 0 && p.x() <= page.w - 1 && p.y() <= page.h - 1;
            row[x] = inside ? std::uint8_t(std::lround(sample(page, p.x(), p.y()))) : 255;
        }
    }
    return out;
}

LineGeometry mapped(const LineGeometry& l, const QTransform& t)
{
    LineGeometry out = l;
    out.origin = t.map(l.origin);
    out.u = t.map(l.origin + l.u) - out.origin;
    out.v = t.map(l.origin + l.v) - out.origin;
    return out;
}

LineGeometry scaled(const LineGeometry& l, double f)
{
    LineGeometry out = l;
    // Pixel centres: (x + 0.5) * f - 0.5.
    out.origin = (l.origin + QPointF(0.5, 0.5)) * f - QPointF(0.5, 0.5);
    out.pitch = l.pitch * f;
    out.height = l.height * f;
    return out;
}

// A blob of the coarse look: its centre and size (the longer side of its
// box, whatever way it is turned).
struct Dot {
    double x = 0, y = 0, size = 0;
};

// A straight row of dots: where it starts and ends, its direction, its step
// from one cell to the next and its cells.
struct DotRow {
    QPointF start, end, u;
    double step = 0;
    int cells = 0;
};

// The straight row that starts at dot `a` and goes on through dot `b`: each
// next dot within some 15 degrees of the row's direction at about the steps
// before it (a cell or two skipped where fillers ran together).
DotRow rowFrom(const std::vector<Dot>& dots, const std::vector<std::vector<int>>& near, int a,
               int b)
{
    double dx = dots[size_t(b)].x - dots[size_t(a)].x, dy = dots[size_t(b)].y - dots[size_t(a)].y;
    double step = std::hypot(dx, dy);
    dx /= step;
    dy /= step;
    DotRow row;
    row.start = QPointF(dots[size_t(a)].x, dots[size_t(a)].y);
    row.cells = 2;
    int cur = b;
    for (int guard = 0; guard < 80; ++guard) {
        int best = -1;
        double bestCost = 1e9, bestDist = 0;
        for (int c : near[size_t(cur)]) {
            const double ex = dots[size_t(c)].x - dots[size_t(cur)].x;
            const double ey = dots[size_t(c)].y - dots[size_t(cur)].y;
            const double along = ex * dx + ey * dy;
            if (along <= 0)
                continue;
            const double off = std::abs(-ex * dy + ey * dx);
            const double k = std::round(along / step);
            if (k < 1 || k > 3 || std::abs(along / step - k) > 0.35 || off > 0.27 * along)
                continue;
            const double cost = off + std::abs(along - k * step);
            if (cost < bestCost) {
                bestCost = cost;
                best = c;
                bestDist = along;
            }
        }
        if (best < 0)
            break;
        const double k = std::round(bestDist / step);
        row.cells += int(k);
        const double ex = dots[size_t(best)].x - dots[size_t(cur)].x;
        const double ey = dots[size_t(best)].y - dots[size_t(cur)].y;
        const double len = std::hypot(ex, ey);
        // The direction follows the row slowly; the step likewise.
        dx = 0.8 * dx + 0.2 * ex / len;
        dy = 0.8 * dy + 0.2 * ey / len;
        const double norm = std::hypot(dx, dy);
        dx /= norm;
        dy /= norm;
        step = 0.8 * step + 0.2 * bestDist / k;
        cur = best;
    }
    row.end = QPointF(dots[size_t(cur)].x, dots[size_t(cur)].y);
    const QPointF span = row.end - row.start;
    const double length = std::hypot(span.x(), span.y());
    row.u = length > 0 ? span / length : QPointF(dx, dy);
    row.step = length / std::max(1, row.cells - 1);
    return row;
}

// Whether row `b` lies beside row `a` as the next line of a zone does: the
// same step and direction, a line or two away across, side by side along.
bool besideInZone(const DotRow& a, const DotRow& b)
{
    if (std::abs(a.step - b.step) > 0.15 * std::max(a.step, b.step))
        return false;
    if (std::abs(a.u.x() * b.u.y() - a.u.y() * b.u.x()) > 0.07)
        return false;
    const QPointF v(-a.u.y(), a.u.x());
    const QPointF d = b.start - a.start;
    const double across = std::abs(d.x() * v.x() + d.y() * v.y());
    if (across < 0.9 * a.step || across > 3.5 * a.step)
        return false;
    // Overlap along the row.
    auto along = [&](QPointF p) { return (p - a.start).x() * a.u.x() + (p - a.start).y() * a.u.y(); };
    const double a0 = 0, a1 = along(a.end);
    const double b0 = std::min(along(b.start), along(b.end)), b1 = std::max(along(b.start), along(b.end));
    const double overlap = std::min(a1, b1) - std::max(a0, b0);
    return overlap > 0.4 * std::min(a1 - a0, b1 - b0);
}

// Rows this long with a partner this long beside them make a zone-like band.
constexpr int kLongRowCells = 20;
constexpr int kPartnerCells = 10;

// How much darker the darkest pixel of a blob is than the paper around it
// (the mean of the ring of pixels two outside its box).
constexpr int kZoneContrast = 50;

int contrastOf(const Grey& g, const Component& c)
{
    int darkest = 255;
    for (int y = c.y1; y <= c.y2; ++y) {
        const std::uint8_t* row = g.row(y);
        for (int x = c.x1; x <= c.x2; ++x)
            darkest = std::min<int>(darkest, row[x]);
    }
    const int x1 = std::max(0, c.x1 - 2), x2 = std::min(g.w - 1, c.x2 + 2);
    const int y1 = std::max(0, c.y1 - 2), y2 = std::min(g.h - 1, c.y2 + 2);
    long sum = 0;
    int n = 0;
    for (int x = x1; x <= x2; ++x) {
        sum += g.at(x, y1) + g.at(x, y2);
        n += 2;
    }
    for (int y = y1 + 1; y < y2; ++y) {
        sum += g.at(x1, y) + g.at(x2, y);
        n += 2;
    }
    return n > 0 ? int(sum / n) - darkest : 0;
}

} // namespace

int zoneLikeRows(const Grey& page)
{
    Grey small = page;
    while (std::max(small.w, small.h) / 2 >= 800)
        small = halve(small);
    const int longSide = std::max(small.w, small.h);
    const int window = std::clamp(longSide / 45, 15, 41) | 1;
    const std::vector<Component> comps =
        components(inkMask(small, window, kFaintInk), small.w, small.h);
    const int maxSize = std::max(8, std::min(small.w, small.h) / 6);
    std::vector<Dot> dots;
    std::vector<DotRow> rows;
    for (const Component& c : comps) {
        const int big = std::max(c.width(), c.height());
        const int thin = std::min(c.width(), c.height());
        if (thin < 2 || c.area < 4)
            continue;
        // Glyphs run together into a bar: a row of as many cells as it is long.
        if (thin <= maxSize && big >= 6 * thin) {
            DotRow bar;
            const bool across = c.width() >= c.height();
            bar.start = across ? QPointF(c.x1, c.cy()) : QPointF(c.cx(), c.y1);
            bar.end = across ? QPointF(c.x2, c.cy()) : QPointF(c.cx(), c.y2);
            bar.u = across ? QPointF(1, 0) : QPointF(0, 1);
            bar.step = thin;
            bar.cells = big / thin;
            rows.push_back(bar);
        }
        if (big < 3 || big > maxSize || 6 * thin < big)
            continue;
        if (contrastOf(small, c) < kZoneContrast)
            continue;
        dots.push_back({c.cx(), c.cy(), double(big)});
    }
    // Each dot's neighbours of about its size, near enough to be the next
    // cell or the one after.
    std::vector<int> order(dots.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return dots[size_t(a)].x < dots[size_t(b)].x; });
    std::vector<std::vector<int>> near(dots.size());
    for (size_t oi = 0; oi < order.size(); ++oi) {
        const Dot& a = dots[size_t(order[oi])];
        for (size_t oj = oi + 1; oj < order.size(); ++oj) {
            const Dot& b = dots[size_t(order[oj])];
            const double reach = 3.6 * std::max(a.size, b.size);
            if (b.x - a.x > reach)
                break;
            if (std::abs(b.y - a.y) > reach ||
                std::max(a.size, b.size) > 1.7 * std::min(a.size, b.size))
                continue;
            const double d = std::hypot(b.x - a.x, b.y - a.y);
            if (d > reach || d < 0.4 * std::min(a.size, b.size))
                continue;
            near[size_t(order[oi])].push_back(order[oj]);
            near[size_t(order[oj])].push_back(order[oi]);
        }
    }
    for (size_t a = 0; a < dots.size(); ++a)
        for (int b : near[a]) {
            // A row starts at the next cell.
            const double d =
                std::hypot(dots[size_t(b)].x - dots[a].x, dots[size_t(b)].y - dots[a].y);
            if (d > 1.8 * std::max(dots[a].size, dots[size_t(b)].size))
                continue;
            const DotRow row = rowFrom(dots, near, int(a), b);
            if (row.cells >= kPartnerCells)
                rows.push_back(row);
        }
    // The longest row with a partner beside it, as the lines of a zone lie.
    int longest = 0;
    for (const DotRow& a : rows) {
        if (a.cells < kLongRowCells || a.cells <= longest)
            continue;
        for (const DotRow& b : rows)
            if (&a != &b && besideInZone(a, b)) {
                longest = a.cells;
                break;
            }
    }
    return longest;
}

LineGeometry reversed(const LineGeometry& line)
{
    LineGeometry out = line;
    // The baseline turned round becomes the glyph tops.
    const double endScale = line.scaleAt(line.cells - 1);
    out.origin =
        line.origin + line.u * line.along(line.cells - 1) - line.v * (line.height * endScale);
    out.u = -line.u;
    out.v = -line.v;
    out.pitch = line.pitch * endScale;
    out.height = line.height * endScale;
    out.growth = -line.growth / endScale;
    return out;
}

std::vector<ZoneCandidate> locateZones(const Grey& page, bool quarter, double slant, bool quick,
                                       float ink)
{
    // Blobs are looked for first at a size where the page is some 800 to
    // 1600 pixels long, where a zone character of a 300-dpi scan is about 12
    // pixels high; when the glyphs found there are too small to trust, at
    // the finer sizes down to the page itself.
    std::vector<Grey> levels{page};
    while (std::max(levels.back().w, levels.back().h) / 2 >= 800)
        levels.push_back(halve(levels.back()));
    size_t level = levels.size() - 1;
    std::vector<ZoneCandidate> out;
    for (;; --level) {
        const Grey& small = levels[level];
        const double factor = double(1 << level);
        out.clear();
        bool bigEnough = false;
        const Grey upright = quarter ? turned(small, 1) : small;
        QTransform back;
        const Grey searched = slant != 0 ? slanted(upright, slant, back) : upright;
        qCDebug(lcZone) << "locate: quarter" << quarter << "slant" << slant << "level" << level;
        for (ZoneCandidate z : candidatesOf(searched, ink)) {
            for (LineGeometry& l : z.lines) {
                bigEnough = bigEnough || l.height >= 9;
                if (slant != 0)
                    l = mapped(l, back);
                if (quarter)
                    l = fromQuarter(l, small.h);
                l = scaled(l, factor);
            }
            out.push_back(z);
        }
        if (level == 0 || (bigEnough && !out.empty()) || (quick && out.empty()))
            break;
    }
    std::stable_sort(out.begin(), out.end(), [](const ZoneCandidate& a, const ZoneCandidate& b) {
        return a.quality > b.quality;
    });
    return out;
}

} // namespace vesikon::zonedetail
