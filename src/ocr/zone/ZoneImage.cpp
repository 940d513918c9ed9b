// SPDX-License-Identifier: Apache-2.0
#include "ZoneImage.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace vesikon::zonedetail {

Q_LOGGING_CATEGORY(lcZone, "vesikon.zone", QtWarningMsg)

namespace {

Grey wrap(QImage image)
{
    Grey g;
    g.w = image.width();
    g.h = image.height();
    g.image = std::move(image);
    return g;
}

} // namespace

Grey toGrey(const QImage& image)
{
    if (image.isNull())
        return {};
    if (image.format() == QImage::Format_Grayscale8)
        return wrap(image);
    if (image.hasAlphaChannel()) {
        // A transparent background counts as paper, not as ink.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, image);
        p.end();
        return wrap(flat.convertToFormat(QImage::Format_Grayscale8));
    }
    return wrap(image.convertToFormat(QImage::Format_Grayscale8));
}

Grey halve(const Grey& g)
{
    QImage out(g.w / 2, g.h / 2, QImage::Format_Grayscale8);
    for (int y = 0; y < out.height(); ++y) {
        const std::uint8_t* a = g.row(2 * y);
        const std::uint8_t* b = g.row(2 * y + 1);
        uchar* o = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x)
            o[x] = std::uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
    }
    return wrap(std::move(out));
}

Grey turned(const Grey& g, int quarters)
{
    quarters = ((quarters % 4) + 4) % 4;
    if (quarters == 0)
        return g;
    // QTransform turns clockwise for positive angles (y points down).
    return wrap(g.image.transformed(QTransform().rotate(90.0 * quarters)));
}

float sample(const Grey& g, double x, double y)
{
    x = std::clamp(x, 0.0, double(g.w - 1));
    y = std::clamp(y, 0.0, double(g.h - 1));
    const int x0 = std::min(int(x), g.w - 2 < 0 ? 0 : g.w - 2);
    const int y0 = std::min(int(y), g.h - 2 < 0 ? 0 : g.h - 2);
    const int x1 = std::min(x0 + 1, g.w - 1);
    const int y1 = std::min(y0 + 1, g.h - 1);
    const double fx = x - x0;
    const double fy = y - y0;
    const double top = g.at(x0, y0) * (1 - fx) + g.at(x1, y0) * fx;
    const double bottom = g.at(x0, y1) * (1 - fx) + g.at(x1, y1) * fx;
    return float(top * (1 - fy) + bottom * fy);
}

void gaussianBlur(std::vector<float>& v, int w, int h, double sigma)
{
    if (sigma <= 0.05)
        return;
    const int r = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> k(static_cast<size_t>(2 * r + 1));
    for (int i = -r; i <= r; ++i)
        k[size_t(i + r)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
    const float sum = std::accumulate(k.begin(), k.end(), 0.0f);
    for (float& x : k)
        x /= sum;
    std::vector<float> tmp(v.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i)
                s += k[size_t(i + r)] * v[size_t(y * w + std::clamp(x + i, 0, w - 1))];
            tmp[size_t(y * w + x)] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i)
                s += k[size_t(i + r)] * tmp[size_t(std::clamp(y + i, 0, h - 1) * w + x)];
            v[size_t(y * w + x)] = s;
        }
}

