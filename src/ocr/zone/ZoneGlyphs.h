// SPDX-License-Identifier: Apache-2.0
#pragma once

// Glyphs of the 37 zone characters, taken from the public-domain OCR-B font
// (Debian's fonts-ocr-b) and from DejaVu Sans Mono through FreeType, and drawn
// as matching templates at the canonical cell size the zone reader samples
// lines to.

#include "ZoneCheck.h"

#include <QByteArray>
#include <QPainterPath>
#include <QString>
#include <array>
#include <iterator>
#include <memory>
#include <vector>

namespace vesikon::zonedetail {

// Canonical cell: zone lines are resampled so that one character pitch is
// kPitch pixels and the height of the glyphs (digits and capitals, averaged
// as the line measure takes them) is kGlyphHeight pixels; the baseline sits at
// kBaseline from the top of the template window.
inline constexpr int kPitch = 20;
inline constexpr double kGlyphHeight = 21.0;
inline constexpr int kWindowWidth = kPitch + 2;
inline constexpr int kWindowHeight = 30;
inline constexpr double kBaseline = 26.0;
// The fonts whose glyphs the reader matches: OCR-B, which the zone standard
// prescribes, and a plain monospaced sans (DejaVu Sans Mono), which some
// specimen and home-made cards print their zones with.
inline constexpr size_t kFonts = 2;
inline constexpr size_t kOcrB = 0;

// Outlines of the zone characters in units of a 1000-unit em (y down,
// baseline at 0).
struct GlyphOutlines {
    std::array<QPainterPath, kZoneSymbols> paths;
    double advance = 723; // the fonts are monospaced
    // Height that the line measure stands for: that of the taller glyphs
    // among digits and capitals (OCR-B capitals are about 700 high, its
    // digits 770).
    double height = 770;
};

// Loads the outlines of font `font` once per process from the installed
// font file; nullptr when it cannot be found or read. Without OCR-B no zone
// is read, and the caller keeps what the OCR engine gave.
const GlyphOutlines* zoneFontOutlines(size_t font);
// The file of font `font`, or an empty string when it is missing.
QString zoneFontPath(size_t font);

// One template: kWindowWidth x kWindowHeight values, zero mean and unit
// length, so that a dot product with a window of the line gives the
// normalised cross-correlation once the window's own spread is divided out.
struct GlyphTemplate {
    std::array<float, kWindowWidth * kWindowHeight> v{};
};

// Templates of all 37 symbols of one font drawn with strokes `weight` font
// units bolder than the font's and a Gaussian blur of `sigma` canonical
// pixels (the blur of the scan, as it comes out after resampling).
struct GlyphBank {
    bool valid = false; // false when the font is missing
    double sigma = 0;
    double weight = 0;
    std::array<GlyphTemplate, kZoneSymbols> glyphs;
};

// The banks of every font, blur level and stroke weight, built once per
// process (read from the program folder's cache file of them,
// "zone-glyphs.cache", when it fits
// the fonts installed); empty when OCR-B is missing.
const std::vector<GlyphBank>& glyphBanks();
// The banks kept in the cache file `file` when its head is the one the
// fonts installed now give (their files' names, sizes and dates, and the
// sizes the banks are drawn at), else drawn, and kept there unless OCR-B is
// missing.
std::vector<GlyphBank> cachedGlyphBanks(const QString& file);
// What that head is now.
QByteArray glyphCacheHead();
inline constexpr double kSigmas[] = {0.6, 1.1, 1.7, 2.5};
inline constexpr double kWeights[] = {0, 50};
// Index of a bank in glyphBanks().
inline constexpr size_t bankIndex(size_t font, size_t sigma, size_t weight)
{
    return (font * std::size(kWeights) + weight) * std::size(kSigmas) + sigma;
}

// Draws `path` (font units) into a float image of w x h with x scale sx, y
// scale sy, the glyph origin at (ox, oy) and strokes `weight` font units
// bolder, ink = 1.
std::vector<float> drawGlyph(const QPainterPath& path, int w, int h, double ox, double oy,
                             double sx, double sy, double weight = 0);

} // namespace vesikon::zonedetail
