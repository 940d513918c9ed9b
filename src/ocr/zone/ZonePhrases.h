// SPDX-License-Identifier: Apache-2.0
#pragma once

// Putting the zone reader's lines into the phrase list of a read side, in
// place of what the OCR engine made of the zone, so that the listing and the
// readers (the passport, German and Belgian templates) see the exact lines.

#include "ZoneReader.h"
#include "ocr/Words.h"

#include <QImage>
#include <optional>

namespace vesikon {

// Reads the zone of `image` and, when one is found, replaces the phrases
// that lie on it with one phrase per zone line: the line's 30, 36 or 44
// characters without spaces, in reading order, with a box in 150-dpi units
// where the line stands. When the zone's pitch (10 characters to the inch)
// says the image has another resolution than `dpi` by 15% or more, every
// phrase is brought to 150-dpi units of that resolution, as a read at the
// right resolution would have given them, so that the zone templates fit.
//
// `image` is the page as given; `clockwiseTurn` (0, 90, 180, 270) is the turn
// that brings it to the frame the phrase boxes are in (0 for the upright
// page the engine processed); `dpi` is the resolution of `image`, which
// scales pixels to 150-dpi units as the word boxes are scaled. The phrases
// are left as they are when no zone is found or the OCR-B font is missing.
// Returns the zone read, if any.
std::optional<ZoneReading> correctZonePhrases(const QImage& image, int clockwiseTurn, double dpi,
                                              SWords& phrases);

// The placing half of correctZonePhrases, for a zone read already: `zone`
// was read on an image of `imageSize` pixels that `clockwiseTurn` brings to
// the frame of `phrases`.
void placeZonePhrases(const ZoneReading& zone, QSize imageSize, int clockwiseTurn, double dpi,
                      SWords& phrases);

// The box of one zone line in 150-dpi units of the frame `clockwiseTurn`
// brings the image of `width` x `height` pixels to: the line's extent along
// the page, and its glyph height around its middle (a slanted line keeps the
// height of its glyphs, so that the line below does not fall into its box).
SWord zoneLinePhrase(const ZoneLine& line, int width, int height, int clockwiseTurn, double dpi);

} // namespace vesikon
