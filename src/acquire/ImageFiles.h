#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vesikon {

// Image files of the program: JPEG through libjpeg, TIFF through libtiff,
// the rest (PNG, BMP, ...) through Qt's image readers. Every failure is an
// EException with a Turkish message naming the file.

// libjpeg's own default quality, used by the image library of the original.
inline constexpr int kDefaultJpegQuality = 75;

// Loads an image file, choosing the decoder by the file's content, not its
// name (the working file "temp/lastimage" has no extension). Throws
// EException for a missing, empty, unreadable, cut or unrecognised file.
QImage loadImageFile(const QString& path);

// Decoders and encoders over memory. `what` names the source in messages.
QImage decodeJpeg(const QByteArray& data, const QString& what);
QByteArray encodeJpeg(const QImage& image, int quality = kDefaultJpegQuality);
QImage decodeTiff(const QByteArray& data, const QString& what);
QByteArray encodeTiff(const QImage& image);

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
