// SPDX-License-Identifier: Apache-2.0
#include "EngineHost.h"

#include "TesseractEngine.h"
#include "app/Errors.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcEngine, "vesikon.ocr.engine", QtInfoMsg)

#ifndef VESIKON_LIBRARY_ARCHITECTURE
#define VESIKON_LIBRARY_ARCHITECTURE "x86_64-linux-gnu"
#endif

} // namespace

QStringList standardOcrLibraryLocations()
{
    const QString name = QStringLiteral("libtesseract.so.5");
    return {
        QStringLiteral("/usr/lib/") + QStringLiteral(VESIKON_LIBRARY_ARCHITECTURE) + u'/' + name,
        QStringLiteral("/usr/lib64/") + name,
        QStringLiteral("/usr/lib/") + name,
        QStringLiteral("/usr/local/lib/") + name,
    };
}

QString defaultOcrLibraryPath(const QStringList& candidates)
{
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile())
            return path;
    return candidates.value(0);
}

QString OcrEngineHost::libraryPath() const
{
    return libraryPath_.isEmpty() ? defaultOcrLibraryPath() : libraryPath_;
}

QString invalidEnginePathMessage(const QString& path)
{
    // "#13#10" stands in the text as it is; it makes no line break.
    return path + QStringLiteral(" Geçersiz Yol #13#10 Lütfen Tesseract Kurunuz veya Dosya Yolunu "
                                 "Düzeltiniz.");
}

OcrEngineHost::OcrEngineHost(OcrLibraryLoader loader) : loader_(std::move(loader))
{
    if (!loader_)
        loader_ = loadTesseractLibrary;
}

OcrEngineHost::~OcrEngineHost()
{
    if (object_)
        object_->releaseParameterSets();
    object_.reset();
    if (library_)
        library_->deinitializeEngine();
    library_.reset();
}

void OcrEngineHost::LoadOcrEngine()
{
    if (object_)
        return;
    if (!library_) {
        const QString path = libraryPath();
        library_ = loader_(path);
        if (!library_)
            HataVer(QStringLiteral("Can't load ") + path);
    }
    QString description;
    object_ = library_->getEngineObject(description);
    if (!object_) {
        const QString message =
            description.isEmpty() ? QStringLiteral("Can't obtain Engine object") : description;
        try {
            UnloadOcrEngine();
        } catch (const EException& e) {
            // The library stays loaded; the reason the start failed is what
            // the clerk needs to read.
            qCWarning(lcEngine) << "unloading after a failed start:" << e.message();
        }
        HataVer(message);
    }
}

void OcrEngineHost::UnloadOcrEngine()
{
    if (!library_)
        return;
    if (object_)
        object_->releaseParameterSets();
    object_.reset();
    const std::optional<int> status = library_->deinitializeEngine();
    if (!status)
        HataVer(QStringLiteral("Can't obtain address of deinitialization procedure"));
    if (*status != 0)
        HataVer(QStringLiteral("Engine deinitialization failed"));
    library_.reset();
}

std::optional<QString> OcrEngineHost::start()
{
    const QString path = libraryPath();
    if (!QFileInfo(path).isFile())
        return invalidEnginePathMessage(path);
    try {
        LoadOcrEngine();
        if (!object_->hasParameterSets())
            object_->createParameterSets();
    } catch (const std::exception& e) {
        const auto* own = dynamic_cast<const EException*>(&e);
        const QString reason = own ? own->message() : QString::fromLocal8Bit(e.what());
        return QStringLiteral("OCR motoru başlatılamadı; resimler okunamayacak.\n") + reason;
    }
    return std::nullopt;
}

std::optional<QString> OcrEngineHost::release()
{
    try {
        if (object_)
            object_->releaseParameterSets();
        UnloadOcrEngine();
    } catch (const EException& e) {
        return e.message();
    }
    return std::nullopt;
}

OcrEngine* OcrEngineHost::engine()
{
    if (override_)
        return override_;
    if (object_ && object_->hasParameterSets())
        return object_.get();
    return nullptr;
}

OcrEngineHost& ocrEngineHost()
{
    static OcrEngineHost* host = new OcrEngineHost;
    return *host;
}

} // namespace vesikon
