// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>

namespace vesikon::image {

// Pure image operations of the program over QImage. None of them touches
// its argument; a null image in gives a null image out.

// Grey copy (8-bit, Format_Grayscale8) for the OCR working image. A grey
// image comes back unchanged.
QImage toGrey(const QImage& image);

// Turns by `quarterTurns` quarter turns. Positive turns are counter-clockwise,
// as the image library of the original counted its angles, so +1 turns the
// top edge to the left. Quarter turns map pixels exactly: there is nothing
// to smooth and no corner to fill.
QImage turn(const QImage& image, int quarterTurns);

// Turns a page upright by the OCR engine's rotation code: 1 by +90 degrees,
// 2 by -90 degrees, 3 by 180 degrees, any other code not at all.
QImage turnByRotationCode(const QImage& image, int rotationCode);

// The part of `image` inside `rect`, clipped to the image; null when nothing
// of the rectangle lies on the image.
QImage cropToRect(const QImage& image, const QRect& rect);

// The rectangle left when the uniform border of `colour` is cut away from
// every side. A pixel belongs to the border when each of its red, green and
// blue values lies within `tolerance` of the colour's (alpha is ignored).
// An image that is border all over gives its whole rectangle: a blank scan
// stays as it came rather than vanishing.
QRect borderlessRect(const QImage& image, QRgb colour, int tolerance);
// `image` cropped to borderlessRect().
QImage cutBorder(const QImage& image, QRgb colour = qRgb(255, 255, 255), int tolerance = 0);

// Zoom factor that shows all of an image of `imageSize` inside `area`,
// keeping its aspect (enlarging small images too); 1.0 for empty sizes.
double fitScale(const QSize& imageSize, const QSize& area);

// Dots per inch stored with the image (Qt gives new images 96), and
// setting it; files written by the codecs carry it.
double dotsPerInch(const QImage& image);
void setDotsPerInch(QImage& image, double dpi);

} // namespace vesikon::image
