// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace vesikon {

// The OCR engine as the word reading sees it: a document made from an image
// file, the orientation of its first page, processing, and the recognised
// layout. No engine type appears here; the Tesseract implementation and the
// fakes of the tests sit behind it.

// How the shown image must be turned to stand like the processed page, in
// the image library's sense (positive = counter-clockwise).
enum RotationCode : int {
    kRotateNone = 0,
    kRotatePlus90 = 1,  // turn by +90 degrees (counter-clockwise)
    kRotateMinus90 = 2, // turn by -90 degrees (clockwise)
    kRotate180 = 3,
};

// The rotation code that turns an image upright when it needs `clockwiseDegrees`
// (0, 90, 180 or 270; other values count modulo 360) clockwise.
int rotationCodeForClockwiseTurn(int clockwiseDegrees);
// The clockwise turn in degrees (0, 90, 180, 270) that `code` stands for; any
// code other than 1, 2 and 3 is no turn.
int clockwiseTurnOfRotationCode(int code);

// One character's box in pixels of the processed page.
struct CharBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const CharBox&, const CharBox&) = default;
};

// A paragraph as the engine reports it: its words, each with the paragraph
// position of its first character, and the character boxes by position. A
// word's characters stand at consecutive positions, one per UTF-16 unit of
// its text.
struct OcrParagraph {
    struct Word {
        QString text;
        int firstChar = 0;
    };
    std::vector<Word> words;
    // Character boxes by paragraph position; an empty entry is a position
    // the engine cannot describe.
    std::vector<std::optional<CharBox>> chars;

    // The character parameters at `position`: true and `box` filled, or
    // false with `box` left as it was.
    bool charParams(int position, CharBox& box) const;
};

struct OcrBlock {
    enum class Kind { Text, Table, Other };
    Kind kind = Kind::Text;
    std::vector<OcrParagraph> paragraphs;         // a text block
    std::vector<std::vector<OcrParagraph>> cells; // a table block: each cell's paragraphs
};

struct OcrPage {
    std::vector<OcrBlock> blocks;
};

// A processed document: its pages in index order.
struct OcrLayout {
    std::vector<OcrPage> pages;
};

// A document made from one image file. Engine failures are thrown as
// EException with a Turkish message.
class OcrDocument {
public:
    virtual ~OcrDocument() = default;

    virtual int pageCount() const = 0;
    // The text orientation of `page` as a rotation code, detected before
    // processing; nullopt when the engine gives no result.
    virtual std::optional<int> detectOrientation(int page) = 0;
    // Takes `rotationCode` for the first page's orientation, found by other
    // means, in place of detecting it: the page is processed turned by it.
    // Engines that cannot turn a page ignore it.
    virtual void assumeOrientation(int /*rotationCode*/) {}
    // Makes the passes that follow tell print from paper by the contrast of
    // each neighbourhood instead of one threshold for the whole page: a
    // grainy or unevenly lit page, which the one threshold turns into
    // speckle with no text in it, reads this way. Called before the
    // orientation is detected or assumed; false when the engine has no
    // such way (the passes then read as before).
    virtual bool binariseLocally() { return false; }
    // Recognises the document. After an orientation was detected or
    // assumed, the processed page is the page turned upright.
    virtual void process() = 0;
    // The recognised layout; empty before process().
    virtual const OcrLayout& layout() const = 0;
    // The first processed page as the engine saw it (grey, upright), for
    // passes that look at the pixels again; null when the engine keeps none.
    virtual QImage processedImage() const { return {}; }
};

class OcrEngine {
public:
    virtual ~OcrEngine() = default;
    // Makes a document from an image file scanned at `dpi`; throws
    // EException when the file cannot be read.
    virtual std::unique_ptr<OcrDocument> createDocument(const QString& imagePath, double dpi) = 0;
    // Makes a document from the pixels of `grey` (8-bit), scanned at `dpi`:
    // the read hands its image over as it holds it, with no file between.
    virtual std::unique_ptr<OcrDocument> createDocument(const QImage& grey, double dpi) = 0;
    // Reads `grey` (8-bit, scanned at `dpi`), a strip of a page holding one
    // line of print, as that single line, allowed only the characters of
    // `characters` when it is not empty; words are joined by a space. A
    // strip whose print is small is enlarged first. Nullopt when the engine
    // has no such reading. Throws EException when the engine fails.
    virtual std::optional<QString> readLine(const QImage& /*grey*/, int /*dpi*/,
                                            const QString& /*characters*/)
    {
        return std::nullopt;
    }
};

} // namespace vesikon
