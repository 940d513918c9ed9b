// SPDX-License-Identifier: Apache-2.0
#include "ImageFiles.h"

#include "FileWrite.h"
#include "ImageOps.h"
#include "app/Errors.h"
#include "app/FileDescriptor.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libjpeg's headers need FILE and size_t declared first.
#include <jpeglib.h>
// After jpeglib.h: which messages exist depends on its configuration.
#include <jerror.h>
#include <png.h>
#include <tiffio.h>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcImages, "vesikon.images")

// A file the decoder refuses for what it holds, not for ending early. The
// library's own words go to the log; the clerk is told what to do.
QString corruptFileMessage(const QString& what, const QString& detail)
{
    if (!detail.isEmpty())
        qCWarning(lcImages).noquote() << what << detail;
    return QStringLiteral("Resim dosyası bozuk veya okunamayan türde; belgeyi yeniden tarayınız "
                          "ya da başka bir resim seçiniz: %1")
        .arg(what);
}

QString tooLargeMessage(const QString& what)
{
    return QStringLiteral("Resim çok büyük, belleğe sığmıyor: %1").arg(what);
}

// A picture wider or higher than JPEG can hold cannot be archived.
QString tooLargeForJpegMessage()
{
    return QStringLiteral("Resim JPEG olarak saklanamayacak kadar büyük (en çok 65500 nokta); "
                          "belgeyi daha düşük çözünürlükle tarayınız.");
}

bool tooManyPixels(qint64 width, qint64 height)
{
    return width * height > kMaxImagePixels;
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
    bool damaged;
};

extern "C" void jpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings after which libjpeg carries on with a picture that is not the
// one in the file: data that ends early (the rest is painted grey) or that
// cannot be decoded as it stands (the rest is shifted and tinted). For us
// each is a damaged file. A bad colour profile is not among them: we do not
// use profiles, and the picture is whole.
bool damagesPicture(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

extern "C" void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    if (level >= 0)
        return; // trace messages
    if (damagesPicture(cinfo->err->msg_code)) {
        err->damaged = true;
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

// Reads the header up to the first scan and chooses the output colours.
// False on error (message in s.err).
bool jpegReadHeader(JpegReadState* s, const unsigned char* data, unsigned long size) noexcept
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
    return true;
}

// Starts decompression; a progressive file is read whole here. False on error.
bool jpegStartDecompress(JpegReadState* s) noexcept
{
    if (setjmp(s->err.jump))
        return false;
    jpeg_start_decompress(&s->cinfo);
    return true;
}

// Whether the bytes after the header can hold the picture the header
// claims. Huffman coding spends at least one bit on every block of the
// first scan, and a scan holds at least one block per MCU, so a file of a
// header and little else that claims a huge picture is cut, whatever its
// tables. Arithmetic coding has no such floor.
bool jpegDataCanHoldPicture(const jpeg_decompress_struct& c)
{
    if (c.arith_code || c.max_h_samp_factor <= 0 || c.max_v_samp_factor <= 0)
        return true;
    const qint64 mcuWidth = 8 * qint64(c.max_h_samp_factor);
    const qint64 mcuHeight = 8 * qint64(c.max_v_samp_factor);
    const qint64 mcus = ((qint64(c.image_width) + mcuWidth - 1) / mcuWidth) *
                        ((qint64(c.image_height) + mcuHeight - 1) / mcuHeight);
    return qint64(c.src->bytes_in_buffer) * 8 >= mcus;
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
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(kMaxImagePixels * 4));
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

// Whether every strip or tile of the current directory lies inside the
// `size` bytes of the file. A file cut short, or a header that claims a
// picture with nothing behind it, points past its own end.
bool tiffDataInside(TIFF* tif, qint64 size)
{
    const uint32_t pieces = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (pieces == 0)
        return false;
    for (uint32_t i = 0; i < pieces; ++i) {
        int error = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &error);
        if (error)
            return false;
        const uint64_t count = TIFFGetStrileByteCountWithErr(tif, i, &error);
        if (error || offset > uint64_t(size) || count > uint64_t(size) - offset)
            return false;
    }
    return true;
}

