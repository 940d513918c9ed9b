// SPDX-License-Identifier: Apache-2.0
#include "TextOutlines.h"

#include <QFile>
#include <QTransform>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <map>

namespace vesikon::bench {

namespace {

int moveTo(const FT_Vector* to, void* user)
{
    auto* p = static_cast<QPainterPath*>(user);
    p->closeSubpath();
    p->moveTo(double(to->x), -double(to->y));
    return 0;
}
int lineTo(const FT_Vector* to, void* user)
{
    static_cast<QPainterPath*>(user)->lineTo(double(to->x), -double(to->y));
    return 0;
}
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

struct Glyph {
    QPainterPath path; // font units, y down
    double advance = 0;
};

} // namespace

struct TextOutlines::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    double capHeight = 0; // font units
    mutable std::map<char16_t, Glyph> glyphs;

    ~Face()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }

    const Glyph& glyph(char16_t c) const
    {
        auto it = glyphs.find(c);
        if (it != glyphs.end())
            return it->second;
        Glyph g;
        if (FT_Load_Char(face, c, FT_LOAD_NO_SCALE) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &g.path);
            g.path.closeSubpath();
            g.advance = double(face->glyph->advance.x);
        }
        return glyphs.emplace(c, g).first->second;
    }
};

const TextOutlines& TextOutlines::sans(bool bold)
{
    static const TextOutlines regular(
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    static const TextOutlines heavy(
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
    return bold ? heavy : regular;
}

TextOutlines::TextOutlines(const QString& fontFile) : face_(std::make_unique<Face>())
{
    if (FT_Init_FreeType(&face_->library) != 0) {
        face_->library = nullptr;
        return;
    }
    if (FT_New_Face(face_->library, QFile::encodeName(fontFile).constData(), 0, &face_->face) !=
        0) {
        face_->face = nullptr;
        return;
    }
    // The height of a capital H stands for the capitals' height.
    if (FT_Load_Char(face_->face, u'H', FT_LOAD_NO_SCALE) == 0)
        face_->capHeight = double(face_->face->glyph->metrics.height);
}

TextOutlines::~TextOutlines() = default;

bool TextOutlines::usable() const
{
    return face_->face && face_->capHeight > 0;
}

QPainterPath TextOutlines::path(const QString& text, double capHeight) const
{
    QPainterPath out;
    if (!usable())
        return out;
    const double scale = capHeight / face_->capHeight;
    double x = 0;
    for (QChar c : text) {
        const Glyph& g = face_->glyph(c.unicode());
        out.addPath(QTransform(scale, 0, 0, scale, x, 0).map(g.path));
        x += g.advance * scale;
    }
    return out;
}

double TextOutlines::width(const QString& text, double capHeight) const
{
    if (!usable())
        return 0;
    const double scale = capHeight / face_->capHeight;
    double x = 0;
    for (QChar c : text)
        x += face_->glyph(c.unicode()).advance * scale;
    return x;
}

} // namespace vesikon::bench
