#include "ImageFiles.h"

#include "FileWrite.h"
#include "ImageOps.h"
#include "app/Errors.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libjpeg's headers need FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>
#include <tiffio.h>

namespace vesikon {
namespace {

// Images above this many pixels are refused rather than risk the memory of
// the desk (a 600 dpi A3 colour scan has about 70 million).
constexpr qint64 kMaxPixels = qint64(1) << 28;

QString cutFileMessage(const QString& what)
{
    return QStringLiteral("Resim dosyası eksik, yarım kalmış: %1").arg(what);
}

QString corruptFileMessage(const QString& what, const QString& detail)
{
    if (detail.isEmpty())
        return QStringLiteral("Resim dosyası bozuk: %1").arg(what);
    return QStringLiteral("Resim dosyası bozuk: %1 (%2)").arg(what, detail);
}

QString tooLargeMessage(const QString& what)
{
    return QStringLiteral("Resim çok büyük, belleğe sığmıyor: %1").arg(what);
}

// ---------------------------------------------------------------------------
// JPEG through libjpeg. libjpeg reports errors by calling error_exit, which
// must not return; we longjmp back into the function that called setjmp.
// The functions that call setjmp hold no object with a destructor and only
// call C code, so the jump skips nothing that needs cleaning up; the C++
// owners of the libjpeg structs live in their callers.

struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool cut;
};

extern "C" void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

extern "C" void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    if (level >= 0)
        return; // trace messages
    // A file that ends early makes libjpeg pad the rest of the picture with
    // grey and carry on; for us that is a cut file, not a picture.
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
        err->cut = true;
        (*cinfo->err->format_message)(cinfo, err->message);
        std::longjmp(err->jump, 1);
    }
    cinfo->err->num_warnings++;
}

extern "C" void jpegOutputMessage(j_common_ptr) {}

void initJpegError(JpegError& err)
{
    std::memset(&err, 0, sizeof err);
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.emit_message = jpegEmitMessage;
    err.pub.output_message = jpegOutputMessage;
}

struct JpegReadState {
    jpeg_decompress_struct cinfo;
    JpegError err;
    bool created;
};

// Owns the decompressor: destroyed however decoding ends.
struct JpegReader {
    JpegReadState s{};
    JpegReader() { initJpegError(s.err); }
    ~JpegReader()
    {
        if (s.created)
            jpeg_destroy_decompress(&s.cinfo);
    }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
};

// Reads the header and starts decompression. False on error (message in s.err).
bool jpegStart(JpegReadState* s, const unsigned char* data, unsigned long size) noexcept
{
    s->cinfo.err = &s->err.pub;
    if (setjmp(s->err.jump))
        return false;
    jpeg_create_decompress(&s->cinfo);
    s->created = true;
    jpeg_mem_src(&s->cinfo, data, size);
    jpeg_read_header(&s->cinfo, TRUE);
    switch (s->cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        s->cinfo.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        s->cinfo.out_color_space = JCS_CMYK;
        break;
    default:
        s->cinfo.out_color_space = JCS_RGB;
        break;
    }
    jpeg_start_decompress(&s->cinfo);
    return true;
}