std::vector<std::uint8_t> inkMask(const Grey& g, int window, float sensitivity)
{
    // Mean and spread are taken over tiles of half the window and blended
    // between tile centres, which costs two passes over the page and no
    // page-sized buffers besides the mask.
    const int tile = std::max(4, window / 2);
    const int tw = (g.w + tile - 1) / tile;
    const int th = (g.h + tile - 1) / tile;
    // Whole-number sums: exact whatever the order they are taken in.
    std::vector<std::uint64_t> sum(size_t(tw) * size_t(th)), sumSq(sum.size());
    std::vector<int> count(sum.size());
    for (int y = 0; y < g.h; ++y) {
        const std::uint8_t* row = g.row(y);
        const size_t base = size_t(y / tile) * size_t(tw);
        for (int tx = 0; tx < tw; ++tx) {
            const int x0 = tx * tile, x1 = std::min(g.w, x0 + tile);
            std::uint64_t s = 0, sq = 0;
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t v = row[x];
                s += v;
                sq += v * v;
            }
            sum[base + size_t(tx)] += s;
            sumSq[base + size_t(tx)] += sq;
            count[base + size_t(tx)] += x1 - x0;
        }
    }
    // Each tile's statistics over itself and its eight neighbours: a window
    // of three tiles.
    std::vector<float> mean(sum.size()), spread(sum.size());
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
            double s = 0, sq = 0;
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = tx + dx, y = ty + dy;
                    if (x < 0 || y < 0 || x >= tw || y >= th)
                        continue;
                    const size_t i = size_t(y) * size_t(tw) + size_t(x);
                    s += double(sum[i]);
                    sq += double(sumSq[i]);
                    n += count[i];
                }
            const double m = s / n;
            const size_t i = size_t(ty) * size_t(tw) + size_t(tx);
            mean[i] = float(m);
            spread[i] = float(std::sqrt(std::max(0.0, sq / n - m * m)));
        }

    // Where each column falls between the centres of the tile columns left
    // and right of it.
    std::vector<int> left(size_t(g.w)), right(size_t(g.w));
    std::vector<float> toRight(size_t(g.w));
    for (int x = 0; x < g.w; ++x) {
        const float fx = std::clamp((x + 0.5f) / tile - 0.5f, 0.0f, float(tw - 1));
        left[size_t(x)] = std::min(int(fx), tw - 1);
        right[size_t(x)] = std::min(left[size_t(x)] + 1, tw - 1);
        toRight[size_t(x)] = fx - left[size_t(x)];
    }
    // The statistics blended along the tile rows above and below a row,
    // column by column; the same for every row between the same two.
    std::vector<float> meanTop(size_t(g.w)), meanBottom(size_t(g.w));
    std::vector<float> spreadTop(size_t(g.w)), spreadBottom(size_t(g.w));
    const auto alongRow = [&](const std::vector<float>& v, int ty, std::vector<float>& out) {
        for (size_t x = 0; x < out.size(); ++x) {
            const float wx = toRight[x];
            out[x] = v[size_t(ty * tw + left[x])] * (1 - wx) + v[size_t(ty * tw + right[x])] * wx;
        }
    };

    std::vector<std::uint8_t> mask(size_t(g.w) * size_t(g.h));
    const float k = sensitivity;
    constexpr float R = 128.0f;
    int blendedFor = -1;
    for (int y = 0; y < g.h; ++y) {
        // Between the centres of the tile rows above and below.
        const float fy = std::clamp((y + 0.5f) / tile - 0.5f, 0.0f, float(th - 1));
        const int y0 = std::min(int(fy), th - 1), y1 = std::min(y0 + 1, th - 1);
        const float wy = fy - y0;
        if (y0 != blendedFor) {
            alongRow(mean, y0, meanTop);
            alongRow(mean, y1, meanBottom);
            alongRow(spread, y0, spreadTop);
            alongRow(spread, y1, spreadBottom);
            blendedFor = y0;
        }
        const std::uint8_t* row = g.row(y);
        std::uint8_t* out = &mask[size_t(y) * size_t(g.w)];
        for (size_t x = 0; x < size_t(g.w); ++x) {
            const float m = meanTop[x] * (1 - wy) + meanBottom[x] * wy;
            const float sd = spreadTop[x] * (1 - wy) + spreadBottom[x] * wy;
            const float t = m * (1 + k * (sd / R - 1));
            // Flat paper with a little noise stays paper.
            out[x] = row[x] < t && row[x] < m - 12 ? 1 : 0;
        }
    }
    return mask;
}

std::vector<Component> components(const std::vector<std::uint8_t>& mask, int w, int h)
{
    // Runs of ink row by row, joined to the runs they touch in the row above
    // (8-connected); each set of joined runs keeps its box and area in its
    // root, so that nothing page-sized is allocated.
    struct Run {
        int x1, x2, label;
    };
    std::vector<int> parent;
    std::vector<Component> stats;
    auto find = [&](int a) {
        while (parent[size_t(a)] != a) {
            parent[size_t(a)] = parent[size_t(parent[size_t(a)])];
            a = parent[size_t(a)];
        }
        return a;
    };
    auto unite = [&](int a, int b) {
        a = find(a);
        b = find(b);
        if (a == b)
            return a;
        if (a > b)
            std::swap(a, b);
        parent[size_t(b)] = a;
        Component& s = stats[size_t(a)];
        const Component& t = stats[size_t(b)];
        s.x1 = std::min(s.x1, t.x1);
        s.y1 = std::min(s.y1, t.y1);
        s.x2 = std::max(s.x2, t.x2);
        s.y2 = std::max(s.y2, t.y2);
        s.area += t.area;
        return a;
    };
    std::vector<Run> above, here;
    for (int y = 0; y < h; ++y) {
        here.clear();
        const std::uint8_t* row = &mask[size_t(y) * size_t(w)];
        size_t k = 0; // first run above that may touch
        for (int x = 0; x < w;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int x1 = x;
            while (x < w && row[x])
                ++x;
            const int x2 = x - 1;
            int label = -1;
            while (k < above.size() && above[k].x2 < x1 - 1)
                ++k;
            for (size_t j = k; j < above.size() && above[j].x1 <= x2 + 1; ++j)
                label = label < 0 ? find(above[j].label) : unite(label, above[j].label);
            if (label < 0) {
                label = int(parent.size());
                parent.push_back(label);
                stats.push_back({x1, y, x2, y, 0});
            }
            Component& s = stats[size_t(label)];
            s.x1 = std::min(s.x1, x1);
            s.x2 = std::max(s.x2, x2);
            s.y2 = std::max(s.y2, y);
            s.area += x2 - x1 + 1;
            here.push_back({x1, x2, label});
        }
        std::swap(above, here);
    }
    std::vector<Component> out;
    for (size_t i = 0; i < parent.size(); ++i)
        if (find(int(i)) == int(i))
            out.push_back(stats[i]);
    return out;
}

} // namespace vesikon::zonedetail
