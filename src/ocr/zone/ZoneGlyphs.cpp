// SPDX-License-Identifier: Apache-2.0
#include "ZoneGlyphs.h"

#include "ZoneImage.h"

#include "app/PrivateFiles.h"
#include "app/ProgramFolder.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

// The warning threshold keeps the timing message of glyphBanks() silent unless the logging rules
// enable it.
Q_LOGGING_CATEGORY(lcZoneGlyphs, "vesikon.zone.glyphs", QtWarningMsg)

namespace vesikon::zonedetail {

namespace {

struct FtLibraryDone {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FtFaceDone {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
struct FcPatternDone {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using FtLibrary = std::unique_ptr<std::remove_pointer_t<FT_Library>, FtLibraryDone>;
using FtFace = std::unique_ptr<std::remove_pointer_t<FT_Face>, FtFaceDone>;
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDone>;

struct FontFile {
    const char* debianPath; // where Debian puts it; fontconfig finds it anywhere else
    const char* pattern;    // fontconfig pattern
    const char16_t* family; // the family fontconfig has to answer with
};
constexpr FontFile kFontFiles[kFonts] = {
    {"/usr/share/fonts/opentype/ocr-b/OCRB.otf", "OCR B:style=Regular", u"OCR B"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "DejaVu Sans Mono:style=Book",
     u"DejaVu Sans Mono"},
};

// Tries the fixed path first, so fontconfig is consulted only where that file does not exist. An
// empty string means that no acceptable file was found.
QString findFont(const FontFile& font)
{
    if (QFile::exists(QString::fromLatin1(font.debianPath)))
        return QString::fromLatin1(font.debianPath);
    FcPatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(font.pattern)));
    if (!pattern)
        return {};
    // FcFontMatch() expects a pattern that has been through both the configuration's substitutions
    // and the defaults, so these two calls must come before it.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match)
        return {};
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    // fontconfig answers with some font whatever is installed; only the
    // family asked for will do.
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
        QString::fromUtf8(reinterpret_cast<const char*>(family)) != QString::fromUtf16(font.family))
        return {};
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
        return {};
    // The string belongs to the matched pattern, so it is copied into a QString before that
    // pattern is destroyed on return.
    return QString::fromUtf8(reinterpret_cast<const char*>(file));
}

// FreeType outline callbacks building a QPainterPath, y turned down.
int moveTo(const FT_Vector* to, void* user)
{
    auto* p = static_cast<QPainterPath*>(user);
    // FreeType reports no end of a contour, only the start of the next one, so the previous
    // contour is closed here; load() closes the last one after the decomposition.
    p->closeSubpath();
    p->moveTo(double(to->x), -double(to->y));
    // Zero lets FT_Outline_Decompose() go on; any other value would stop it with the glyph half
    // built.
    return 0;
}
int lineTo(const FT_Vector* to, void* user)
{
    static_cast<QPainterPath*>(user)->lineTo(double(to->x), -double(to->y));
    return 0;
}
// Quadratic curves, as TrueType outlines hold them; cubicTo() serves the cubic ones of PostScript
// outlines.
int conicTo(const FT_Vector* c, const FT_Vector* to, void* user)
{
    static_cast<QPainterPath*>(user)->quadTo(double(c->x), -double(c->y), double(to->x),
                                             -double(to->y));
    return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    static_cast<QPainterPath*>(user)->cubicTo(double(c1->x), -double(c1->y), double(c2->x),
                                              -double(c2->y), double(to->x), -double(to->y));
    return 0;
}

// The path may be set while the outlines are null, when a file was found but could not be read or
// lacks a symbol. Callers therefore judge by the outlines, as zoneFontPath() does.
struct Loaded {
    QString path;
    std::unique_ptr<GlyphOutlines> outlines;
};

// All or nothing: the outlines are handed over only after every symbol has been loaded, so one
// absent glyph makes the whole font count as unavailable.
Loaded load(const FontFile& font)
{
    Loaded out;
    out.path = findFont(font);
    if (out.path.isEmpty()) {
        qCWarning(lcZoneGlyphs) << "font not found:" << QString::fromUtf16(font.family);
        return out;
    }
    FT_Library rawLib = nullptr;
    if (FT_Init_FreeType(&rawLib) != 0)
        return out;
    FtLibrary lib(rawLib);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(lib.get(), QFile::encodeName(out.path).constData(), 0, &rawFace) != 0) {
        qCWarning(lcZoneGlyphs) << "cannot read the font" << out.path;
        return out;
    }
    // Declared after the library so that it is destroyed first, as a face must not be released
    // after its library is gone.
    FtFace face(rawFace);
    auto outlines = std::make_unique<GlyphOutlines>();
    const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000.0;
    // Everything below works in units of a 1000-unit em.
    const double toThousand = 1000.0 / unitsPerEm;
    FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
    std::vector<double> heights;
    for (int i = 0; i < kZoneSymbols; ++i) {
        const FT_ULong code = kZoneAlphabet[i].unicode();
        // Index 0 is the font's missing-glyph box, which must not become a template.
        // FT_LOAD_NO_SCALE gives coordinates in font units, so no character size has to be set.
        if (FT_Get_Char_Index(face.get(), code) == 0 ||
            FT_Load_Char(face.get(), code, FT_LOAD_NO_SCALE) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            qCWarning(lcZoneGlyphs) << out.path << "lacks" << kZoneAlphabet[i];
            return out;
        }
        QPainterPath path;
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &path);
        path.closeSubpath();
        path = QTransform::fromScale(toThousand, toThousand).map(path);
        // The filler, last in the alphabet, is left out because it is no digit or capital and
        // would distort the height.
        if (i < 36)
            heights.push_back(path.boundingRect().height());
        outlines->paths[size_t(i)] = path;
        if (i == 0)
            outlines->advance = double(face->glyph->advance.x) * toThousand;
    }
    // As the line measure takes it: the height four fifths up the sorted
    // glyph heights.
    std::sort(heights.begin(), heights.end());
    // With 36 heights the index is 36 * 4 / 5 = 28, the 29th smallest.
    outlines->height = heights[heights.size() * 4 / 5];
    out.outlines = std::move(outlines);
    return out;
}