// Reads every line into `bits` (rows `bytesPerLine` apart). CMYK lines go
// through `cmykRow` and become RGB; Adobe writes them inverted.
bool jpegReadLines(JpegReadState* s, unsigned char* bits, size_t bytesPerLine,
                   unsigned char* cmykRow) noexcept
{
    if (setjmp(s->err.jump))
        return false;
    const bool cmyk = s->cinfo.out_color_space == JCS_CMYK;
    const bool inverted = s->cinfo.saw_Adobe_marker;
    while (s->cinfo.output_scanline < s->cinfo.output_height) {
        unsigned char* line = bits + size_t(s->cinfo.output_scanline) * bytesPerLine;
        JSAMPROW row = cmyk ? cmykRow : line;
        jpeg_read_scanlines(&s->cinfo, &row, 1);
        if (cmyk) {
            for (JDIMENSION x = 0; x < s->cinfo.output_width; ++x) {
                unsigned c = cmykRow[4 * x], m = cmykRow[4 * x + 1], y = cmykRow[4 * x + 2],
                         k = cmykRow[4 * x + 3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                line[3 * x] = (unsigned char)(c * k / 255);
                line[3 * x + 1] = (unsigned char)(m * k / 255);
                line[3 * x + 2] = (unsigned char)(y * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&s->cinfo);
    return true;
}

struct JpegWriteState {
    jpeg_compress_struct cinfo;
    JpegError err;
    bool created;
    unsigned char* out;
    unsigned long outSize;
};

struct JpegWriter {
    JpegWriteState s{};
    JpegWriter() { initJpegError(s.err); }
    ~JpegWriter()
    {
        if (s.created)
            jpeg_destroy_compress(&s.cinfo);
        std::free(s.out); // jpeg_mem_dest's buffer is ours to free
    }
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;
};

bool jpegEncode(JpegWriteState* s, const unsigned char* bits, size_t bytesPerLine, int width,
                int height, int components, int quality, int dpi) noexcept
{
    s->cinfo.err = &s->err.pub;
    if (setjmp(s->err.jump))
        return false;
    jpeg_create_compress(&s->cinfo);
    s->created = true;
    jpeg_mem_dest(&s->cinfo, &s->out, &s->outSize);
    s->cinfo.image_width = JDIMENSION(width);
    s->cinfo.image_height = JDIMENSION(height);
    s->cinfo.input_components = components;
    s->cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&s->cinfo);
    jpeg_set_quality(&s->cinfo, quality, TRUE);
    if (dpi > 0 && dpi <= 65535) {
        s->cinfo.density_unit = 1; // dots per inch
        s->cinfo.X_density = UINT16(dpi);
        s->cinfo.Y_density = UINT16(dpi);
    }
    jpeg_start_compress(&s->cinfo, TRUE);
    while (s->cinfo.next_scanline < s->cinfo.image_height) {
        JSAMPROW row =
            const_cast<unsigned char*>(bits) + size_t(s->cinfo.next_scanline) * bytesPerLine;
        jpeg_write_scanlines(&s->cinfo, &row, 1);
    }
    jpeg_finish_compress(&s->cinfo);
    return true;
}

// What the encoders take: 8-bit grey stays grey, the rest becomes RGB.
QImage encodable(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_RGB888)
        return image;
    if (image.isGrayscale() && !image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    return image.convertToFormat(QImage::Format_RGB888);
}

// ---------------------------------------------------------------------------
// TIFF through libtiff, over memory so that files are read once and written
// atomically. Errors are collected per handle, never printed.

struct TiffMemory {
    QByteArray data;
    qint64 pos = 0;
};

extern "C" tmsize_t tiffRead(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<TiffMemory*>(h);
    const qint64 n = std::max<qint64>(0, std::min<qint64>(size, m->data.size() - m->pos));
    if (n > 0)
        std::memcpy(buf, m->data.constData() + m->pos, size_t(n));
    m->pos += n;
    return tmsize_t(n);
}

extern "C" tmsize_t tiffWrite(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<TiffMemory*>(h);
    if (size < 0)
        return -1;
    const qint64 end = m->pos + size;
    if (end > m->data.size())
        m->data.resize(end);
    std::memcpy(m->data.data() + m->pos, buf, size_t(size));
    m->pos = end;
    return size;
}

extern "C" toff_t tiffSeek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<TiffMemory*>(h);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = m->pos;
    else if (whence == SEEK_END)
        base = m->data.size();
    const qint64 target = base + qint64(off);
    if (target < 0)
        return toff_t(-1);
    m->pos = target;
    return toff_t(target);
}

extern "C" int tiffClose(thandle_t)
{
    return 0;
}

extern "C" toff_t tiffSize(thandle_t h)
{
    return toff_t(static_cast<TiffMemory*>(h)->data.size());
}

extern "C" int tiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

extern "C" void tiffUnmap(thandle_t, void*, toff_t) {}

struct TiffMessages {
    char first[512] = {};
};

extern "C" int tiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    auto* m = static_cast<TiffMessages*>(user);
    if (m && m->first[0] == '\0')
        std::vsnprintf(m->first, sizeof m->first, fmt, ap);
    return 1; // handled: nothing reaches stderr
}

extern "C" int tiffWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

struct TiffOptionsDeleter {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct TiffDeleter {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffDeleter>;

TiffHandle openTiff(TiffMemory& memory, const char* mode, TiffMessages& messages)
{
    std::unique_ptr<TIFFOpenOptions, TiffOptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiffError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiffWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(kMaxPixels * 4));
    return TiffHandle(TIFFClientOpenExt("memory", mode, &memory, tiffRead, tiffWrite, tiffSeek,
                                        tiffClose, tiffSize, tiffMap, tiffUnmap, options.get()));
}

void setTiffDpi(TIFF* tif, QImage& image)
{
    float x = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) == 1 && x > 0) {
        if (unit == RESUNIT_CENTIMETER)
            x *= 2.54f;
        if (unit != RESUNIT_NONE)
            image::setDotsPerInch(image, double(x));
    }
}

