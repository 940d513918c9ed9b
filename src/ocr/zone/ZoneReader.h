// SPDX-License-Identifier: Apache-2.0
#pragma once

// Reading the machine-readable zone of a document image by matching each
// character cell against the OCR-B glyphs: the zone is located on the page
// (upright, turned a quarter or upside down), its lines are cut into cells at
// the pitch measured on the image, and every cell is compared with the 37
// zone characters drawn at the measured size. Check digits then settle the
// confusable readings they can decide.

#include "ZoneCheck.h"

#include <QImage>
#include <QPointF>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace vesikon {

struct ZoneLine {
    QString text;
    // Corners of the line's cells in pixels of the image as given, in the
    // order top-left, top-right, bottom-right, bottom-left as the line reads.
    std::array<QPointF, 4> corners;
    // Correlation of each cell with the glyph chosen for it (1 = perfect).
    std::vector<float> cellScores;
    // Cells a clerk should look at: the glyph matched weakly or nearly as
    // well as another one, and no fitting check digit vouches for the cell
    // (none can against a rival of the same check value, G against Q); all
    // cells of a zone that fails two check digits or more.
    std::vector<bool> doubtful;
    // Each cell's correlation with every glyph, in the order of kZoneAlphabet.
    std::vector<CellScores> glyphScores;
};

struct ZoneReading {
    ZoneFormat format = ZoneFormat::Unknown;
    std::vector<ZoneLine> lines;
    // Clockwise turn in degrees (0, 90, 180, 270) that makes the image
    // upright, as the zone reads.
    int rotation = 0;
    double pitch = 0;     // character pitch in pixels of the image
    double meanScore = 0; // mean of the cell scores

    QStringList texts() const;
};

// Reads the zone of `image`. `rotationHint` is the clockwise turn (0, 90,
// 180, 270) the OCR engine found for the page, or -1 when there is none:
// with it, lines running the way it says are looked for first (across the
// page for 0 and 180, down it for 90 and 270) and the other way only when
// none reads well, and it settles a zone that reads about as well both ways
// round. The zone's own `rotation` says which way up the page stands. No value when no zone is
// found, when the OCR-B font is missing, or when the cells match the glyphs too poorly for the
// lines to be trusted.
std::optional<ZoneReading> readZone(const QImage& image, int rotationHint = -1);

// Draws what every read matches against (the zone glyphs at each size) once
// for the process; later calls return at once, and a read started meanwhile
// waits for the drawing. Safe from any thread.
void prepareZoneReader();

} // namespace vesikon