// The first call loads all fonts, whichever is asked for. The index is not checked here, so
// callers go through zoneFontOutlines(), which does.
const Loaded& loaded(size_t font)
{
    static const std::array<Loaded, kFonts> fonts = [] {
        std::array<Loaded, kFonts> f;
        for (size_t i = 0; i < kFonts; ++i)
            f[i] = load(kFontFiles[i]);
        return f;
    }();
    return fonts[font];
}

std::vector<GlyphBank> buildBanks()
{
    std::vector<GlyphBank> banks;
    if (!zoneFontOutlines(kOcrB))
        return banks;
    // One slot for each font, weight and blur: bankIndex(2, 0, 0) = (2 * 2 + 0) * 4 + 0 = 16. A
    // font that is skipped below keeps its slots, so bankIndex() stays right for the others.
    banks.resize(bankIndex(kFonts, 0, 0));
    for (size_t font = 0; font < kFonts; ++font) {
        const GlyphOutlines* o = zoneFontOutlines(font);
        if (!o)
            continue;
        // The two axes are scaled apart so that each font fills the same cell. With an advance of
        // 723 and a height of 770, a unit is 20 / 723 = 0.028 pixels wide and 21 / 770 = 0.027
        // high.
        const double sx = kPitch / o->advance;
        const double sy = kGlyphHeight / o->height;
        // The window is one pitch wide plus a pixel either side; the glyph's
        // cell starts one pixel in.
        const double ox = (kWindowWidth - kPitch) / 2.0;
        // Blur levels of the scans the reader meets, after resampling to the
        // canonical cell (sharp 300-dpi scans up to small, soft photographs),
        // and the stroke weights of printers that ink more than the font
        // (the strokes of OCR-B are about 100 units wide).
        for (size_t w = 0; w < std::size(kWeights); ++w) {
            for (int i = 0; i < kZoneSymbols; ++i) {
                const std::vector<float> drawn =
                    drawGlyph(o->paths[size_t(i)], kWindowWidth, kWindowHeight, ox, kBaseline, sx,
                              sy, kWeights[w]);
                // The glyph is drawn once per weight and each blur starts from a fresh copy, since
                // blurring the previous result again would add up the levels.
                for (size_t b = 0; b < std::size(kSigmas); ++b) {
                    GlyphBank& bank = banks[bankIndex(font, b, w)];
                    bank.valid = true;
                    bank.sigma = kSigmas[b];
                    bank.weight = kWeights[w];
                    std::vector<float> v = drawn;
                    gaussianBlur(v, kWindowWidth, kWindowHeight, kSigmas[b]);
                    double mean = 0;
                    for (float x : v)
                        mean += x;
                    mean /= double(v.size());
                    double norm = 0;
                    for (float& x : v) {
                        x = float(x - mean);
                        norm += double(x) * x;
                    }
                    norm = std::sqrt(norm);
                    // An empty drawing has no spread; it becomes all zeros instead of dividing by
                    // zero.
                    for (size_t k = 0; k < v.size(); ++k)
                        bank.glyphs[size_t(i)].v[k] = norm > 0 ? float(v[k] / norm) : 0.0f;
                }
            }
        }
    }
    return banks;
}

