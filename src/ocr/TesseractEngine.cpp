#include "TesseractEngine.h"

#include "ImageFile.h"
#include "app/Errors.h"
#include "app/ProgramState.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTransform>
#include <cmath>
#include <dlfcn.h>
#include <tesseract/capi.h>

namespace vesikon {
namespace {

// In C++ the C API's enumerations live in Tesseract's namespace.
using namespace tesseract;

Q_LOGGING_CATEGORY(lcTess, "vesikon.ocr.tesseract")

// The languages of the page: the original engine's "Turkish" reads Turkish
// text with Latin words of other languages mixed in.
constexpr const char* kPageLanguages = "tur+eng";
constexpr const char* kOrientationLanguage = "osd";
// A recognition that takes longer is cut off: a read that hangs would freeze
// the desk. A normal card side takes well under a second.
constexpr int kRecognitionDeadlineMs = 30'000;

} // namespace

// The entry points of the C API that the engine uses, resolved by name.
#define VESIKON_TESS_ENTRIES(X)                                                                    \
    X(TessVersion)                                                                                 \
    X(TessDeleteText)                                                                              \
    X(TessBaseAPICreate)                                                                           \
    X(TessBaseAPIDelete)                                                                           \
    X(TessBaseAPIInit2)                                                                            \
    X(TessBaseAPIEnd)                                                                              \
    X(TessBaseAPISetVariable)                                                                      \
    X(TessBaseAPISetPageSegMode)                                                                   \
    X(TessBaseAPISetImage)                                                                         \
    X(TessBaseAPISetSourceResolution)                                                              \
    X(TessBaseAPIRecognize)                                                                        \
    X(TessBaseAPIGetIterator)                                                                      \
    X(TessBaseAPIClear)                                                                            \
    X(TessBaseAPIDetectOrientationScript)                                                          \
    X(TessResultIteratorDelete)                                                                    \
    X(TessResultIteratorNext)                                                                      \
    X(TessResultIteratorGetUTF8Text)                                                               \
    X(TessResultIteratorConfidence)                                                                \
    X(TessResultIteratorGetPageIteratorConst)                                                      \
    X(TessPageIteratorIsAtBeginningOf)                                                             \
    X(TessPageIteratorBoundingBox)                                                                 \
    X(TessPageIteratorBlockType)                                                                   \
    X(TessMonitorCreate)                                                                           \
    X(TessMonitorDelete)                                                                           \
    X(TessMonitorSetDeadlineMSecs)

struct TesseractEngine::Api {
#define VESIKON_TESS_MEMBER(name) decltype(&::name) name = nullptr;
    VESIKON_TESS_ENTRIES(VESIKON_TESS_MEMBER)
#undef VESIKON_TESS_MEMBER
};

namespace {

using Api = TesseractEngine::Api;

struct DlCloser {
    void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, DlCloser>;

struct BaseApiDeleter {
    const Api* api;
    void operator()(TessBaseAPI* handle) const
    {
        api->TessBaseAPIEnd(handle);
        api->TessBaseAPIDelete(handle);
    }
};
using BaseApiHandle = std::unique_ptr<TessBaseAPI, BaseApiDeleter>;

struct ResultIteratorDeleter {
    const Api* api;
    void operator()(TessResultIterator* it) const { api->TessResultIteratorDelete(it); }
};
using ResultIteratorHandle = std::unique_ptr<TessResultIterator, ResultIteratorDeleter>;

struct TextDeleter {
    const Api* api;
    void operator()(char* text) const { api->TessDeleteText(text); }
};
using TextHandle = std::unique_ptr<char, TextDeleter>;

struct MonitorDeleter {
    const Api* api;
    void operator()(ETEXT_DESC* monitor) const { api->TessMonitorDelete(monitor); }
};
using MonitorHandle = std::unique_ptr<ETEXT_DESC, MonitorDeleter>;

// Clears the image and results of an instance when a pass ends, however it ends.
class ClearOnExit {
public:
    ClearOnExit(const Api& api, TessBaseAPI* handle) : api_(api), handle_(handle) {}
    ~ClearOnExit() { api_.TessBaseAPIClear(handle_); }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

private:
    const Api& api_;
    TessBaseAPI* handle_;
};

BaseApiHandle makeInstance(const Api& api, const char* language, TessOcrEngineMode mode)
{
    BaseApiHandle handle(api.TessBaseAPICreate(), BaseApiDeleter{&api});
    if (!handle)
        HataVer(QStringLiteral("Tesseract nesnesi oluşturulamadı."));
    // Without a data path Tesseract takes TESSDATA_PREFIX or its own default folder.
    if (api.TessBaseAPIInit2(handle.get(), nullptr, language, mode) != 0)
        HataVer(QStringLiteral("Tesseract dil verisi yüklenemedi: \"%1\". Lütfen tesseract-ocr-%2 "
                               "paketini kurunuz.")
                    .arg(QString::fromLatin1(language),
                         QString::fromLatin1(language).section(u'+', 0, 0)));
    return handle;
}

void setVariable(const Api& api, TessBaseAPI* handle, const char* name, const char* value)
{
    if (!api.TessBaseAPISetVariable(handle, name, value))
        HataVer(QStringLiteral("Tesseract ayarı kabul edilmedi: %1=%2")
                    .arg(QString::fromLatin1(name), QString::fromLatin1(value)));
}

int sourceDpi(int dpi)
{
    // Tesseract distrusts resolutions below 70 and above 2400.
    return std::clamp(dpi, 70, 2400);
}

OcrBlock::Kind blockKind(TessPolyBlockType type)
{
    switch (type) {
    case PT_TABLE:
        return OcrBlock::Kind::Table;
    case PT_FLOWING_IMAGE:
    case PT_HEADING_IMAGE:
    case PT_PULLOUT_IMAGE:
    case PT_HORZ_LINE:
    case PT_VERT_LINE:
    case PT_NOISE:
        return OcrBlock::Kind::Other;
    default:
        return OcrBlock::Kind::Text;
    }
}

// Walks the result symbol by symbol into blocks, paragraphs and words. A
// table block is one cell: Tesseract does not split tables into cells.
TesseractPass readResult(const Api& api, TessBaseAPI* handle)
{
    TesseractPass pass;
    OcrPage& page = pass.layout.pages.emplace_back();
    ResultIteratorHandle it(api.TessBaseAPIGetIterator(handle), ResultIteratorDeleter{&api});
    if (!it)
        return pass; // nothing recognised
    const TessPageIterator* pit = api.TessResultIteratorGetPageIteratorConst(it.get());
    float pendingConfidence = 0;

    OcrBlock* block = nullptr;
    OcrParagraph* paragraph = nullptr;
    OcrParagraph::Word* word = nullptr;
    // Elements start where the iterator says so, but are made only when a
    // symbol arrives: an empty page still yields one element without text.
    bool newBlock = true;
    bool newParagraph = true;
    bool newWord = true;
    do {
        newBlock = newBlock || api.TessPageIteratorIsAtBeginningOf(pit, RIL_BLOCK);
        newParagraph =
            newParagraph || newBlock || api.TessPageIteratorIsAtBeginningOf(pit, RIL_PARA);
        newWord = newWord || newParagraph || api.TessPageIteratorIsAtBeginningOf(pit, RIL_WORD);
        if (newWord) {
            // The word's confidence is there only while the iterator stands on its start.
            pendingConfidence = api.TessResultIteratorConfidence(it.get(), RIL_WORD);
        }
        TextHandle symbol(api.TessResultIteratorGetUTF8Text(it.get(), RIL_SYMBOL),
                          TextDeleter{&api});
        const QString text = symbol ? QString::fromUtf8(symbol.get()) : QString();
        if (text.isEmpty())
            continue;
        if (newBlock) {
            block = &page.blocks.emplace_back();
            block->kind = blockKind(api.TessPageIteratorBlockType(pit));
        }
        if (newParagraph) {
            std::vector<OcrParagraph>& list =
                block->kind == OcrBlock::Kind::Table
                    ? (block->cells.empty() ? block->cells.emplace_back() : block->cells.back())
                    : block->paragraphs;
            paragraph = &list.emplace_back();
        }
        if (newWord) {
            word = &paragraph->words.emplace_back();
            word->firstChar = int(paragraph->chars.size());
            pass.words.push_back(ScoredWord{QString(), pendingConfidence});
        }
        newBlock = newParagraph = newWord = false;
        CharBox box;
        if (!api.TessPageIteratorBoundingBox(pit, RIL_SYMBOL, &box.left, &box.top, &box.right,
                                             &box.bottom))
            box = {};
        word->text += text;
        pass.words.back().text += text;
        // One position per UTF-16 unit, so that a word's text length counts its positions.
        for (qsizetype i = 0; i < text.size(); ++i)
            paragraph->chars.emplace_back(box);
    } while (api.TessResultIteratorNext(it.get(), RIL_SYMBOL));
    return pass;
}

} // namespace

QImage turnedClockwise(const QImage& grey, int degrees)
{
    degrees = ((degrees % 360) + 360) % 360;
    if (degrees == 0)
        return grey;
    // Qt's y axis points down, so a positive angle turns clockwise on screen.
    return grey.transformed(QTransform().rotate(degrees), Qt::FastTransformation);
}

double uprightScore(const std::vector<ScoredWord>& words)
{
    double score = 0;
    for (const ScoredWord& w : words) {
        const qsizetype letters = std::count_if(w.text.begin(), w.text.end(),
                                                [](QChar c) { return c.isLetterOrNumber(); });
        if (w.confidence >= 80)
            score += double(letters);
        else if (w.confidence < 50)
            score -= 0.5 * double(letters);
    }
    return score;
}

// The parameter sets: the instance reading the page ("tur+eng", with the
// page-analysis switches) and the instance detecting the orientation ("osd").
struct TesseractEngine::Sets {
    std::optional<BaseApiHandle> recognition;
    bool pageAnalysis = false;
    std::optional<BaseApiHandle> processing;
};

TesseractEngine::TesseractEngine(const Api& api) : api_(api), sets_(std::make_unique<Sets>()) {}

TesseractEngine::~TesseractEngine()
{
    releaseParameterSets();
}

void TesseractEngine::createParameterSets()
{
    sets_->recognition = makeInstance(api_, kPageLanguages, OEM_LSTM_ONLY);
    TessBaseAPI* page = sets_->recognition->get();
    api_.TessBaseAPISetPageSegMode(page, PSM_AUTO);
    // No second pass over inverted text: documents print dark on light, and
    // the pass costs a good part of the time.
    setVariable(api_, page, "tessedit_do_invert", "0");
    sets_->pageAnalysis = true;
    sets_->processing = makeInstance(api_, kOrientationLanguage, OEM_TESSERACT_ONLY);
    api_.TessBaseAPISetPageSegMode(sets_->processing->get(), PSM_OSD_ONLY);
}

void TesseractEngine::releaseParameterSets()
{
    sets_->recognition.reset();
    sets_->pageAnalysis = false;
    sets_->processing.reset();
}

bool TesseractEngine::hasParameterSets() const
{
    return sets_->recognition && sets_->pageAnalysis && sets_->processing;
}

TesseractPass TesseractEngine::recognize(const QImage& grey, int dpi)
{
    if (!sets_->recognition || !sets_->pageAnalysis)
        HataVer(QStringLiteral("OCR motoru yapılandırılmadı."));
    TessBaseAPI* handle = sets_->recognition->get();
    QElapsedTimer timer;
    timer.start();
    ClearOnExit clear(api_, handle);
    api_.TessBaseAPISetImage(handle, grey.constBits(), grey.width(), grey.height(), 1,
                             int(grey.bytesPerLine()));
    api_.TessBaseAPISetSourceResolution(handle, sourceDpi(dpi));
    MonitorHandle monitor(api_.TessMonitorCreate(), MonitorDeleter{&api_});
    if (monitor)
        api_.TessMonitorSetDeadlineMSecs(monitor.get(), kRecognitionDeadlineMs);
    if (api_.TessBaseAPIRecognize(handle, monitor.get()) != 0)
        HataVer(QStringLiteral("OCR motoru resmi okuyamadı."));
    if (timer.elapsed() >= kRecognitionDeadlineMs)
        HataVer(QStringLiteral("OCR okuması %1 saniyede bitmedi; resim okunamadı.")
                    .arg(kRecognitionDeadlineMs / 1000));
    TesseractPass pass = readResult(api_, handle);
    pass.seconds = double(timer.nsecsElapsed()) / 1e9;
    return pass;
}

OsdGuess TesseractEngine::detectOrientationOsd(const QImage& grey, int dpi)
{
    if (!sets_->processing)
        HataVer(QStringLiteral("OCR motoru yapılandırılmadı."));
    TessBaseAPI* handle = sets_->processing->get();
    QElapsedTimer timer;
    timer.start();
    ClearOnExit clear(api_, handle);
    api_.TessBaseAPISetImage(handle, grey.constBits(), grey.width(), grey.height(), 1,
                             int(grey.bytesPerLine()));
    api_.TessBaseAPISetSourceResolution(handle, sourceDpi(dpi));
    OsdGuess guess;
    int degrees = 0;
    float confidence = 0;
    const char* script = nullptr; // points into the engine's tables; not ours to free
    float scriptConfidence = 0;
    if (api_.TessBaseAPIDetectOrientationScript(handle, &degrees, &confidence, &script,
                                                &scriptConfidence)) {
        guess.found = true;
        // Tesseract reports the page's turn counter-clockwise from upright;
        // turning it back clockwise by the rest of the circle stands it up.
        guess.clockwiseTurn = (360 - degrees) % 360;
        guess.confidence = confidence;
        guess.script = script ? QString::fromLatin1(script) : QString();
    }
    guess.seconds = double(timer.nsecsElapsed()) / 1e9;
    return guess;
}

TesseractEngine::Orientation TesseractEngine::orient(const QImage& grey, int dpi)
{
    const OsdGuess osd = detectOrientationOsd(grey, dpi);
    const int first = osd.found ? osd.clockwiseTurn : 0;
    Orientation best{first, recognize(turnedClockwise(grey, first), dpi)};
    qCDebug(lcTess) << "osd" << osd.clockwiseTurn << osd.confidence << osd.script << "score"
                    << uprightScore(best.pass.words);
    return best;
}

namespace {

class TesseractDocument final : public OcrDocument {
public:
    TesseractDocument(TesseractEngine& engine, QImage grey)
        : engine_(engine), grey_(std::move(grey))
    {}

