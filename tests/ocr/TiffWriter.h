// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QFile>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <tiffio.h>

namespace vesikon::test {

// Writes an 8-bit grey image as an uncompressed TIFF, as the program's
// working file is written.
inline void writeGreyTiff(const QImage& grey, const QString& path)
{
    ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(QFile::encodeName(path).constData(), "w"),
                                               [](TIFF* t) { TIFFClose(t); });
    ASSERT_TRUE(tif);
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, uint32_t(grey.width()));
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, uint32_t(grey.height()));
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    for (int y = 0; y < grey.height(); ++y)
        ASSERT_EQ(
            TIFFWriteScanline(tif.get(), const_cast<uchar*>(grey.constScanLine(y)), uint32_t(y), 0),
            1);
}

} // namespace vesikon::test
