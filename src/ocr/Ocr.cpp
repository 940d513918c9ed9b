#include "Ocr.h"

#include "WordReading.h"
#include "app/Errors.h"
#include "app/ProgramState.h"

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

int OcrImageFile(OcrEngine* engine, const QString& imagePath, SWords& phrases, QString& listing,
                 std::optional<int> knownRotation, bool binariseLocally)
{
    if (!engine)
        HataVer(ocrNotAvailableMessage());
    // The document (and every engine object it took) goes when this scope
    // ends, whether the read succeeded or not.
    std::unique_ptr<OcrDocument> document = engine->createDocument(imagePath);
    if (binariseLocally)
        document->binariseLocally();
    int rotation = 0;
    if (knownRotation) {
        rotation = *knownRotation;
        document->assumeOrientation(rotation);
    } else if (document->pageCount() > 0) {
        rotation = document->detectOrientation(0).value_or(0);
    }
    document->process();

    std::function<void(SWords&)> post;
    if (const PhrasePostProcessor& hook = postProcessor()) {
        post = [&](SWords& merged) {
            OcrPageView page{imagePath, rotation, document->processedImage(),
                             programState().scanResolution};
            hook(page, merged);
        };
    }
    QString text = GroupPhrases(document->layout(), phrases, post);
    listing = std::move(text);
    return rotation;
}

int OcrImageFile(const QString& imagePath, SWords& phrases, QString& listing,
                 std::optional<int> knownRotation, bool binariseLocally)
{
    return OcrImageFile(ocrEngineHost().engine(), imagePath, phrases, listing, knownRotation,
                        binariseLocally);
}

} // namespace vesikon
