#pragma once

// Synthetic zone documents for the zone benchmark: random but well-formed
// zones (with document numbers full of confusable characters) drawn in OCR-B
// on a card with some text above, at a given resolution, then slanted,
// blurred, speckled and JPEG-compressed like a cheap scan.

#include <QImage>
#include <QStringList>
#include <random>

namespace vesikon::bench {

struct SyntheticDocument {
    QImage image;
    QStringList lines;
};

// One document at `dpi`, slanted by up to `maxSkew` degrees either way;
// `rng` decides everything else. Empty image when the glyph outlines are
// missing.
SyntheticDocument makeSyntheticDocument(double dpi, double maxSkew, std::mt19937& rng);

} // namespace vesikon::bench