// The banks drawn are kept in a file of the program folder, so that a start
// reads them (a millisecond) rather than drawing them (some 50): the fonts'
// files by name, size and date, the drawing's sizes and this layout's
// version head it, and a file whose head differs from what the banks would
// be drawn from now is drawn anew and replaced.
constexpr quint32 kCacheVersion = 1;
// Not among the working files of "temp", which a read leaves empty.
constexpr QStringView kCacheFile = u"zone-glyphs.cache";

} // namespace

QByteArray glyphCacheHead()
{
    QByteArray head;
    QDataStream out(&head, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << QByteArrayLiteral("vesikon zone glyphs") << kCacheVersion
        << QByteArray(qVersion()) << quint32(kZoneSymbols) << quint32(kWindowWidth)
        << quint32(kWindowHeight) << double(kPitch) << kGlyphHeight << kBaseline;
    for (double sigma : kSigmas)
        out << sigma;
    for (double weight : kWeights)
        out << weight;
    for (const FontFile& font : kFontFiles) {
        const QString path = findFont(font);
        const QFileInfo info(path);
        out << path << qint64(path.isEmpty() ? -1 : info.size())
            << qint64(path.isEmpty() ? 0 : info.lastModified().toMSecsSinceEpoch());
    }
    return head;
}

namespace {

// One bank as stored: valid, sigma, weight, then the glyphs' values.
constexpr qsizetype kBankBytes =
    1 + 2 * qsizetype(sizeof(double)) + qsizetype(sizeof(GlyphBank::glyphs));

std::optional<std::vector<GlyphBank>> readCache(const QString& file, const QByteArray& head)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = in.readAll();
    const qsizetype count = qsizetype(bankIndex(kFonts, 0, 0));
    if (!data.startsWith(head) || data.size() != head.size() + count * kBankBytes)
        return std::nullopt;
    std::vector<GlyphBank> banks(static_cast<size_t>(count));
    const char* p = data.constData() + head.size();
    for (GlyphBank& bank : banks) {
        bank.valid = *p != 0;
        std::memcpy(&bank.sigma, p + 1, sizeof(double));
        std::memcpy(&bank.weight, p + 1 + sizeof(double), sizeof(double));
        std::memcpy(bank.glyphs.data(), p + 1 + 2 * sizeof(double), sizeof(bank.glyphs));
        p += kBankBytes;
    }
    return banks;
}

void writeCache(const QString& file, const QByteArray& head, const std::vector<GlyphBank>& banks)
{
    // Everything in the program folder is the user's alone, as its other files.
    makePrivatePath(QFileInfo(file).absolutePath());
    // Written beside and renamed: a reader never sees half a file.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(head);
    for (const GlyphBank& bank : banks) {
        const char valid = bank.valid ? 1 : 0;
        out.write(&valid, 1);
        out.write(reinterpret_cast<const char*>(&bank.sigma), sizeof(double));
        out.write(reinterpret_cast<const char*>(&bank.weight), sizeof(double));
        out.write(reinterpret_cast<const char*>(bank.glyphs.data()), sizeof(bank.glyphs));
    }
    if (!out.commit())
        qCWarning(lcZoneGlyphs) << "glyph cache not written:" << file << out.errorString();
}

} // namespace