    int pageCount() const override { return 1; }

    std::optional<int> detectOrientation(int page) override
    {
        if (page != 0)
            return std::nullopt;
        TesseractEngine::Orientation o = engine_.orient(grey_, dpi());
        turn_ = o.clockwiseTurn;
        pass_ = std::move(o.pass);
        return rotationCodeForClockwiseTurn(turn_);
    }

    void process() override
    {
        if (!pass_)
            pass_ = engine_.recognize(turnedClockwise(grey_, turn_), dpi());
        layout_ = pass_->layout;
    }

    const OcrLayout& layout() const override { return layout_; }
    QImage processedImage() const override { return turnedClockwise(grey_, turn_); }

private:
    static int dpi()
    {
        const double r = programState().scanResolution;
        return r > 0 ? int(std::lround(std::min(r, 10000.0))) : 150;
    }

    TesseractEngine& engine_;
    QImage grey_;
    int turn_ = 0;
    std::optional<TesseractPass> pass_;
    OcrLayout layout_;
};

} // namespace

std::unique_ptr<OcrDocument> TesseractEngine::createDocument(const QString& imagePath)
{
    if (!hasParameterSets())
        HataVer(QStringLiteral("OCR motoru yapılandırılmadı."));
    return std::make_unique<TesseractDocument>(*this, readGreyImageFile(imagePath));
}

namespace {

class TesseractLibrary final : public OcrEngineLibrary {
public:
    explicit TesseractLibrary(LibraryHandle handle) : handle_(std::move(handle)) {}

