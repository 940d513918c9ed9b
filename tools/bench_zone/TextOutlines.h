// SPDX-License-Identifier: Apache-2.0
#pragma once

// Text of any letters (Turkish ones included) as painter paths, from a font
// file read with FreeType: the synthetic documents are drawn without a
// window system, where Qt's own fonts are not at hand.

#include <QPainterPath>
#include <QString>
#include <memory>

namespace vesikon::bench {

class TextOutlines {
public:
    // DejaVu Sans, bold or not; an unusable font when the file is missing.
    static const TextOutlines& sans(bool bold);

    explicit TextOutlines(const QString& fontFile);
    ~TextOutlines();
    TextOutlines(const TextOutlines&) = delete;
    TextOutlines& operator=(const TextOutlines&) = delete;

    bool usable() const;
    // `text` with its baseline's left end at the origin, capitals
    // `capHeight` high (y grows downwards).
    QPainterPath path(const QString& text, double capHeight) const;
    // How far the text reaches along its baseline.
    double width(const QString& text, double capHeight) const;

private:
    struct Face;
    std::unique_ptr<Face> face_;
};

} // namespace vesikon::bench
