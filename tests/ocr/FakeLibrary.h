// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Errors.h"
#include "ocr/EngineHost.h"
#include "support/FakeOcrEngine.h"

#include <QStringList>

namespace vesikon::test {

// An engine library whose every step can be told to fail, counting what the
// host asked of it.
struct LibraryScript {
    bool loads = true;                   // the file loads as a library
    bool engineObject = true;            // it gives an engine object
    QString description;                 // the engine's account when it gives none
    bool parameterSetsFail = false;      // creating the parameter sets fails
    std::optional<int> deinitStatus = 0; // nullopt: no shutdown entry
};

struct LibraryLog {
    QStringList loadedPaths;
    int engineObjects = 0;
    int deinits = 0;
    int unloads = 0;
    QStringList events; // "sets created", "sets released", "object released", "unloaded"
};

class ScriptedEngineObject final : public OcrEngineObject {
public:
    ScriptedEngineObject(const LibraryScript& script, LibraryLog& log) : script_(script), log_(log)
    {}
    ~ScriptedEngineObject() override { log_.events << QStringLiteral("object released"); }

    void createParameterSets() override
    {
        if (script_.parameterSetsFail)
            HataVer(QStringLiteral("Tesseract dil verisi yüklenemedi: \"tur+eng\"."));
        sets_ = true;
        log_.events << QStringLiteral("sets created");
    }
    void releaseParameterSets() override
    {
        if (sets_)
            log_.events << QStringLiteral("sets released");
        sets_ = false;
    }
    bool hasParameterSets() const override { return sets_; }
    std::unique_ptr<OcrDocument> createDocument(const QString& path, double dpi) override
    {
        return engine_.createDocument(path, dpi);
    }
    std::unique_ptr<OcrDocument> createDocument(const QImage& grey, double dpi) override
    {
        return engine_.createDocument(grey, dpi);
    }

private:
    const LibraryScript& script_;
    LibraryLog& log_;
    bool sets_ = false;
    FakeOcrEngine engine_;
};

class ScriptedLibrary final : public OcrEngineLibrary {
public:
    ScriptedLibrary(const LibraryScript& script, LibraryLog& log) : script_(script), log_(log) {}
    ~ScriptedLibrary() override
    {
        ++log_.unloads;
        log_.events << QStringLiteral("unloaded");
    }

    std::unique_ptr<OcrEngineObject> getEngineObject(QString& description) override
    {
        ++log_.engineObjects;
        if (!script_.engineObject) {
            description = script_.description;
            return nullptr;
        }
        return std::make_unique<ScriptedEngineObject>(script_, log_);
    }
    std::optional<int> deinitializeEngine() override
    {
        ++log_.deinits;
        return script_.deinitStatus;
    }

private:
    const LibraryScript& script_;
    LibraryLog& log_;
};

// A loader over `script` (read when the host loads, so a test may change it
// between steps) that records into `log`.
inline OcrLibraryLoader scriptedLoader(const LibraryScript& script, LibraryLog& log)
{
    return [&script, &log](const QString& path) -> std::unique_ptr<OcrEngineLibrary> {
        log.loadedPaths << path;
        if (!script.loads)
            return nullptr;
        return std::make_unique<ScriptedLibrary>(script, log);
    };
}

} // namespace vesikon::test
