// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ocr/EngineHost.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace vesikon {

// The OCR engine over Tesseract 5, whose C API is resolved by name from the
// library loaded at run time. No Tesseract type appears here.

// Loads libtesseract at `path`; null when the library cannot be loaded (the
// loader's reason goes to the log).
std::unique_ptr<OcrEngineLibrary> loadTesseractLibrary(const QString& path);

// The knobs of recognition. The program runs with the defaults; the
// benchmark turns them to measure what they cost and give.
struct TesseractTuning {
    QByteArray languages = "tur+eng"; // the original engine's "Turkish"
    int pageSegMode = 3;              // fully automatic page segmentation
    // Pages scanned coarser than minDpi or finer than maxDpi are resampled to
    // workingDpi before recognition: Tesseract reads letters best at a few
    // dozen pixels high, and time grows with the pixels. Boxes are given back
    // in pixels of the page as scanned.
    int minDpi = 200;
    int maxDpi = 400;
    int workingDpi = 300;
    // A pass that has not ended after this long is stopped and the read
    // fails, saying so: a read that hangs would freeze the desk. A card
    // side takes well under a second.
    int deadlineMs = 30'000;
    // Further Tesseract variables (name, value), set on the page instance.
    std::vector<std::pair<QByteArray, QByteArray>> variables;
};
const TesseractTuning& tesseractTuning();
// Takes effect for parameter sets created and pages read afterwards.
void setTesseractTuning(const TesseractTuning& tuning);

// One recognised word with the engine's confidence (0..100) and its box in
// pixels of the page as given (before any resampling).
struct ScoredWord {
    QString text;
    float confidence = 0;
    QRect box;
};

// What one recognition pass gave: the layout and, word by word, the
// confidences that the orientation check weighs.
struct TesseractPass {
    OcrLayout layout;
    std::vector<ScoredWord> words;
    double seconds = 0;    // wall-clock time
    double cpuSeconds = 0; // time of this thread, whatever else the machine does
};

// How a pass over a page reads, split by the direction of its words (a box
// wider than tall is horizontal). A word of three letters or digits or more
// counts its letters when the engine is sure of it (confidence 80 or more)
// and half of them against when it is unsure (below 50). Zone fillers count
// one each: "<<" read the right way round for, ">>" (the same marks upside
// down) against. Text the right way up scores well above zero, text upside
// down comes out as unsure fragments and scores below. Tesseract reads lines
// that run top to bottom as on a page turned a quarter clockwise, so the
// vertical side scores high for such a page and below zero for one turned
// the other way.
struct AxisScores {
    double horizontal = 0;
    double vertical = 0;
    // The positive evidence alone: sure horizontal letters and right-way zone
    // fillers. Decides between turns when nothing else does.
    double horizontalSure = 0;
};
AxisScores axisScores(const std::vector<ScoredWord>& words);

// Below this much evidence a pass cannot tell the page's orientation: a
// small region, a blank or very faint page, a thumbnail.
inline constexpr double kMinOrientationEvidence = 20;

// The clockwise turn (0, 90, 180, 270) that stands a page upright, judged
// from a pass over the page as it stood; nullopt when the pass shows too
// little text to judge.
std::optional<int> uprightTurnFromScores(const AxisScores& scores);

// Whether an image of `size` pixels at `dpi` is smaller than any document
// (its long side under 2 inches; an identity card is 3.4): a region marked
// on a side already shown upright, which is read as it stands.
bool smallerThanADocument(QSize size, int dpi);

// Of passes over a page turned by each of `turns` (clockwise degrees), the
// one that reads best upright: the most sure horizontal evidence, then the
// highest horizontal score, then no turn.
int bestUprightTurn(const std::vector<std::pair<int, AxisScores>>& turns);

// The engine object of a Tesseract library, reading pages in "tur+eng".
//
// Orientation: Tesseract's own detection ("osd") was measured on the sample
// documents and mistook upright pages for upside-down ones on most identity
// cards (the guilloche and the zone fool it) while costing as much as a
// third of a recognition; it is not used. The recognition itself tells how
// the page lies (see AxisScores).
class TesseractEngine final : public OcrEngineObject {
public:
    struct Api;
    explicit TesseractEngine(const Api& api);
    ~TesseractEngine() override;

    void createParameterSets() override;
    void releaseParameterSets() override;
    bool hasParameterSets() const override;
    std::unique_ptr<OcrDocument> createDocument(const QString& imagePath, double dpi) override;
    std::unique_ptr<OcrDocument> createDocument(const QImage& grey, double dpi) override;
    std::optional<QString> readLine(const QImage& grey, int dpi,
                                    const QString& characters) override;

    // How a pass tells print from paper: one threshold for the whole page
    // (Otsu's), or a threshold for each neighbourhood (Sauvola's), which
    // reads a grainy or unevenly lit page the whole page's threshold turns
    // into speckle.
    enum class Binarisation { WholePage, Local };

    // One recognition of `grey` (8-bit) as it stands, at `dpi`.
    TesseractPass recognize(const QImage& grey, int dpi,
                            Binarisation binarisation = Binarisation::WholePage);

    // The clockwise turn that makes `grey` upright, and the pass over the
    // upright page. One pass over the page as it stands tells how it lies;
    // when it is not upright, a second pass over the turned page must read
    // better. When the first pass shows too little text, or the second one
    // does not confirm it, the other turns are read as well and the best
    // reading wins. An upright page costs one pass, a turned one two. A
    // region smaller than a document is read as it stands.
    struct Orientation {
        int clockwiseTurn = 0;
        TesseractPass pass;
    };
    Orientation orient(const QImage& grey, int dpi,
                       Binarisation binarisation = Binarisation::WholePage);

private:
    struct Sets;
    const Api& api_;
    std::unique_ptr<Sets> sets_;
};

// `grey` turned clockwise by `degrees` (a multiple of 90), without smoothing.
QImage turnedClockwise(const QImage& grey, int degrees);

} // namespace vesikon
