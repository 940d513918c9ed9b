// SPDX-License-Identifier: Apache-2.0
#include "FakeOcrEngine.h"

#include "app/Errors.h"

namespace vesikon {

OcrParagraph fakeParagraph(const std::vector<FakeWord>& words)
{
    OcrParagraph paragraph;
    for (const FakeWord& w : words) {
        paragraph.words.push_back({w.text, int(paragraph.chars.size())});
        const int n = int(w.text.size());
        for (int c = 0; c < n; ++c) {
            const int left = w.box.left() + w.box.width() * c / n;
            const int right = w.box.left() + w.box.width() * (c + 1) / n;
            paragraph.chars.emplace_back(
                CharBox{left, w.box.top(), right, w.box.top() + w.box.height()});
        }
    }
    return paragraph;
}

OcrLayout fakeLayout(const std::vector<std::vector<FakeWord>>& lines)
{
    OcrLayout layout;
    OcrBlock& block = layout.pages.emplace_back().blocks.emplace_back();
    for (const std::vector<FakeWord>& line : lines)
        block.paragraphs.push_back(fakeParagraph(line));
    return layout;
}

namespace {

class ScriptedDocument final : public OcrDocument {
public:
    ScriptedDocument(FakeOcrEngine::Page page, int& alive) : page_(std::move(page)), alive_(alive)
    {
        ++alive_;
    }
    ~ScriptedDocument() override { --alive_; }

    int pageCount() const override { return 1; }
    std::optional<int> detectOrientation(int) override { return page_.rotationCode; }
    void process() override { processed_ = true; }
    const OcrLayout& layout() const override { return processed_ ? page_.layout : empty_; }
    QImage processedImage() const override { return page_.processedImage; }

private:
    FakeOcrEngine::Page page_;
    int& alive_;
    bool processed_ = false;
    OcrLayout empty_;
};

class FaultyDocument final : public OcrDocument {
public:
    FaultyDocument(FaultyOcrEngine::Fault fault, int rotationCode, int& alive)
        : fault_(fault), rotationCode_(rotationCode), alive_(alive)
    {
        ++alive_;
        if (fault_ == FaultyOcrEngine::Fault::CharacterBoxesFail) {
            // Two words whose characters the engine cannot place.
            OcrParagraph p;
            p.words = {{QStringLiteral("KAN"), 0}, {QStringLiteral("GRUBU"), 3}};
            p.chars.resize(8);
            layout_.pages.emplace_back().blocks.emplace_back().paragraphs.push_back(std::move(p));
        } else {
            layout_.pages.emplace_back();
        }
    }
    ~FaultyDocument() override { --alive_; }

    int pageCount() const override { return 1; }
    std::optional<int> detectOrientation(int) override
    {
        if (fault_ == FaultyOcrEngine::Fault::OrientationFails)
            HataVer(QStringLiteral("Sayfa yönü bulunamadı."));
        return rotationCode_;
    }
    void process() override
    {
        if (fault_ == FaultyOcrEngine::Fault::ProcessingFails)
            HataVer(QStringLiteral("OCR motoru resmi okuyamadı."));
    }
    const OcrLayout& layout() const override { return layout_; }

private:
    FaultyOcrEngine::Fault fault_;
    int rotationCode_;
    int& alive_;
    OcrLayout layout_;
};

} // namespace

std::unique_ptr<OcrDocument> FakeOcrEngine::createDocument(const QImage& grey, double dpi)
{
    ++imagesRead;
    lastImageSize = grey.size();
    lastDpi = dpi;
    return std::make_unique<ScriptedDocument>(defaultPage_, documentsAlive);
}

std::unique_ptr<OcrDocument> FakeOcrEngine::createDocument(const QString& imagePath, double dpi)
{
    lastDpi = dpi;
    pathsRead << imagePath;
    const auto it = pages_.constFind(imagePath);
    return std::make_unique<ScriptedDocument>(it != pages_.cend() ? *it : defaultPage_,
                                              documentsAlive);
}

std::unique_ptr<OcrDocument> FaultyOcrEngine::createDocument(const QImage&, double)
{
    if (fault_ == Fault::UnreadableFile)
        HataVer(QStringLiteral("Resim okunamadı (bozuk resim)."));
    return std::make_unique<FaultyDocument>(fault_, rotationCode_, documentsAlive);
}

std::unique_ptr<OcrDocument> FaultyOcrEngine::createDocument(const QString& imagePath, double)
{
    if (fault_ == Fault::UnreadableFile)
        HataVer(QStringLiteral("Resim dosyası okunamadı: %1 (bozuk dosya)").arg(imagePath));
    return std::make_unique<FaultyDocument>(fault_, rotationCode_, documentsAlive);
}

} // namespace vesikon
