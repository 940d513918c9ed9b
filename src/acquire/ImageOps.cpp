// SPDX-License-Identifier: Apache-2.0
#include "ImageOps.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vesikon::image {
namespace {

constexpr double kInchesPerMeter = 39.37007874015748;

// Rows of 32-bit pixels whatever the source format, so that the border scan
// reads every pixel the same way.
QImage asRgb32(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.convertToFormat(QImage::Format_RGB32);
    }
}

} // namespace

namespace {

// ITU-R BT.601 luma in 8.8 fixed point: 0.299 R + 0.587 G + 0.114 B.
inline uchar luma(int r, int g, int b)
{
    return uchar((r * 77 + g * 150 + b * 29 + 128) >> 8);
}

} // namespace

QImage toGrey(const QImage& image)
{
    if (image.isNull() || image.format() == QImage::Format_Grayscale8)
        return image;
    QImage grey(image.size(), QImage::Format_Grayscale8);
    if (grey.isNull())
        return {};
    grey.setDotsPerMeterX(image.dotsPerMeterX());
    grey.setDotsPerMeterY(image.dotsPerMeterY());
    const int width = image.width();
    if (image.format() == QImage::Format_RGB888) {
        // A scanner's and a PNG's usual colour rows, read as they are: a
        // page converted to 32-bit pixels first costs a copy of the page.
        for (int y = 0; y < image.height(); ++y) {
            const uchar* in = image.constScanLine(y);
            uchar* out = grey.scanLine(y);
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = luma(in[0], in[1], in[2]);
        }
        return grey;
    }
    const QImage rgb = asRgb32(image);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < width; ++x)
            out[x] = luma(qRed(in[x]), qGreen(in[x]), qBlue(in[x]));
    }
    return grey;
}

QImage turn(const QImage& image, int quarterTurns)
{
    const int q = ((quarterTurns % 4) + 4) % 4;
    if (image.isNull() || q == 0)
        return image;
    // QTransform turns clockwise on the screen for positive angles (y runs
    // down); our positive sense is counter-clockwise.
    QImage turned = image.transformed(QTransform().rotate(-90.0 * q));
    turned.setDotsPerMeterX(q % 2 ? image.dotsPerMeterY() : image.dotsPerMeterX());
    turned.setDotsPerMeterY(q % 2 ? image.dotsPerMeterX() : image.dotsPerMeterY());
    return turned;
}

QImage turnByRotationCode(const QImage& image, int rotationCode)
{
    switch (rotationCode) {
    case 1:
        return turn(image, 1);
    case 2:
        return turn(image, -1);
    case 3:
        return turn(image, 2);
    default:
        return image;
    }
}

QImage cropToRect(const QImage& image, const QRect& rect)
{
    const QRect r = rect.normalized().intersected(image.rect());
    if (image.isNull() || r.isEmpty())
        return {};
    return image.copy(r);
}

QRect borderlessRect(const QImage& image, QRgb colour, int tolerance)
{
    if (image.isNull())
        return {};
    const QImage rgb = asRgb32(image);
    const int cr = qRed(colour), cg = qGreen(colour), cb = qBlue(colour);
    auto isBorder = [&](QRgb p) {
        return std::abs(qRed(p) - cr) <= tolerance && std::abs(qGreen(p) - cg) <= tolerance &&
               std::abs(qBlue(p) - cb) <= tolerance;
    };
    auto row = [&](int y) { return reinterpret_cast<const QRgb*>(rgb.constScanLine(y)); };
    auto rowIsBorder = [&](int y) {
        const QRgb* line = row(y);
        return std::all_of(line, line + rgb.width(), isBorder);
    };
    int top = 0;
    while (top < rgb.height() && rowIsBorder(top))
        ++top;
    if (top == rgb.height())
        return image.rect(); // border all over: keep the scan as it came
    int bottom = rgb.height() - 1;
    while (bottom > top && rowIsBorder(bottom))
        --bottom;
    auto columnIsBorder = [&](int x) {
        for (int y = top; y <= bottom; ++y) {
            if (!isBorder(row(y)[x]))
                return false;
        }
        return true;
    };
    int left = 0;
    while (columnIsBorder(left))
        ++left; // stops: some row between top and bottom is not all border
    int right = rgb.width() - 1;
    while (right > left && columnIsBorder(right))
        --right;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage cutBorder(const QImage& image, QRgb colour, int tolerance)
{
    const QRect r = borderlessRect(image, colour, tolerance);
    if (image.isNull() || r == image.rect())
        return image;
    return image.copy(r);
}

double fitScale(const QSize& imageSize, const QSize& area)
{
    if (imageSize.isEmpty() || area.isEmpty())
        return 1.0;
    return std::min(double(area.width()) / imageSize.width(),
                    double(area.height()) / imageSize.height());
}

double dotsPerInch(const QImage& image)
{
    return image.dotsPerMeterX() / kInchesPerMeter;
}

void setDotsPerInch(QImage& image, double dpi)
{
    const int dpm = int(std::lround(dpi * kInchesPerMeter));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
}

} // namespace vesikon::image
