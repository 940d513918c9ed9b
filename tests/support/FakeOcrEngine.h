// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ocr/OcrEngine.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace vesikon {

// Engines for the tests of the OCR layer and of its callers.

// One word of a scripted page: its text and its box in engine pixels. The
// characters split the box evenly from left to right.
struct FakeWord {
    QString text;
    QRect box;
};

// A paragraph of `words`, with character boxes as the engine would give them.
OcrParagraph fakeParagraph(const std::vector<FakeWord>& words);
// A one-page layout with one text block holding one paragraph per line.
OcrLayout fakeLayout(const std::vector<std::vector<FakeWord>>& lines);

// Reads scripted pages: the page set for an image path, else the default
// page (always for pixels handed over). Records what it was asked.
class FakeOcrEngine : public OcrEngine {
public:
    struct Page {
        OcrLayout layout;
        std::optional<int> rotationCode = 0;
        QImage processedImage;
    };

    void setDefaultPage(Page page) { defaultPage_ = std::move(page); }
    void setPage(const QString& imagePath, Page page) { pages_.insert(imagePath, std::move(page)); }

    std::unique_ptr<OcrDocument> createDocument(const QString& imagePath, double dpi) override;
    std::unique_ptr<OcrDocument> createDocument(const QImage& grey, double dpi) override;

    QStringList pathsRead;
    int imagesRead = 0; // documents made from pixels
    QSize lastImageSize;
    double lastDpi = 0;
    int documentsAlive = 0;

private:
    Page defaultPage_;
    QHash<QString, Page> pages_;
};

// An engine that fails in one chosen way, as real engines do.
class FaultyOcrEngine : public OcrEngine {
public:
    enum class Fault {
        UnreadableFile,     // the document cannot be made from the file
        OrientationFails,   // the orientation request raises
        ProcessingFails,    // processing raises
        NoWords,            // processes fine and finds nothing
        CharacterBoxesFail, // every character request fails
    };
    explicit FaultyOcrEngine(Fault fault, int rotationCode = 0)
        : fault_(fault), rotationCode_(rotationCode)
    {}
    std::unique_ptr<OcrDocument> createDocument(const QString& imagePath, double dpi) override;
    std::unique_ptr<OcrDocument> createDocument(const QImage& grey, double dpi) override;

    int documentsAlive = 0;

private:
    Fault fault_;
    int rotationCode_;
};

} // namespace vesikon
