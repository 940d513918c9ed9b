// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vesikon {

// Image files of the program: JPEG through libjpeg, TIFF through libtiff,
// PNG through libpng, and BMP, GIF, ICO and the X and PNM formats through
// Qt's image readers; a file cut short is refused in every one of them.
// Every failure is an EException with a Turkish message naming the file;
// what the libraries say goes to the log ("vesikon.images").

// libjpeg's own default quality, used by the image library of the original.
inline constexpr int kDefaultJpegQuality = 75;

// The largest image the program takes, in pixels: an A3 page at 600 dpi
// (70 million) and a 10000 x 10000 picture fit; beyond it a forged header
// could ask for gigabytes. Larger images are refused as too large.
inline constexpr qint64 kMaxImagePixels = 120'000'000;
// The largest image file the program reads: an uncompressed 16-bit colour
// TIFF of kMaxImagePixels is under it. Larger files are refused unread.
inline constexpr qint64 kMaxImageFileBytes = qint64(768) << 20;

// What loading an image file gave: the picture and how many pages the file
// holds (a multi-page TIFF gives its first page).
struct LoadedImage {
    QImage image;
    int pageCount = 1;
};

// Loads an image file, choosing the decoder by the file's content, not its
// name (the working file of a read has no extension). Throws EException for
// a missing, empty, unreadable or unrecognised file, for a cut or damaged
// one (damagedImageMessage), and for one too large to take; a file is
// refused by its size and its header before any pixel memory is taken.
LoadedImage readImageFile(const QString& path);
// The picture of readImageFile().
QImage loadImageFile(const QString& path);

// The word for the clerk when only the first of `pageCount` pages was read;
// empty for a single page.
QString firstPageOnlyNote(int pageCount);

// The one message for an image file that ended early or whose data is
// damaged, whatever its format: the clerk scans the document again.
QString damagedImageMessage(const QString& what);

// Decoders and encoders over memory. `what` names the source in messages.
QImage decodeJpeg(const QByteArray& data, const QString& what);
QByteArray encodeJpeg(const QImage& image, int quality = kDefaultJpegQuality);
// The first page of a TIFF; `pageCount`, when given, receives the number of
// pages the file holds.
QImage decodeTiff(const QByteArray& data, const QString& what, int* pageCount = nullptr);
QByteArray encodeTiff(const QImage& image);
QImage decodePng(const QByteArray& data, const QString& what);

// Saves as JPEG or TIFF. The file is written beside its place under a
// temporary name and renamed over it when complete, so a crash never leaves
// a cut file. Grey images are stored grey, everything else as 8-bit RGB;
// the image's dots per inch go into the file.
void saveJpeg(const QImage& image, const QString& path, int quality = kDefaultJpegQuality);
void saveTiff(const QImage& image, const QString& path);

// Writes `bytes` to `path` atomically (temporary file, flushed to disk,
// renamed over the target). Throws EException on failure.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace vesikon