std::vector<GlyphBank> cachedGlyphBanks(const QString& file)
{
    const QByteArray head = glyphCacheHead();
    if (std::optional<std::vector<GlyphBank>> banks = readCache(file, head))
        return std::move(*banks);
    std::vector<GlyphBank> banks = buildBanks();
    if (!banks.empty())
        writeCache(file, head, banks);
    return banks;
}

const GlyphOutlines* zoneFontOutlines(size_t font)
{
    return font < kFonts ? loaded(font).outlines.get() : nullptr;
}

QString zoneFontPath(size_t font)
{
    return zoneFontOutlines(font) ? loaded(font).path : QString();
}

const std::vector<GlyphBank>& glyphBanks()
{
    static const std::vector<GlyphBank> banks = [] {
        QElapsedTimer timer;
        timer.start();
        std::vector<GlyphBank> b = cachedGlyphBanks(programPath(kCacheFile.toString()));
        qCDebug(lcZoneGlyphs) << "glyph banks ready in" << timer.elapsed() << "ms";
        return b;
    }();
    return banks;
}

// The origin is given in output pixels and the weight in font units, because the path is scaled by
// sx and sy before it is moved.
std::vector<float> drawGlyph(const QPainterPath& path, int w, int h, double ox, double oy,
                             double sx, double sy, double weight)
{
    // Drawn four times larger and averaged down, for coverage that does not
    // depend on the raster engine's antialiasing.
    constexpr int kOver = 4;
    QImage canvas(w * kOver, h * kOver, QImage::Format_Grayscale8);
    canvas.fill(0);
    {
        // The painter lives in its own block so that it has finished with the canvas before the
        // pixels are read.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        // QTransform applies the last call first: a point is scaled to pixels, shifted to the
        // origin and then enlarged to the canvas. The pen width passes through the same transform.
        QTransform t;
        t.scale(kOver, kOver);
        t.translate(ox, oy);
        t.scale(sx, sy);
        p.setTransform(t);
        p.fillPath(path, Qt::white);
        if (weight > 0) {
            // Half the extra weight on either side of the outline.
            QPen pen(Qt::white, weight);
            // Round joins keep sharp corners from growing long mitre spikes.
            pen.setJoinStyle(Qt::RoundJoin);
            p.strokePath(path, pen);
        }
    }
    std::vector<float> v(size_t(w) * size_t(h), 0.0f);
    for (int y = 0; y < h * kOver; ++y) {
        const uchar* line = canvas.constScanLine(y);
        for (int x = 0; x < w * kOver; ++x)
            v[size_t(y / kOver) * size_t(w) + size_t(x / kOver)] += line[x];
    }
    // Each output pixel has summed 4 * 4 = 16 samples of up to 255, so full ink, 4080, becomes 1.
    for (float& x : v)
        x /= 255.0f * kOver * kOver;
    return v;
}

} // namespace vesikon::zonedetail