bool startsWith(const QByteArray& data, std::initializer_list<unsigned char> magic)
{
    if (data.size() < qsizetype(magic.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char b : magic) {
        if (static_cast<unsigned char>(data[i++]) != b)
            return false;
    }
    return true;
}

// Where a classic TIFF's first directory starts (-1 for BigTIFF or too
// short data). libtiff writes the directory last, so a file cut while being
// written points past its own end.
qint64 firstTiffDirectory(const QByteArray& data)
{
    if (data.size() < 8 || data[2] == 43 || data[3] == 43)
        return -1;
    const auto b = [&](int i) { return quint32(static_cast<unsigned char>(data[i])); };
    if (data[0] == 'I')
        return b(4) | b(5) << 8 | b(6) << 16 | b(7) << 24;
    return b(4) << 24 | b(5) << 16 | b(6) << 8 | b(7);
}

bool isJpeg(const QByteArray& data)
{
    return startsWith(data, {0xFF, 0xD8, 0xFF});
}

bool isTiff(const QByteArray& data)
{
    return startsWith(data, {'I', 'I', 42, 0}) || startsWith(data, {'M', 'M', 0, 42}) ||
           startsWith(data, {'I', 'I', 43, 0}) || startsWith(data, {'M', 'M', 0, 43});
}

} // namespace

QImage decodeJpeg(const QByteArray& data, const QString& what)
{
    JpegReader reader;
    if (!jpegStart(&reader.s, reinterpret_cast<const unsigned char*>(data.constData()),
                   static_cast<unsigned long>(data.size()))) {
        if (reader.s.err.cut)
            throw EException(cutFileMessage(what));
        throw EException(corruptFileMessage(what, QString::fromLatin1(reader.s.err.message)));
    }
    const jpeg_decompress_struct& c = reader.s.cinfo;
    if (qint64(c.output_width) * c.output_height > kMaxPixels)
        throw EException(tooLargeMessage(what));
    const bool grey = c.out_color_space == JCS_GRAYSCALE;
    QImage image(int(c.output_width), int(c.output_height),
                 grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull())
        throw EException(tooLargeMessage(what));
    std::vector<unsigned char> cmykRow(c.out_color_space == JCS_CMYK ? c.output_width * 4 : 0);
    if (!jpegReadLines(&reader.s, image.bits(), size_t(image.bytesPerLine()), cmykRow.data())) {
        if (reader.s.err.cut)
            throw EException(cutFileMessage(what));
        throw EException(corruptFileMessage(what, QString::fromLatin1(reader.s.err.message)));
    }
    if (c.density_unit == 1 && c.X_density > 0)
        image::setDotsPerInch(image, c.X_density);
    else if (c.density_unit == 2 && c.X_density > 0)
        image::setDotsPerInch(image, c.X_density * 2.54);
    return image;
}

QByteArray encodeJpeg(const QImage& source, int quality)
{
    if (source.isNull())
        throw EException(QStringLiteral("Kaydedilecek resim yok."));
    const QImage image = encodable(source);
    JpegWriter writer;
    const int dpi = int(std::lround(image::dotsPerInch(image)));
    if (!jpegEncode(&writer.s, image.constBits(), size_t(image.bytesPerLine()), image.width(),
                    image.height(), image.format() == QImage::Format_Grayscale8 ? 1 : 3, quality,
                    dpi))
        throw EException(QStringLiteral("Resim JPEG olarak hazırlanamadı (%1)")
                             .arg(QString::fromLatin1(writer.s.err.message)));
    return QByteArray(reinterpret_cast<const char*>(writer.s.out), qsizetype(writer.s.outSize));
}