// The number of pages (directories) of the file, at least 1. Stops at the
// first directory libtiff cannot read: what follows is not offered anyway.
int countTiffPages(TIFF* tif)
{
    const tdir_t current = TIFFCurrentDirectory(tif);
    int pages = 1;
    while (pages < 10000 && TIFFReadDirectory(tif) == 1)
        ++pages;
    TIFFSetDirectory(tif, current);
    return pages;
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

bool isPng(const QByteArray& data)
{
    return startsWith(data, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
}

// Whether a file read by Qt holds all the data its header promises. Qt's
// readers of these formats paint what is missing black and report success;
// the others (PNM, XPM, ICO) refuse a short file themselves.

quint32 littleEndian(const QByteArray& data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(data[at + i]);
    return value;
}

// Walks a run-length coded BMP's pixel data: whole when it reaches its end
// mark, or covers every line, before the file ends.
bool bmpRunsWhole(const QByteArray& data, qsizetype pos, qint64 lines, bool fourBit)
{
    qint64 line = 0;
    while (pos + 2 <= data.size()) {
        const unsigned char count = static_cast<unsigned char>(data[pos]);
        const unsigned char code = static_cast<unsigned char>(data[pos + 1]);
        pos += 2;
        if (count != 0)
            continue; // a run of one value
        if (code == 0) {
            ++line;
        } else if (code == 1) {
            return true;
        } else if (code == 2) {
            if (pos + 2 > data.size())
                return false;
            line += static_cast<unsigned char>(data[pos + 1]);
            pos += 2;
        } else {
            const qsizetype bytes = fourBit ? (code + 1) / 2 : code;
            pos += (bytes + 1) & ~qsizetype(1); // padded to a whole word
        }
    }
    return line >= lines && pos <= data.size();
}

bool bmpWhole(const QByteArray& data)
{
    if (data.size() < 18)
        return false;
    const qint64 pixelStart = littleEndian(data, 10, 4);
    const qint64 headerSize = littleEndian(data, 14, 4);
    if (data.size() < 14 + std::min<qint64>(headerSize, 40))
        return false;
    qint64 width = 0;
    qint64 height = 0;
    int bitsPerPixel = 0;
    quint32 compression = 0;
    if (headerSize == 12) { // OS/2 1.x
        width = littleEndian(data, 18, 2);
        height = littleEndian(data, 20, 2);
        bitsPerPixel = int(littleEndian(data, 24, 2));
    } else if (headerSize >= 40) {
        width = qint32(littleEndian(data, 18, 4));
        height = std::abs(qint64(qint32(littleEndian(data, 22, 4)))); // negative: top-down
        bitsPerPixel = int(littleEndian(data, 28, 2));
        compression = littleEndian(data, 30, 4);
    } else {
        return true; // a header Qt refuses itself
    }
    // Nonsense sizes are Qt's to refuse (or ours, as too large).
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0 || bitsPerPixel > 32 ||
        tooManyPixels(width, height))
        return true;
    if (pixelStart > data.size())
        return false;
    switch (compression) {
    case 0: // uncompressed
    case 3: // bit fields
    case 6: // bit fields with alpha
    {
        const qint64 lineBytes = (width * bitsPerPixel + 31) / 32 * 4;
        return data.size() - pixelStart >= lineBytes * height;
    }
    case 1:
        return bmpRunsWhole(data, pixelStart, height, false);
    case 2:
        return bmpRunsWhole(data, pixelStart, height, true);
    default:
        return true; // JPEG or PNG inside: Qt refuses them
    }
}

// Whole when the first picture's data ends, block by block, inside the
// file: Qt reads only the first.
bool gifWhole(const QByteArray& data)
{
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(data[at]); };
    const auto colourTable = [](unsigned char flags) {
        return (flags & 0x80) ? qsizetype(3) << ((flags & 7) + 1) : 0;
    };
    if (data.size() < 13)
        return false;
    qsizetype pos = 13 + colourTable(byte(10));
    const auto skipBlocks = [&]() {
        while (pos < data.size()) {
            const unsigned char length = byte(pos++);
            if (length == 0)
                return true;
            pos += length;
        }
        return false;
    };
    while (pos < data.size()) {
        const unsigned char kind = byte(pos++);
        if (kind == 0x21) { // extension: its label, then blocks
            if (++pos > data.size() || !skipBlocks())
                return false;
        } else if (kind == 0x2C) { // picture: descriptor, colours, code size, blocks
            if (pos + 9 > data.size())
                return false;
            pos += 9 + colourTable(byte(pos + 8));
            return ++pos <= data.size() && skipBlocks();
        } else {
            return true; // the trailer before any picture, or a stray byte: Qt refuses
        }
    }
    return false;
}

