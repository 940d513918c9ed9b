// SPDX-License-Identifier: Apache-2.0
#pragma once

// Matching the cells of a located zone line against the glyphs: the line is
// resampled to the canonical cell size, the blur, stroke weight and glyph
// height of the print are measured on it, and every cell is correlated with
// every glyph.

#include "ZoneCheck.h"
#include "ZoneGlyphs.h"
#include "ZoneImage.h"
#include "ZoneLocate.h"

#include <vector>

namespace vesikon::zonedetail {

// How far a cell's glyph may sit from where the pitch grid puts it, in
// canonical pixels (a pitch is kPitch).
inline constexpr int kShiftX = 3;
inline constexpr int kShiftY = 3;
// Canonical pixels left of the first and right of the last cell sampled.
inline constexpr int kMargin = kPitch + kShiftX + 2;
inline constexpr int kStripHeight = kWindowHeight + 2 * kShiftY;
inline constexpr int kWindowSize = kWindowWidth * kWindowHeight;

// The page and its halvings, so that lines of a fine scan are sampled from a
// level where one canonical pixel covers about one page pixel.
struct Pages {
    std::vector<Grey> levels;

    const Grey& levelFor(double pitch, double& factor);
};

// A zone line resampled to the canonical cell: ink 1, paper 0.
struct Strip {
    int w = 0;
    std::vector<float> v;
};

// The cells `firstCell` to `firstCell + cellCount - 1` of `line`, with the
// glyph height scaled by `heightFactor`.
Strip sampleStrip(Pages& pages, const LineGeometry& line, int firstCell, int cellCount,
                  double heightFactor);

// One line as read: per cell the correlation with every glyph, the best of
// them, and where in the strip the best match sat.
struct LineRead {
    std::vector<CellScores> cells;
    std::vector<float> best;
    std::vector<int> dx, dy; // shift of the best match, canonical pixels
    Strip strip;             // the line as matched
    int stripCell = 0;       // strip cell of the line's first cell
    LineGeometry geometry;   // refined; its first cell is the line's first
    double mean = 0;
    size_t bank = 0;         // index of the glyph bank it was matched with
};

// Reads a line of `length` cells found as `line`, whose located cells may be
// a few more or fewer than the format's.
LineRead readLine(Pages& pages, LineGeometry line, int length);

// Mean best correlation (plus its lead over the runner-up) of every
// `step`-th cell with the middle blur bank: the measure that picks the
// reading direction.
double directionScore(Pages& pages, const LineGeometry& line);

// Settles the confusable readings of a zone (a letter or a digit of the
// document number and optional data, E or F of a name) by the zone's own
// glyphs: cells that the format or a fitting check digit vouches for (digits
// of dates, letters and fillers of names read clearly) are averaged into one
// picture per character, and a cell read as one of two confusable characters
// that its position allows takes the one whose picture it resembles more,
// allowing for the noise a picture of few cells keeps. Only the scores of
// such pairs are changed, and only where both pictures exist.
void settleByOwnGlyphs(ZoneFormat format, std::vector<LineRead>& lines);

} // namespace vesikon::zonedetail
