// SPDX-License-Identifier: Apache-2.0
#pragma once

// Finding the lines of a machine-readable zone on a grey page: rows of
// glyph-sized blobs at a fixed pitch, two or three of them stacked at the
// same pitch and slant.

#include "ZoneCheck.h"
#include "ZoneImage.h"

#include <QPointF>
#include <vector>

namespace vesikon::zonedetail {

// One zone line in the pixels of the page it was found on.
struct LineGeometry {
    QPointF origin;    // on the baseline, at the centre of the first cell
    QPointF u{1, 0};   // along the line, in reading order
    QPointF v{0, 1};   // across it, from the tops of the glyphs to the baseline
    double pitch = 0;  // from one cell to the next at the first cell, in pixels
    double height = 0; // glyph height at the first cell, in pixels
    int cells = 0;     // cells from the first ink to the last
    double fit = 0;    // share of glyphs that sit on the pitch grid
    // Relative change of the pitch (and the glyph height) from one cell to
    // the next: a line seen at a slant, as in a photograph, is printed
    // larger at its near end.
    double growth = 0;

    // Distance along the line from the first cell's centre to the centre of
    // cell `cell` (fractions between), in pixels.
    double along(double cell) const { return pitch * (cell + growth * cell * cell / 2); }
    // Size of the print at cell `cell`, relative to the first cell's.
    double scaleAt(double cell) const { return 1 + growth * cell; }
};

struct ZoneCandidate {
    ZoneFormat format = ZoneFormat::Unknown;
    std::vector<LineGeometry> lines; // top to bottom
    double quality = 0;              // for ordering candidates, higher is better
};

// Zone candidates on the page, best first, in the page's pixels. Without
// `quarter` the lines looked for run across the page, with it down the page
// (a page turned a quarter); either way a page turned half round is found as
// its lines reversed, which the reader sorts out. Rows are followed up to
// some 12 degrees off that way; `slant` (radians, clockwise) first turns the
// page back by that much, for a page lying further askew: a passport
// photographed on a table. A `quick` search looks at the finer sizes of the
// page only where the coarsest shows a zone; a page without one costs little.
// `ink` is how much darker than its surroundings print must be (see
// inkMask).
std::vector<ZoneCandidate> locateZones(const Grey& page, bool quarter, double slant = 0,
                                       bool quick = false, float ink = kScanInk);

// The coarsest look at the page: the longest row of print that could be a
// zone line with another beside it, in cells (0 when there is none). A row
// is of dark glyph-sized blobs of about one size, each the next's neighbour
// at a steady step, straight in any direction (turned, upside down or
// askew), taken at the size and with the faint threshold the zone search
// starts from; blobs run together into a bar (a soft line seen small) count
// by its length. Its partner runs beside it at the same step a line or two
// away.
int zoneLikeRows(const Grey& page);

// The same line read from its other end (the page turned half round).
LineGeometry reversed(const LineGeometry& line);

} // namespace vesikon::zonedetail
