// SPDX-License-Identifier: Apache-2.0
#include "Ocr.h"

#include "WordReading.h"
#include "app/Errors.h"

namespace vesikon {
namespace {

PhrasePostProcessor& postProcessor()
{
    static PhrasePostProcessor hook;
    return hook;
}

} // namespace

QString ocrNotAvailableMessage()
{
    return QStringLiteral("OCR motoru yüklenemedi; okuma yapılamıyor.");
}

void setPhrasePostProcessor(PhrasePostProcessor hook)
{
    postProcessor() = std::move(hook);
}

namespace {

double usableDpi(double dpi)
{
    return dpi > 0 ? dpi : 150.0;
}

// Orientation, processing and phrases of a document made by the caller.
int readDocument(OcrDocument& document, const QString& imagePath, double dpi, SWords& phrases,
                 QString& listing, std::optional<int> knownRotation, bool binariseLocally,
                 const PhrasePostProcessor& postProcess)
{
    if (binariseLocally)
        document.binariseLocally();
    int rotation = 0;
    if (knownRotation) {
        rotation = *knownRotation;
        document.assumeOrientation(rotation);
    } else if (document.pageCount() > 0) {
        rotation = document.detectOrientation(0).value_or(0);
    }
    document.process();

    std::function<void(SWords&)> post;
    const PhrasePostProcessor& hook = postProcess ? postProcess : postProcessor();
    if (hook) {
        post = [&](SWords& merged) {
            OcrPageView page{imagePath, rotation, document.processedImage(), dpi};
            hook(page, merged);
        };
    }
    QString text = GroupPhrases(document.layout(), phrases, dpi, post);
    listing = std::move(text);
    return rotation;
}

} // namespace

int OcrImageFile(OcrEngine* engine, const QString& imagePath, double dpi, SWords& phrases,
                 QString& listing, std::optional<int> knownRotation, bool binariseLocally)
{
    if (!engine)
        HataVer(ocrNotAvailableMessage());
    dpi = usableDpi(dpi);
    // The document (and every engine object it took) goes when this scope
    // ends, whether the read succeeded or not.
    std::unique_ptr<OcrDocument> document = engine->createDocument(imagePath, dpi);
    return readDocument(*document, imagePath, dpi, phrases, listing, knownRotation,
                        binariseLocally, {});
}

int OcrImageFile(const QString& imagePath, double dpi, SWords& phrases, QString& listing,
                 std::optional<int> knownRotation, bool binariseLocally)
{
    return OcrImageFile(ocrEngineHost().engine(), imagePath, dpi, phrases, listing, knownRotation,
                        binariseLocally);
}

int OcrImage(OcrEngine* engine, const QImage& grey, double dpi, SWords& phrases, QString& listing,
             std::optional<int> knownRotation, bool binariseLocally,
             const PhrasePostProcessor& postProcess)
{
    if (!engine)
        HataVer(ocrNotAvailableMessage());
    dpi = usableDpi(dpi);
    std::unique_ptr<OcrDocument> document = engine->createDocument(grey, dpi);
    return readDocument(*document, QString(), dpi, phrases, listing, knownRotation,
                        binariseLocally, postProcess);
}

} // namespace vesikon
