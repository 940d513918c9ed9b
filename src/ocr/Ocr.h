// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ocr/EngineHost.h"
#include "ocr/OcrEngine.h"
#include "ocr/Words.h"

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

namespace vesikon {

// Reading an image file into phrases: the one entry of the OCR layer for
// the recognition pipeline and the region re-reading.

// The message raised when no engine is available.
QString ocrNotAvailableMessage();

// The page as the engine processed it, for a pass that corrects phrases.
struct OcrPageView {
    QString imagePath;    // the file that was read
    int rotationCode = 0; // how the file's image is turned to stand like `image`
    QImage image;         // the processed page, grey and upright (null from engines that keep none)
    double resolution = 0; // dots per inch of `image`; phrase boxes are in 150-dpi units
};

// Runs after the words are merged into phrases and before the listing is
// written, so that what it corrects is what the listing shows.
using PhrasePostProcessor = std::function<void(const OcrPageView& page, SWords& phrases)>;

// Installs the post-pass of every later read; an empty function removes it.
void setPhrasePostProcessor(PhrasePostProcessor postProcessor);

// Reads `imagePath` with `engine`: detects the first page's orientation,
// processes the document, groups its words into phrases, appends them to
// `phrases` and puts the numbered listing into `listing`. Returns the
// rotation code (0 when the engine gives none).
//
// Throws EException with ocrNotAvailableMessage() when `engine` is null, and
// the engine's error when a step fails; `phrases` and `listing` are then
// left as they were.
//
// With `binariseLocally` the page is read telling print from paper by each
// neighbourhood's contrast (OcrDocument::binariseLocally); an engine that
// cannot raises no error and reads as usual.
//
// Word boxes are scaled from pixels of an image scanned at `dpi` to 150-dpi
// units (a `dpi` of 0 counts as 150).
int OcrImageFile(OcrEngine* engine, const QString& imagePath, double dpi, SWords& phrases,
                 QString& listing, std::optional<int> knownRotation = std::nullopt,
                 bool binariseLocally = false);

// The same with the program's engine (ocrEngineHost().engine()). With
// `knownRotation` (a rotation code found by other means, such as the page's
// machine-readable zone) the page is read turned by it, without detecting
// its orientation, and that code is returned.
int OcrImageFile(const QString& imagePath, double dpi, SWords& phrases, QString& listing,
                 std::optional<int> knownRotation = std::nullopt, bool binariseLocally = false);

// The same for the pixels of `grey` (8-bit), handed to the engine as they
// are. `postProcess`, when set, takes the place of the installed post-pass
// for this read.
int OcrImage(OcrEngine* engine, const QImage& grey, double dpi, SWords& phrases, QString& listing,
             std::optional<int> knownRotation = std::nullopt, bool binariseLocally = false,
             const PhrasePostProcessor& postProcess = {});

} // namespace vesikon