// An X bitmap is C text: its data ends with the closing brace.
bool xbmWhole(const QByteArray& data)
{
    const qsizetype open = data.indexOf('{');
    return open >= 0 && data.indexOf('}', open) > open;
}

// The formats read through Qt: those whose readers refuse a short file or
// whose completeness is checked above. A format a plugin installed later
// brings is not taken, since nobody has seen what its reader does with a
// cut file.
bool takenThroughQt(const QByteArray& format)
{
    static const QByteArrayList formats{"bmp", "gif", "xbm", "xpm", "pbm", "pgm",
                                        "ppm", "ico", "cur"};
    return formats.contains(format);
}

bool wholeForQt(const QByteArray& format, const QByteArray& data)
{
    if (format == "bmp")
        return bmpWhole(data);
    if (format == "gif")
        return gifWhole(data);
    if (format == "xbm")
        return xbmWhole(data);
    return true;
}

// The formats we have no decoder of our own for (BMP, GIF, ...), through
// Qt's readers. Qt refuses pictures above 128 MB by default, less than a
// 600 dpi A4 colour scan takes as 32-bit pixels; our own limit is in pixels
// and is checked from the header first, so Qt's is set to what our largest
// picture takes at 8 bytes a pixel (16-bit colour).
QImage decodeWithQt(const QByteArray& data, const QString& what)
{
    QImageReader::setAllocationLimit(int(kMaxImagePixels * 8 >> 20));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!takenThroughQt(reader.format()))
        throw EException(QStringLiteral("Resim dosyası tanınmadı: %1").arg(what));
    const QSize size = reader.size();
    if (size.isValid() && tooManyPixels(size.width(), size.height()))
        throw EException(tooLargeMessage(what));
    if (!wholeForQt(reader.format(), data))
        throw EException(damagedImageMessage(what));
    QImage image = reader.read();
    if (image.isNull())
        throw EException(damagedImageMessage(what));
    return image;
}

// ---------------------------------------------------------------------------
// PNG through libpng, over memory. libpng reports errors by calling the
// error function, which must not return: it jumps back to the setjmp of the
// function that called libpng. As for JPEG, those functions hold no object
// with a destructor; the owner of the libpng structs lives in the caller.
// Neither errors nor warnings are printed.

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

struct PngState {
    png_structp png;
    png_infop info;
    PngSource source;
    png_uint_32 width;
    png_uint_32 height;
    size_t fileRowBytes; // a row as stored in the file, before our transforms
    int channels;        // after our transforms: 1 grey, 3 RGB, 4 RGBA
    double dotsPerMetre;
};

extern "C" void pngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

extern "C" void pngWarning(png_structp, png_const_charp) {}

extern "C" void pngRead(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->size - source->pos < length)
        png_error(png, "cut"); // the file ends early
    std::memcpy(out, source->data + source->pos, length);
    source->pos += length;
}

