// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ocr/OcrEngine.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vesikon {

// The OCR engine's life in the program: the library found on disk and
// loaded, the engine object obtained from it, the parameter sets created once
// at main window creation, everything released when the program closes.

// An engine object as its library gives it. Before its parameter sets exist
// it cannot read.
class OcrEngineObject : public OcrEngine {
public:
    // Creates the recognition, page-analysis and processing parameter sets,
    // in that order; throws EException when the engine refuses one. Sets made
    // before the failing one stay.
    virtual void createParameterSets() = 0;
    // Releases the recognition, page-analysis and processing sets, in that order.
    virtual void releaseParameterSets() = 0;
    virtual bool hasParameterSets() const = 0;
};

// A loaded engine library. It outlives every engine object it gave.
class OcrEngineLibrary {
public:
    virtual ~OcrEngineLibrary() = default;
    // The engine object, or null; `description` then holds the engine's own
    // account of the failure when it gave one.
    virtual std::unique_ptr<OcrEngineObject> getEngineObject(QString& description) = 0;
    // The library-wide shutdown: nullopt when the library has no such entry,
    // else its status (0 = success).
    virtual std::optional<int> deinitializeEngine() = 0;
};

// Loads the engine library at `path`; null when it cannot be loaded.
using OcrLibraryLoader = std::function<std::unique_ptr<OcrEngineLibrary>(const QString& path)>;

// The usual places of libtesseract.so.5, most specific first.
QStringList standardOcrLibraryLocations();

// The engine library where no setting names one: the first of `candidates`
// that exists, else the first of them.
QString defaultOcrLibraryPath(const QStringList& candidates = standardOcrLibraryLocations());

// The message shown when the engine library path names no file.
QString invalidEnginePathMessage(const QString& path);

// Holds the engine library, the engine object and its parameter sets. One
// process-wide host serves the program (ocrEngineHost()); tests make their own.
class OcrEngineHost {
public:
    explicit OcrEngineHost(OcrLibraryLoader loader = {});
    // Releases the parameter sets, the engine object and the library.
    ~OcrEngineHost();
    OcrEngineHost(const OcrEngineHost&) = delete;
    OcrEngineHost& operator=(const OcrEngineHost&) = delete;

    // Loads the library (when not yet loaded) and obtains the engine object;
    // returns at once when the object exists. Throws EException "Can't load "
    // + path, or "Can't obtain Engine object" (or the engine's description),
    // after unloading again.
    void LoadOcrEngine();
    // Releases the engine object, runs the library's shutdown and frees the
    // library. Throws "Can't obtain address of deinitialization procedure" or
    // "Engine deinitialization failed"; the library then stays loaded.
    void UnloadOcrEngine();

    // The library to load (the setting "FREngine.DLL Path", read at the
    // edge); defaultOcrLibraryPath() until one is given.
    void setLibraryPath(const QString& path) { libraryPath_ = path; }
    QString libraryPath() const;
    // Engine set-up at main window creation. A path that names no file, or a
    // load or configuration failure, comes back as the message for the clerk
    // and the program goes on without an engine. Never throws.
    std::optional<QString> start();
    // Engine release when the program closes: the parameter sets, then the
    // engine. A failure comes back as its message. Never throws.
    std::optional<QString> release();

    bool libraryLoaded() const { return library_ != nullptr; }
    bool engineObjectExists() const { return object_ != nullptr; }
    // The engine ready to read, or null (not started, or set-up failed).
    OcrEngine* engine();

    // Puts `engine` (not owned) in place of the loaded one; null restores it.
    // For the tests of callers.
    void setEngineOverride(OcrEngine* engine) { override_ = engine; }

private:
    OcrLibraryLoader loader_;
    QString libraryPath_;
    std::unique_ptr<OcrEngineLibrary> library_;
    std::unique_ptr<OcrEngineObject> object_;
    OcrEngine* override_ = nullptr;
};

// The program's engine host. Never destroyed: an engine still held when the
// program ends is left to the operating system, as the library's own
// clean-up may already have run.
OcrEngineHost& ocrEngineHost();

} // namespace vesikon
