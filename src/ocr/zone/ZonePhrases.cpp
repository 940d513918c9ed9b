// SPDX-License-Identifier: Apache-2.0
#include "ZonePhrases.h"

#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace vesikon {

namespace {

// A point of the image (pixel centres at whole numbers) in the frame the
// image is turned to.
QPointF turnPoint(QPointF p, int width, int height, int clockwiseTurn)
{
    switch (((clockwiseTurn % 360) + 360) % 360) {
    case 90:
        return {height - 1 - p.y(), p.x()};
    case 180:
        return {width - 1 - p.x(), height - 1 - p.y()};
    case 270:
        return {p.y(), width - 1 - p.x()};
    default:
        return p;
    }
}

// Pixels to 150-dpi units, as the word boxes are scaled: rounded to the
// nearest whole unit, halves to the even neighbour.
int units(double pixels, double dpi)
{
    return int(std::nearbyint(pixels * 150.0 / dpi));
}

double length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

// Zone characters stand 10 to the inch, whatever the document.
constexpr double kZoneCharactersPerInch = 10.0;

// Boxes in 150-dpi units of `from` dots per inch, brought to units of `to`.
void rescale(SWords& phrases, double from, double to)
{
    const double f = from / to;
    const auto at = [f](int v) { return int(std::nearbyint(v * f)); };
    for (SWord& p : phrases) {
        p.x1 = at(p.x1);
        p.y1 = at(p.y1);
        p.x2 = at(p.x2);
        p.y2 = at(p.y2);
    }
}

} // namespace

SWord zoneLinePhrase(const ZoneLine& line, int width, int height, int clockwiseTurn, double dpi)
{
    if (dpi <= 0)
        dpi = 150;
    std::array<QPointF, 4> c;
    for (size_t i = 0; i < 4; ++i)
        // +0.5: from pixel centres to pixel edges, where boxes are counted.
        c[i] = turnPoint(line.corners[i], width, height, clockwiseTurn) + QPointF(0.5, 0.5);
    double left = c[0].x(), right = c[0].x(), middle = 0;
    for (const QPointF& p : c) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        middle += p.y() / 4;
    }
    const double half = length(c[3] - c[0]) / 2;
    SWord w;
    w.text = line.text;
    w.x1 = units(left, dpi);
    w.y1 = units(middle - half, dpi);
    w.x2 = units(right, dpi);
    w.y2 = units(middle + half, dpi);
    return w;
}

std::optional<ZoneReading> correctZonePhrases(const QImage& image, int clockwiseTurn, double dpi,
                                              SWords& phrases)
{
    std::optional<ZoneReading> zone = readZone(image, clockwiseTurn);
    if (zone)
        placeZonePhrases(*zone, image.size(), clockwiseTurn, dpi, phrases);
    return zone;
}

void placeZonePhrases(const ZoneReading& zone, QSize imageSize, int clockwiseTurn, double dpi,
                      SWords& phrases)
{
    if (zone.lines.empty())
        return;
    if (dpi <= 0)
        dpi = 150;
    // An image whose resolution is not what the program takes it for (a
    // photo, a picked file) puts the zone lines too close together or too
    // far apart for the zone templates, whose offsets are in 150-dpi units of
    // the document. The zone's pitch gives the true resolution: the page's
    // phrases are brought to its units.
    const double zoneDpi = zone.pitch * kZoneCharactersPerInch;
    if (zoneDpi > 0 && std::abs(dpi / zoneDpi - 1.0) >= 0.15) {
        rescale(phrases, dpi, zoneDpi);
        dpi = zoneDpi;
    }
    const int w = imageSize.width(), h = imageSize.height();

    // The zone's area in the frame of the phrases, widened by half a line
    // above and below and a cell at either end, so that what the engine made
    // of the zone (cut, merged or spilling over) falls inside.
    const ZoneLine& first = zone.lines.front();
    const ZoneLine& last = zone.lines.back();
    const QPointF along =
        (first.corners[1] - first.corners[0]) / length(first.corners[1] - first.corners[0]);
    const QPointF across = first.corners[3] - first.corners[0];
    const QPointF growAlong = along * zone.pitch;
    const QPointF growAcross = across / 2;
    const std::array<QPointF, 4> area = {
        first.corners[0] - growAlong - growAcross,
        first.corners[1] + growAlong - growAcross,
        last.corners[2] + growAlong + growAcross,
        last.corners[3] - growAlong + growAcross,
    };
    QPolygonF polygon;
    for (const QPointF& p : area) {
        const QPointF t = turnPoint(p, w, h, clockwiseTurn) + QPointF(0.5, 0.5);
        polygon << QPointF(t.x() * 150.0 / dpi, t.y() * 150.0 / dpi);
    }

    SWords lines;
    for (const ZoneLine& line : zone.lines)
        lines.push_back(zoneLinePhrase(line, w, h, clockwiseTurn, dpi));

    // The zone lines take the place of the first phrase that lay on the
    // zone; when the engine read nothing there, the place the reading order
    // gives them.
    SWords kept;
    std::optional<size_t> at;
    for (const SWord& p : phrases) {
        const QPointF centre((p.x1 + p.x2) / 2.0, (p.y1 + p.y2) / 2.0);
        if (polygon.containsPoint(centre, Qt::OddEvenFill)) {
            if (!at)
                at = kept.size();
            continue;
        }
        kept.push_back(p);
    }
    if (!at) {
        at = kept.size();
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i].y1 > lines.front().y1) {
                at = i;
                break;
            }
    }
    kept.insert(kept.begin() + ptrdiff_t(*at), lines.begin(), lines.end());
    phrases = std::move(kept);
}

} // namespace vesikon
