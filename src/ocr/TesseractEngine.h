#pragma once

#include "ocr/EngineHost.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

namespace vesikon {

// The OCR engine over Tesseract 5, whose C API is resolved by name from the
// library loaded at run time. No Tesseract type appears here.

// Loads libtesseract at `path`; null when the library cannot be loaded (the
// loader's reason goes to the log).
std::unique_ptr<OcrEngineLibrary> loadTesseractLibrary(const QString& path);

// One recognised word with the engine's confidence (0..100).
struct ScoredWord {
    QString text;
    float confidence = 0;
};

// What one recognition pass gave: the layout and, word by word, the
// confidences that the orientation check weighs.
struct TesseractPass {
    OcrLayout layout;
    std::vector<ScoredWord> words;
    double seconds = 0;
};

// Tesseract's own orientation guess for a page.
struct OsdGuess {
    bool found = false;
    int clockwiseTurn = 0; // the clockwise turn that makes the page upright
    float confidence = 0;
    QString script;
    double seconds = 0;
};

// How well a pass reads as upright text: the characters of the words the
// engine is sure of, less those it is unsure of. Text read upside down or
// sideways comes out as short, unsure fragments.
double uprightScore(const std::vector<ScoredWord>& words);

// The engine object of a Tesseract library. Languages "tur+eng" for the
// page; orientation on an instance of its own with "osd".
class TesseractEngine final : public OcrEngineObject {
public:
    struct Api;
    explicit TesseractEngine(const Api& api);
    ~TesseractEngine() override;

    void createParameterSets() override;
    void releaseParameterSets() override;
    bool hasParameterSets() const override;
    std::unique_ptr<OcrDocument> createDocument(const QString& imagePath) override;

    // One recognition of `grey` (8-bit) as it stands, at `dpi`.
    TesseractPass recognize(const QImage& grey, int dpi);
    // Tesseract's orientation detection on `grey` as it stands.
    OsdGuess detectOrientationOsd(const QImage& grey, int dpi);

    // The clockwise turn that makes `grey` upright, and the pass on the
    // upright page that confirmed it.
    struct Orientation {
        int clockwiseTurn = 0;
        TesseractPass pass;
    };
    Orientation orient(const QImage& grey, int dpi);

private:
    struct Sets;
    const Api& api_;
    std::unique_ptr<Sets> sets_;
};

// `grey` turned clockwise by `degrees` (a multiple of 90), without smoothing.
QImage turnedClockwise(const QImage& grey, int degrees);

} // namespace vesikon