struct PngReader {
    PngState s{};
    PngReader(const unsigned char* data, size_t size)
    {
        s.source = {data, size, 0};
        s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
        if (s.png)
            s.info = png_create_info_struct(s.png);
    }
    ~PngReader()
    {
        if (s.png)
            png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
};

// Reads the chunks before the image data and sets the transforms that give
// 8-bit grey, RGB or RGBA. False when the file is damaged or cut.
bool pngReadHeader(PngState* s) noexcept
{
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    png_set_read_fn(s->png, &s->source, pngRead);
    png_read_info(s->png, s->info);
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(s->png, s->info, &s->width, &s->height, &bitDepth, &colourType, nullptr, nullptr,
                 nullptr);
    s->fileRowBytes = png_get_rowbytes(s->png, s->info);
    const bool transparency = png_get_valid(s->png, s->info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s->png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(s->png);
    if (transparency)
        png_set_tRNS_to_alpha(s->png);
    if (bitDepth == 16)
        png_set_strip_16(s->png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0 &&
        ((colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparency))
        png_set_gray_to_rgb(s->png);
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    s->channels = png_get_channels(s->png, s->info);
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    if (png_get_pHYs(s->png, s->info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER)
        s->dotsPerMetre = double(x);
    return s->channels == 1 || s->channels == 3 || s->channels == 4;
}

// Reads the picture into `rows` and the chunks after it up to the end
// marker. False when the file is damaged or cut.
bool pngReadRows(PngState* s, unsigned char** rows) noexcept
{
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    png_read_image(s->png, rows);
    png_read_end(s->png, nullptr);
    return true;
}

} // namespace

QImage decodeJpeg(const QByteArray& data, const QString& what)
{
    JpegReader reader;
    auto failure = [&]() {
        const QString detail = QString::fromLatin1(reader.s.err.message);
        if (reader.s.err.damaged) {
            qCWarning(lcImages).noquote() << what << detail;
            return EException(damagedImageMessage(what));
        }
        if (reader.s.err.pub.msg_code == JERR_IMAGE_TOO_BIG) {
            qCWarning(lcImages).noquote() << what << detail;
            return EException(tooLargeMessage(what));
        }
        return EException(corruptFileMessage(what, detail));
    };
    if (!jpegReadHeader(&reader.s, reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<unsigned long>(data.size())))
        throw failure();
    // Refused on the header alone, before libjpeg or we take pixel memory.
    if (!jpegDataCanHoldPicture(reader.s.cinfo))
        throw EException(damagedImageMessage(what));
    if (tooManyPixels(reader.s.cinfo.image_width, reader.s.cinfo.image_height))
        throw EException(tooLargeMessage(what));
    if (!jpegStartDecompress(&reader.s))
        throw failure();
    const jpeg_decompress_struct& c = reader.s.cinfo;
    if (tooManyPixels(c.output_width, c.output_height))
        throw EException(tooLargeMessage(what));
    const bool grey = c.out_color_space == JCS_GRAYSCALE;
    QImage image(int(c.output_width), int(c.output_height),
                 grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull())
        throw EException(tooLargeMessage(what));
    std::vector<unsigned char> cmykRow(c.out_color_space == JCS_CMYK ? c.output_width * 4 : 0);
    if (!jpegReadLines(&reader.s, image.bits(), size_t(image.bytesPerLine()), cmykRow.data()))
        throw failure();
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
                    dpi)) {
        qCWarning(lcImages).noquote() << "JPEG encoding:" << writer.s.err.message;
        if (writer.s.err.pub.msg_code == JERR_IMAGE_TOO_BIG)
            throw EException(tooLargeForJpegMessage());
        throw EException(QStringLiteral("Resim JPEG olarak hazırlanamadı; belleği boşaltmak için "
                                        "programı kapatıp yeniden açınız."));
    }
    return QByteArray(reinterpret_cast<const char*>(writer.s.out), qsizetype(writer.s.outSize));
}

QImage decodeTiff(const QByteArray& data, const QString& what, int* pageCount)
{
    if (firstTiffDirectory(data) >= data.size())
        throw EException(damagedImageMessage(what));
    TiffMemory memory{data, 0};
    TiffMessages messages;
    TiffHandle tif = openTiff(memory, "rm", messages);
    auto fail = [&]() -> EException {
        const QString detail = QString::fromLocal8Bit(messages.first);
        // Reading past the end of the data, or a directory that cannot be
        // read whole, is what a cut file looks like.
        if (detail.contains(QLatin1String("Read error")) ||
            detail.contains(QLatin1String("past end")) || detail.contains(QLatin1String("EOF")) ||
            detail.contains(QLatin1String("read TIFF directory"))) {
            qCWarning(lcImages).noquote() << what << detail;
            return EException(damagedImageMessage(what));
        }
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
    if (tooManyPixels(width, height))
        throw EException(tooLargeMessage(what));
    // Before any pixel memory: every strip or tile must lie in the file.
    if (!tiffDataInside(tif.get(), data.size()))
        throw EException(damagedImageMessage(what));

    QImage image;
    if (samples == 1 && bits == 8 && !TIFFIsTiled(tif.get()) &&
        (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)) {
        // 8-bit grey in strips, the form we write: read it as it is.
        image = QImage(int(width), int(height), QImage::Format_Grayscale8);
        if (image.isNull())
            throw EException(tooLargeMessage(what));
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif.get(), image.scanLine(int(y)), y, 0) < 0)
                throw fail();
        }
        if (photometric == PHOTOMETRIC_MINISWHITE)
            image.invertPixels();
    } else {
        // Everything else through libtiff's RGBA reader (any photometric,
        // bit depth, tiling and orientation).
        QImage rgba(int(width), int(height), QImage::Format_RGBA8888);
        if (rgba.isNull())
            throw EException(tooLargeMessage(what));
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "libtiff's ABGR words are RGBA bytes here");
        if (TIFFReadRGBAImageOriented(tif.get(), width, height,
                                      reinterpret_cast<uint32_t*>(rgba.bits()),
                                      ORIENTATION_TOPLEFT, 1) != 1)
            throw fail();
        image = rgba.convertToFormat(samples == 1                   ? QImage::Format_Grayscale8
                                     : samples == 2 || samples == 4 ? QImage::Format_ARGB32
                                                                    : QImage::Format_RGB888);
    }
    setTiffDpi(tif.get(), image);
    if (pageCount)
        *pageCount = countTiffPages(tif.get());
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
            qCWarning(lcImages).noquote() << "TIFF encoding:" << messages.first;
            return EException(QStringLiteral("Resim TIFF olarak hazırlanamadı; belleği boşaltmak "
                                             "için programı kapatıp yeniden açınız."));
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