QImage decodeTiff(const QByteArray& data, const QString& what)
{
    if (firstTiffDirectory(data) >= data.size())
        throw EException(cutFileMessage(what));
    TiffMemory memory{data, 0};
    TiffMessages messages;
    TiffHandle tif = openTiff(memory, "rm", messages);
    auto fail = [&]() -> EException {
        const QString detail = QString::fromLocal8Bit(messages.first);
        // Reading past the end of the data is what a cut file looks like.
        if (detail.contains(QLatin1String("Read error")) ||
            detail.contains(QLatin1String("past end")) || detail.contains(QLatin1String("EOF")))
            return EException(cutFileMessage(what));
        return EException(corruptFileMessage(what, detail));
    };
    if (!tif)
        throw fail();
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 1, photometric = PHOTOMETRIC_MINISBLACK,
             planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    if (TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric) != 1)
        photometric = PHOTOMETRIC_MINISBLACK;
    if (width == 0 || height == 0)
        throw fail();
    if (qint64(width) * height > kMaxPixels)
        throw EException(tooLargeMessage(what));

    // 8-bit grey in strips, the form we write: read it as it is.
    if (samples == 1 && bits == 8 && !TIFFIsTiled(tif.get()) &&
        (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)) {
        QImage image(int(width), int(height), QImage::Format_Grayscale8);
        if (image.isNull())
            throw EException(tooLargeMessage(what));
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif.get(), image.scanLine(int(y)), y, 0) < 0)
                throw fail();
        }
        if (photometric == PHOTOMETRIC_MINISWHITE)
            image.invertPixels();
        setTiffDpi(tif.get(), image);
        return image;
    }

    // Everything else through libtiff's RGBA reader (any photometric,
    // bit depth, tiling and orientation).
    QImage rgba(int(width), int(height), QImage::Format_RGBA8888);
    if (rgba.isNull())
        throw EException(tooLargeMessage(what));
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "libtiff's ABGR words are RGBA bytes here");
    if (TIFFReadRGBAImageOriented(tif.get(), width, height,
                                  reinterpret_cast<uint32_t*>(rgba.bits()), ORIENTATION_TOPLEFT,
                                  1) != 1)
        throw fail();
    QImage image = rgba.convertToFormat(samples == 1                   ? QImage::Format_Grayscale8
                                        : samples == 2 || samples == 4 ? QImage::Format_ARGB32
                                                                       : QImage::Format_RGB888);
    setTiffDpi(tif.get(), image);
    return image;
}

QByteArray encodeTiff(const QImage& source)
{
    if (source.isNull())
        throw EException(QStringLiteral("Kaydedilecek resim yok."));
    const QImage image = encodable(source);
    const bool grey = image.format() == QImage::Format_Grayscale8;
    TiffMemory memory;
    TiffMessages messages;
    {
        TiffHandle tif = openTiff(memory, "w", messages);
        auto fail = [&]() {
            return EException(QStringLiteral("Resim TIFF olarak hazırlanamadı (%1)")
                                  .arg(QString::fromLocal8Bit(messages.first)));
        };
        if (!tif)
            throw fail();
        TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
        TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
        TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, uint16_t(grey ? 1 : 3));
        TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC,
                     uint16_t(grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
        TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif.get(), TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
        // Uncompressed: the working file is written and read at every scan,
        // and lives only until the next one.
        TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
        TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif.get(), 0));
        const float dpi = float(image::dotsPerInch(image));
        if (dpi > 0) {
            TIFFSetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
            TIFFSetField(tif.get(), TIFFTAG_XRESOLUTION, dpi);
            TIFFSetField(tif.get(), TIFFTAG_YRESOLUTION, dpi);
        }
        for (int y = 0; y < image.height(); ++y) {
            if (TIFFWriteScanline(tif.get(), const_cast<uchar*>(image.constScanLine(y)),
                                  uint32_t(y), 0) < 0)
                throw fail();
        }
        if (TIFFFlush(tif.get()) != 1)
            throw fail();
    }
    return memory.data;
}

QImage loadImageFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        throw EException(QStringLiteral("Resim dosyası bulunamadı: %1").arg(path));
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw EException(
            QStringLiteral("Resim dosyası açılamadı: %1 (%2)").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EException(
            QStringLiteral("Resim dosyası okunamadı: %1 (%2)").arg(path, file.errorString()));
    if (data.isEmpty())
        throw EException(QStringLiteral("Resim dosyası boş: %1").arg(path));
    if (isJpeg(data))
        return decodeJpeg(data, path);
    if (isTiff(data))
        return decodeTiff(data, path);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (reader.format().isEmpty())
        throw EException(QStringLiteral("Resim dosyası tanınmadı: %1").arg(path));
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels)
        throw EException(tooLargeMessage(path));
    QImage image = reader.read();
    if (image.isNull())
        throw EException(corruptFileMessage(path, reader.errorString()));
    return image;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    detail::TempFile temp(info.absolutePath(), bytes, QStringLiteral("Dosya"));
    if (!temp.renameTo(info.absoluteFilePath())) {
        const int error = errno;
        throw EException(
            QStringLiteral("Dosya yazılamadı: %1 (%2)").arg(path, detail::errnoText(error)));
    }
    detail::syncFolderOf(info.absoluteFilePath());
}

void saveJpeg(const QImage& image, const QString& path, int quality)
{
    writeFileAtomically(path, encodeJpeg(image, quality));
}

void saveTiff(const QImage& image, const QString& path)
{
    writeFileAtomically(path, encodeTiff(image));
}

} // namespace vesikon
