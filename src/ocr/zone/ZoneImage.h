// SPDX-License-Identifier: Apache-2.0
#pragma once

// Small image helpers of the zone reader: a grey image as plain bytes, blur,
// sampling between pixels, local thresholding and connected components.

#include <QImage>
#include <QLoggingCategory>
#include <cstdint>
#include <vector>

namespace vesikon::zonedetail {

// Debug output of the zone reader: QT_LOGGING_RULES="vesikon.zone.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcZone)

// An 8-bit grey image (shared, as QImage shares its pixels).
struct Grey {
    int w = 0;
    int h = 0;
    QImage image; // Format_Grayscale8

    const std::uint8_t* row(int y) const { return image.constScanLine(y); }
    std::uint8_t at(int x, int y) const { return row(y)[x]; }
    bool empty() const { return w == 0 || h == 0; }
};

// The image as 8-bit grey (any format QImage reads).
Grey toGrey(const QImage& image);
// Half the size, each pixel the mean of four.
Grey halve(const Grey& g);
// The image turned a quarter clockwise `quarters` times.
Grey turned(const Grey& g, int quarters);

// Grey value at a point between pixels (bilinear); outside: the nearest edge.
float sample(const Grey& g, double x, double y);

// Separable Gaussian blur of a float image in place.
void gaussianBlur(std::vector<float>& v, int w, int h, double sigma);

// Ink mask by a local threshold (Sauvola): a pixel is ink when it is darker
// than the mean of its `window` neighbourhood by enough of its spread;
// `sensitivity` (Sauvola's k) is how much darker: less takes in fainter
// print, as of a photograph out of focus or in the fall-off of the lamp,
// and more of the paper's grain besides.
inline constexpr float kScanInk = 0.25f;
inline constexpr float kFaintInk = 0.15f;
std::vector<std::uint8_t> inkMask(const Grey& g, int window, float sensitivity = kScanInk);

struct Component {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // inclusive box
    int area = 0;

    int width() const { return x2 - x1 + 1; }
    int height() const { return y2 - y1 + 1; }
    double cx() const { return (x1 + x2) / 2.0; }
    double cy() const { return (y1 + y2) / 2.0; }
};

// 8-connected components of the mask (value != 0).
std::vector<Component> components(const std::vector<std::uint8_t>& mask, int w, int h);

} // namespace vesikon::zonedetail