QImage decodePng(const QByteArray& data, const QString& what)
{
    PngReader reader(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    if (!reader.s.png || !reader.s.info)
        throw EException(tooLargeMessage(what));
    if (!pngReadHeader(&reader.s))
        throw EException(damagedImageMessage(what));
    const PngState& s = reader.s;
    if (tooManyPixels(s.width, s.height))
        throw EException(tooLargeMessage(what));
    // Deflate packs at most about 1032 bytes into one: a file of a header and
    // little else that claims a huge picture is cut.
    const qint64 rawBytes = qint64(s.height) * (qint64(s.fileRowBytes) + 1);
    if (qint64(s.source.size - s.source.pos) * 1100 < rawBytes)
        throw EException(damagedImageMessage(what));
    const QImage::Format format = s.channels == 1   ? QImage::Format_Grayscale8
                                  : s.channels == 3 ? QImage::Format_RGB888
                                                    : QImage::Format_RGBA8888;
    QImage image(int(s.width), int(s.height), format);
    if (image.isNull())
        throw EException(tooLargeMessage(what));
    std::vector<unsigned char*> rows(s.height);
    for (uint32_t y = 0; y < s.height; ++y)
        rows[y] = image.scanLine(int(y));
    if (!pngReadRows(&reader.s, rows.data()))
        throw EException(damagedImageMessage(what));
    if (s.dotsPerMetre > 0)
        image::setDotsPerInch(image, s.dotsPerMetre * 0.0254);
    return image;
}

QString damagedImageMessage(const QString& what)
{
    return QStringLiteral("Resim dosyası eksik veya bozuk; belgeyi yeniden tarayınız: %1").arg(what);
}

QString firstPageOnlyNote(int pageCount)
{
    if (pageCount <= 1)
        return {};
    return QStringLiteral("Çok sayfalı TIFF: ilk sayfa okundu, diğer %1 sayfa okunmadı.")
        .arg(pageCount - 1);
}

LoadedImage readImageFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        throw EException(QStringLiteral("Resim dosyası bulunamadı: %1").arg(path));
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        throw EException(
            QStringLiteral("Resim dosyası açılamadı: %1 (%2)").arg(path, file.errorString()));
    // Refused unread: no picture the program takes needs such a file.
    if (file.size() > kMaxImageFileBytes)
        throw EException(QStringLiteral("Resim dosyası çok büyük (%2 MB): %1")
                             .arg(path)
                             .arg(file.size() >> 20));
    // A pipe or device reports no size: read it in pieces, never more than
    // the largest file we take (plus one byte, to tell it was larger).
    QByteArray data;
    if (file.isSequential()) {
        while (data.size() <= kMaxImageFileBytes) {
            const QByteArray piece = file.read(qint64(1) << 20);
            if (piece.isEmpty())
                break;
            data += piece;
        }
    } else {
        data = file.readAll();
    }
    if (file.error() != QFileDevice::NoError)
        throw EException(
            QStringLiteral("Resim dosyası okunamadı: %1 (%2)").arg(path, file.errorString()));
    if (data.isEmpty())
        throw EException(QStringLiteral("Resim dosyası boş: %1").arg(path));
    if (data.size() > kMaxImageFileBytes)
        throw EException(QStringLiteral("Resim dosyası çok büyük (%2 MB): %1")
                             .arg(path)
                             .arg(data.size() >> 20));
    LoadedImage loaded;
    if (isJpeg(data)) {
        loaded.image = decodeJpeg(data, path);
    } else if (isTiff(data)) {
        loaded.image = decodeTiff(data, path, &loaded.pageCount);
    } else if (isPng(data)) {
        loaded.image = decodePng(data, path);
    } else {
        loaded.image = decodeWithQt(data, path);
    }
    return loaded;
}

QImage loadImageFile(const QString& path)
{
    return readImageFile(path).image;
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
    syncFolderOf(info.absoluteFilePath());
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
