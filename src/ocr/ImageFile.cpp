// SPDX-License-Identifier: Apache-2.0
#include "ImageFile.h"

#include "app/Errors.h"

#include <QFile>
#include <QImageReader>
#include <memory>
#include <optional>
#include <tiffio.h>

namespace vesikon {
namespace {

// Far beyond any flat-bed page (A4 at 600 dpi is 35 million pixels), low
// enough that a forged header cannot ask for gigabytes.
constexpr qint64 kMaxPixels = 120'000'000;

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct TiffBufferFree {
    void operator()(void* p) const { _TIFFfree(p); }
};

[[noreturn]] void unreadable(const QString& path, const QString& reason)
{
    HataVer(QStringLiteral("Resim dosyası okunamadı: %1 (%2)").arg(path, reason));
}

bool looksLikeTiff(const QByteArray& head)
{
    return head.startsWith("II*\0") || head.startsWith("MM\0*") || head.startsWith("II+\0") ||
           head.startsWith("MM\0+");
}

// An 8-bit grey page in strips, as the working file is written, is read row
// by row as it stands; nullopt for any other kind of TIFF. The general path
// makes R, G and B of every grey byte and takes the grey back from them.
std::optional<QImage> readGreyRows(TIFF* tif, uint32_t width, uint32_t height)
{
    uint16_t samples = 1, bits = 1, photometric = 0, orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || samples != 1 || bits != 8 ||
        photometric != PHOTOMETRIC_MINISBLACK || orientation != ORIENTATION_TOPLEFT ||
        TIFFIsTiled(tif) || TIFFScanlineSize64(tif) != int64_t(width))
        return std::nullopt;
    QImage grey(int(width), int(height), QImage::Format_Grayscale8);
    if (grey.isNull())
        return std::nullopt;
    for (uint32_t row = 0; row < height; ++row)
        if (TIFFReadScanline(tif, grey.scanLine(int(row)), row, 0) < 0)
            return std::nullopt;
    return grey;
}

QImage readTiff(const QString& path)
{
    TiffHandle tif(TIFFOpen(QFile::encodeName(path).constData(), "r"));
    if (!tif)
        unreadable(path, QStringLiteral("TIFF açılamadı"));
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0 || qint64(width) * qint64(height) > kMaxPixels)
        unreadable(path, QStringLiteral("geçersiz resim boyutu %1 x %2").arg(width).arg(height));
    if (std::optional<QImage> grey = readGreyRows(tif.get(), width, height))
        return *std::move(grey);
    std::unique_ptr<void, TiffBufferFree> raster(
        _TIFFmalloc(tmsize_t(qint64(width) * qint64(height) * 4)));
    if (!raster)
        unreadable(path, QStringLiteral("bellek yetersiz"));
    auto* pixels = static_cast<uint32_t*>(raster.get());
    if (!TIFFReadRGBAImageOriented(tif.get(), width, height, pixels, ORIENTATION_TOPLEFT, 1))
        unreadable(path, QStringLiteral("TIFF verisi bozuk"));
    // The raster holds R, G, B, A bytes in that order: Qt's RGBA8888. The grey
    // conversion is then the same as for every other format.
    const QImage rgba(reinterpret_cast<const uchar*>(pixels), int(width), int(height),
                      qsizetype(width) * 4, QImage::Format_RGBA8888);
    QImage grey = rgba.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        unreadable(path, QStringLiteral("bellek yetersiz"));
    return grey;
}

} // namespace

QImage readGreyImageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        unreadable(path, file.exists() ? file.errorString() : QStringLiteral("dosya yok"));
    const QByteArray head = file.peek(4);
    file.close();
    if (looksLikeTiff(head))
        return readTiff(path);

    // Qt refuses pictures above 128 MB by default, less than a 600 dpi A4
    // colour page takes; ours are held to kMaxPixels above, at up to 8 bytes
    // a pixel (16-bit colour). The image files of the program set the same.
    QImageReader::setAllocationLimit(int(kMaxPixels * 8 >> 20));
    QImageReader reader(path);
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels)
        unreadable(
            path,
            QStringLiteral("geçersiz resim boyutu %1 x %2").arg(size.width()).arg(size.height()));
    QImage image = reader.read();
    if (image.isNull())
        unreadable(path, reader.errorString());
    return image.convertToFormat(QImage::Format_Grayscale8);
}

} // namespace vesikon
