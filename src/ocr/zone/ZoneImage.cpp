#include "ZoneImage.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace vesikon::zonedetail {

Q_LOGGING_CATEGORY(lcZone, "vesikon.zone", QtWarningMsg)

Grey toGrey(const QImage& image)
{
    Grey g;
    if (image.isNull())
        return g;
    QImage grey;
    if (image.hasAlphaChannel()) {
        // A transparent background counts as paper, not as ink.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, image);
        p.end();
        grey = flat.convertToFormat(QImage::Format_Grayscale8);
    } else {
        grey = image.convertToFormat(QImage::Format_Grayscale8);
    }
    g.w = grey.width();
    g.h = grey.height();
    g.px.resize(size_t(g.w) * size_t(g.h));
    for (int y = 0; y < g.h; ++y) {
        const uchar* line = grey.constScanLine(y);
        std::copy(line, line + g.w, g.px.begin() + ptrdiff_t(y) * g.w);
    }
    return g;
}

Grey halve(const Grey& g)
{
    Grey out;
    out.w = g.w / 2;
    out.h = g.h / 2;
    out.px.resize(size_t(out.w) * size_t(out.h));
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            const int s = g.at(2 * x, 2 * y) + g.at(2 * x + 1, 2 * y) + g.at(2 * x, 2 * y + 1) +
                          g.at(2 * x + 1, 2 * y + 1);
            out.px[size_t(y) * size_t(out.w) + size_t(x)] = std::uint8_t((s + 2) / 4);
        }
    return out;
}

Grey turned(const Grey& g, int quarters)
{
    quarters = ((quarters % 4) + 4) % 4;
    if (quarters == 0)
        return g;
    Grey out;
    const bool swap = quarters % 2 == 1;
    out.w = swap ? g.h : g.w;
    out.h = swap ? g.w : g.h;
    out.px.resize(g.px.size());
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            int nx = x, ny = y;
            switch (quarters) {
            case 1: // clockwise
                nx = g.h - 1 - y;
                ny = x;
                break;
            case 2:
                nx = g.w - 1 - x;
                ny = g.h - 1 - y;
                break;
            case 3:
                nx = y;
                ny = g.w - 1 - x;
                break;
            }
            out.px[size_t(ny) * size_t(out.w) + size_t(nx)] = g.at(x, y);
        }
    return out;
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

std::vector<std::uint8_t> inkMask(const Grey& g, int window)
{
    // Mean and spread are taken over tiles of half the window and blended
    // between tile centres, which costs two passes over the page and no
    // page-sized buffers besides the mask.
    const int tile = std::max(4, window / 2);
    const int tw = (g.w + tile - 1) / tile;
    const int th = (g.h + tile - 1) / tile;
    std::vector<double> sum(size_t(tw) * size_t(th)), sumSq(sum.size());
    std::vector<int> count(sum.size());
    for (int y = 0; y < g.h; ++y) {
        const std::uint8_t* row = &g.px[size_t(y) * size_t(g.w)];
        const size_t base = size_t(y / tile) * size_t(tw);
        for (int x = 0; x < g.w; ++x) {
            const double v = row[x];
            sum[base + size_t(x / tile)] += v;
            sumSq[base + size_t(x / tile)] += v * v;
            ++count[base + size_t(x / tile)];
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
                    s += sum[i];
                    sq += sumSq[i];
                    n += count[i];
                }
            const double m = s / n;
            const size_t i = size_t(ty) * size_t(tw) + size_t(tx);
            mean[i] = float(m);
            spread[i] = float(std::sqrt(std::max(0.0, sq / n - m * m)));
        }
    std::vector<std::uint8_t> mask(g.px.size());
    constexpr float k = 0.25f;
    constexpr float R = 128.0f;
    for (int y = 0; y < g.h; ++y) {
        // Between the centres of the tile rows above and below.
        const float fy = std::clamp((y + 0.5f) / tile - 0.5f, 0.0f, float(th - 1));
        const int y0 = std::min(int(fy), th - 1), y1 = std::min(y0 + 1, th - 1);
        const float wy = fy - y0;
        const std::uint8_t* row = &g.px[size_t(y) * size_t(g.w)];
        std::uint8_t* out = &mask[size_t(y) * size_t(g.w)];
        for (int x = 0; x < g.w; ++x) {
            const float fx = std::clamp((x + 0.5f) / tile - 0.5f, 0.0f, float(tw - 1));
            const int x0 = std::min(int(fx), tw - 1), x1 = std::min(x0 + 1, tw - 1);
            const float wx = fx - x0;
            auto blend = [&](const std::vector<float>& v) {
                const float top = v[size_t(y0 * tw + x0)] * (1 - wx) + v[size_t(y0 * tw + x1)] * wx;
                const float bottom =
                    v[size_t(y1 * tw + x0)] * (1 - wx) + v[size_t(y1 * tw + x1)] * wx;
                return top * (1 - wy) + bottom * wy;
            };
            const float m = blend(mean);
            const float t = m * (1 + k * (blend(spread) / R - 1));
            // Flat paper with a little noise stays paper.
            out[x] = row[x] < t && row[x] < m - 12 ? 1 : 0;
        }
    }
    return mask;
}

std::vector<Component> components(const std::vector<std::uint8_t>& mask, int w, int h)
{
    std::vector<int> label(mask.size(), 0);
    std::vector<int> parent{0};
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
        if (a != b)
            parent[size_t(std::max(a, b))] = std::min(a, b);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (!mask[i])
                continue;
            int l = 0;
            // Neighbours already visited: left, and the three above.
            const int nx[4] = {x - 1, x - 1, x, x + 1};
            const int ny[4] = {y, y - 1, y - 1, y - 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || nx[k] >= w || ny[k] < 0)
                    continue;
                const int n = label[size_t(ny[k]) * size_t(w) + size_t(nx[k])];
                if (n == 0)
                    continue;
                if (l == 0)
                    l = n;
                else
                    unite(l, n);
            }
            if (l == 0) {
                l = int(parent.size());
                parent.push_back(l);
            }
            label[i] = l;
        }
    std::vector<int> index(parent.size(), -1);
    std::vector<Component> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int l = label[size_t(y) * size_t(w) + size_t(x)];
            if (l == 0)
                continue;
            const int root = find(l);
            int& k = index[size_t(root)];
            if (k < 0) {
                k = int(out.size());
                out.push_back({x, y, x, y, 0});
            }
            Component& c = out[size_t(k)];
            c.x1 = std::min(c.x1, x);
            c.x2 = std::max(c.x2, x);
            c.y1 = std::min(c.y1, y);
            c.y2 = std::max(c.y2, y);
            ++c.area;
        }
    return out;
}

} // namespace vesikon::zonedetail
