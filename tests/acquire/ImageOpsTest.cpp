// SPDX-License-Identifier: Apache-2.0
#include "acquire/ImageOps.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vesikon;

namespace {

// A 3 x 2 picture with one distinct colour per pixel, to follow pixels
// through turns:   R G B
//                  C M Y
QImage sixColours()
{
    QImage image(3, 2, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 0, 255),
                            qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(255, 255, 0)};
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, colours[i]);
    return image;
}

QString layout(const QImage& image)
{
    QString s;
    for (int y = 0; y < image.height(); ++y) {
        if (y)
            s += u'/';
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int key = (qRed(p) > 127) * 4 + (qGreen(p) > 127) * 2 + (qBlue(p) > 127);
            s += u"KBGCRMYW"_s[key];
        }
    }
    return s;
}

} // namespace

TEST(ImageOps, TurnsCountQuarterTurnsCounterClockwise)
{
    ASSERT_EQ(layout(sixColours()), u"RGB/CMY"_s);
    struct Case {
        int quarterTurns;
        QString expected;
    };
    const Case cases[] = {
        {0, u"RGB/CMY"_s},
        {1, u"BY/GM/RC"_s}, // counter-clockwise: the top row becomes the left
                            // column
        {-1, u"CR/MG/YB"_s},
        {2, u"YMC/BGR"_s},
        {3, u"CR/MG/YB"_s},
        {5, u"BY/GM/RC"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout(image::turn(sixColours(), c.quarterTurns)), c.expected) << c.quarterTurns;
}

TEST(ImageOps, RotationCodesOfTheOcrEngine)
{
    const QImage image = sixColours();
    EXPECT_EQ(layout(image::turnByRotationCode(image, 1)), u"BY/GM/RC"_s);
    EXPECT_EQ(layout(image::turnByRotationCode(image, 2)), u"CR/MG/YB"_s);
    EXPECT_EQ(layout(image::turnByRotationCode(image, 3)), u"YMC/BGR"_s);
    for (int other : {0, 4, -1, 90})
        EXPECT_EQ(layout(image::turnByRotationCode(image, other)), u"RGB/CMY"_s) << other;
}

TEST(ImageOps, TurnKeepsResolutionPerAxis)
{
    QImage image(4, 2, QImage::Format_RGB32);
    image.setDotsPerMeterX(1000);
    image.setDotsPerMeterY(2000);
    const QImage turned = image::turn(image, 1);
    EXPECT_EQ(turned.size(), QSize(2, 4));
    EXPECT_EQ(turned.dotsPerMeterX(), 2000);
    EXPECT_EQ(turned.dotsPerMeterY(), 1000);
}

TEST(ImageOps, GreyConversion)
{
    QImage image(3, 1, QImage::Format_RGB888);
    image.setPixel(0, 0, qRgb(255, 255, 255));
    image.setPixel(1, 0, qRgb(0, 0, 0));
    image.setPixel(2, 0, qRgb(255, 0, 0));
    image::setDotsPerInch(image, 300);
    const QImage grey = image::toGrey(image);
    ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(grey.constScanLine(0)[0], 255);
    EXPECT_EQ(grey.constScanLine(0)[1], 0);
    EXPECT_EQ(grey.constScanLine(0)[2], 77); // 0.299 of red
    EXPECT_NEAR(image::dotsPerInch(grey), 300, 0.1);
    EXPECT_TRUE(image::toGrey(QImage()).isNull());
}

TEST(ImageOps, GreyIsTheSameWhateverTheColourRowsLookLike)
{
    // Odd width: rows of three-byte pixels are padded to whole words.
    QImage colour(37, 5, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            colour.setPixel(x, y, qRgb(int(seed >> 8) & 255, int(seed >> 16) & 255, int(seed >> 24)));
        }
    const QImage expected = image::toGrey(colour);
    for (QImage::Format format : {QImage::Format_RGB888, QImage::Format_BGR888,
                                  QImage::Format_ARGB32, QImage::Format_RGBX8888}) {
        SCOPED_TRACE(int(format));
        EXPECT_EQ(image::toGrey(colour.convertToFormat(format)), expected);
    }
}

TEST(ImageOps, CropToRectangleIsClippedToTheImage)
{
    const QImage image = sixColours();
    EXPECT_EQ(layout(image::cropToRect(image, QRect(1, 0, 2, 2))), u"GB/MY"_s);
    EXPECT_EQ(layout(image::cropToRect(image, QRect(2, 1, 10, 10))), u"Y"_s);
    EXPECT_TRUE(image::cropToRect(image, QRect(5, 5, 3, 3)).isNull());
    EXPECT_TRUE(image::cropToRect(image, QRect()).isNull());
}

TEST(ImageOps, WhiteBorderIsCutWithTolerance)
{
    // A 10 x 8 white page with a dark 3 x 2 block at (4, 3) and one
    // nearly-white pixel (254) at (1, 1).
    QImage page(10, 8, QImage::Format_RGB888);
    page.fill(Qt::white);
    for (int y = 3; y < 5; ++y)
        for (int x = 4; x < 7; ++x)
            page.setPixel(x, y, qRgb(20, 30, 40));
    page.setPixel(1, 1, qRgb(254, 255, 255));

    struct Case {
        const char* name;
        QImage image;
        int tolerance;
        QRect expected;
    };
    QImage blank(5, 4, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QImage noBorder(5, 4, QImage::Format_Grayscale8);
    noBorder.fill(0);
    const Case cases[] = {
        {"pure white only", page, 0, QRect(QPoint(1, 1), QPoint(6, 4))},
        {"near white counts with tolerance", page, 1, QRect(4, 3, 3, 2)},
        {"all border keeps the image", blank, 0, blank.rect()},
        {"no border keeps the image", noBorder, 0, noBorder.rect()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(image::borderlessRect(c.image, qRgb(255, 255, 255), c.tolerance), c.expected)
            << c.name;
        EXPECT_EQ(image::cutBorder(c.image, qRgb(255, 255, 255), c.tolerance).size(),
                  c.expected.size())
            << c.name;
    }
    // Another border colour.
    QImage framed(6, 6, QImage::Format_RGB32);
    framed.fill(Qt::black);
    framed.setPixel(2, 3, qRgb(255, 255, 255));
    EXPECT_EQ(image::borderlessRect(framed, qRgb(0, 0, 0), 0), QRect(2, 3, 1, 1));
}

TEST(ImageOps, FitScale)
{
    EXPECT_DOUBLE_EQ(image::fitScale(QSize(200, 100), QSize(100, 100)), 0.5);
    EXPECT_DOUBLE_EQ(image::fitScale(QSize(100, 200), QSize(100, 100)), 0.5);
    EXPECT_DOUBLE_EQ(image::fitScale(QSize(50, 25), QSize(100, 100)), 2.0);
    EXPECT_DOUBLE_EQ(image::fitScale(QSize(), QSize(100, 100)), 1.0);
}
