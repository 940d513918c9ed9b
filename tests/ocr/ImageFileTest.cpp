// SPDX-License-Identifier: Apache-2.0
// Image files as the OCR reads them: the working file without extension
// (TIFF or JPEG), sample PNG and JPEG files, and files that are broken.
#include "ocr/ImageFile.h"

#include "TiffWriter.h"
#include "app/Errors.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

QString errorOf(const QString& path)
{
    try {
        readGreyImageFile(path);
    } catch (const EException& e) {
        return e.message();
    }
    return u"(no error)"_s;
}

QImage testPattern()
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 20; ++y)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

TEST(ImageFile, FormatIsTakenFromTheContentsNotTheName)
{
    QTemporaryDir dir;
    const QImage pattern = testPattern();
    const QString tiff = dir.filePath(u"lastimage"_s);
    test::writeGreyTiff(pattern.convertToFormat(QImage::Format_Grayscale8), tiff);
    const QString jpeg = dir.filePath(u"lastimage-jpeg"_s);
    ASSERT_TRUE(pattern.save(jpeg, "JPEG", 95));
    const QString png = dir.filePath(u"scan.tiff"_s); // a PNG under a misleading name
    ASSERT_TRUE(pattern.save(png, "PNG"));

    for (const QString& path : {tiff, jpeg, png}) {
        const QImage grey = readGreyImageFile(path);
        ASSERT_EQ(grey.size(), QSize(64, 40)) << qPrintable(path);
        EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
        EXPECT_LT(qGray(grey.pixel(5, 5)), 20) << qPrintable(path);
        EXPECT_GT(qGray(grey.pixel(50, 30)), 235) << qPrintable(path);
    }
}

TEST(ImageFile, GreyWorkingFileReadsBackPixelForPixel)
{
    QTemporaryDir dir;
    QImage grey(53, 21, QImage::Format_Grayscale8); // rows padded in memory, not in the file
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = uchar((x * 37 + y * 101) % 256);
    const QString path = dir.filePath(u"lastimage"_s);
    test::writeGreyTiff(grey, path);
    EXPECT_EQ(readGreyImageFile(path), grey);
}

TEST(ImageFile, BrokenFilesGiveAClearError)
{
    QTemporaryDir dir;
    const QImage pattern = testPattern();
    const QString cutTiff = dir.filePath(u"cut"_s);
    test::writeGreyTiff(pattern.convertToFormat(QImage::Format_Grayscale8), cutTiff);
    writeBytes(cutTiff, fileBytes(cutTiff).left(40));
    const QString text = dir.filePath(u"notes.jpg"_s);
    writeBytes(text, "Kimlik bilgileri");
    const QString empty = dir.filePath(u"empty.png"_s);
    writeBytes(empty, QByteArray());
    const QString missing = dir.filePath(u"yok.tiff"_s);

    for (const QString& path : {cutTiff, text, empty, missing}) {
        const QString message = errorOf(path);
        EXPECT_TRUE(message.startsWith(u"Resim dosyası okunamadı: "_s + path))
            << qPrintable(message);
    }
}

} // namespace