    std::unique_ptr<OcrEngineObject> getEngineObject(QString& description) override
    {
        description.clear();
        QStringList missing;
#define VESIKON_TESS_RESOLVE(name)                                                                 \
    api_.name = reinterpret_cast<decltype(api_.name)>(dlsym(handle_.get(), #name));                \
    if (!api_.name)                                                                                \
        missing << QStringLiteral(#name);
        VESIKON_TESS_ENTRIES(VESIKON_TESS_RESOLVE)
#undef VESIKON_TESS_RESOLVE
        if (!missing.isEmpty()) {
            qCWarning(lcTess) << "not a Tesseract 5 library; entry points missing:" << missing;
            return nullptr;
        }
        const char* version = api_.TessVersion();
        qCDebug(lcTess) << "Tesseract" << version;
        return std::make_unique<TesseractEngine>(api_);
    }

    std::optional<int> deinitializeEngine() override
    {
        // Tesseract's library-wide state is its cache of language data.
        using ClearCache = decltype(&::TessBaseAPIClearPersistentCache);
        auto clear =
            reinterpret_cast<ClearCache>(dlsym(handle_.get(), "TessBaseAPIClearPersistentCache"));
        if (!clear)
            return std::nullopt;
        clear(nullptr);
        return 0;
    }

private:
    LibraryHandle handle_;
    Api api_;
};

} // namespace

std::unique_ptr<OcrEngineLibrary> loadTesseractLibrary(const QString& path)
{
    // RTLD_LOCAL keeps Tesseract's symbols out of the program's namespace.
    LibraryHandle handle(dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char* reason = dlerror();
        qCWarning(lcTess) << "cannot load" << path << (reason ? reason : "");
        return nullptr;
    }
    return std::make_unique<TesseractLibrary>(std::move(handle));
}

} // namespace vesikon
