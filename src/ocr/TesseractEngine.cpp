// SPDX-License-Identifier: Apache-2.0
#include "TesseractEngine.h"

#include "ImageFile.h"
#include "app/Errors.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTransform>
#include <cmath>
#include <ctime>
#include <dlfcn.h>
#include <tesseract/capi.h>

namespace vesikon {
namespace {

// In C++ the C API's enumerations live in Tesseract's namespace.
using namespace tesseract;

Q_LOGGING_CATEGORY(lcTess, "vesikon.ocr.tesseract", QtInfoMsg)

TesseractTuning& tuningStore()
{
    static TesseractTuning tuning;
    return tuning;
}

} // namespace

const TesseractTuning& tesseractTuning()
{
    return tuningStore();
}

void setTesseractTuning(const TesseractTuning& tuning)
{
    tuningStore() = tuning;
}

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
    if (api.TessBaseAPIInit2(handle.get(), nullptr, language, mode) != 0) {
        QStringList packages;
        for (const QString& l : QString::fromLatin1(language).split(u'+'))
            packages << QStringLiteral("tesseract-ocr-") + l;
        HataVer(QStringLiteral("Tesseract dil verisi yüklenemedi: \"%1\". Lütfen %2 paketlerini "
                               "kurunuz.")
                    .arg(QString::fromLatin1(language), packages.join(QStringLiteral(", "))));
    }
    return handle;
}

void setVariable(const Api& api, TessBaseAPI* handle, const char* name, const char* value)
{
    if (!api.TessBaseAPISetVariable(handle, name, value))
        HataVer(QStringLiteral("Tesseract ayarı kabul edilmedi: %1=%2")
                    .arg(QString::fromLatin1(name), QString::fromLatin1(value)));
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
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
TesseractPass readResult(const Api& api, TessBaseAPI* handle, double scale)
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
            pass.words.push_back(ScoredWord{QString(), pendingConfidence, QRect()});
        }
        newBlock = newParagraph = newWord = false;
        CharBox box;
        if (!api.TessPageIteratorBoundingBox(pit, RIL_SYMBOL, &box.left, &box.top, &box.right,
                                             &box.bottom))
            box = {};
        if (scale != 1.0) {
            const auto back = [scale](int v) { return int(std::lround(v / scale)); };
            box = {back(box.left), back(box.top), back(box.right), back(box.bottom)};
        }
        word->text += text;
        ScoredWord& scored = pass.words.back();
        scored.text += text;
        const QRect symbolBox(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1));
        scored.box = scored.box.isNull() ? symbolBox : scored.box.united(symbolBox);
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

AxisScores axisScores(const std::vector<ScoredWord>& words)
{
    AxisScores scores;
    for (const ScoredWord& w : words) {
        const auto letters = double(std::count_if(w.text.begin(), w.text.end(),
                                                  [](QChar c) { return c.isLetterOrNumber(); }));
        double fillers = 0;
        if (w.text.contains(QStringLiteral("<<")))
            fillers += double(w.text.count(u'<'));
        if (w.text.contains(QStringLiteral(">>")))
            fillers -= double(w.text.count(u'>'));
        double value = fillers;
        double sure = std::max(fillers, 0.0);
        if (letters >= 3) { // shorter words are too short to show their direction
            if (w.confidence >= 80) {
                value += letters;
                sure += letters;
            } else if (w.confidence < 50) {
                value -= 0.5 * letters;
            }
        } else if (fillers == 0) {
            continue;
        }
        if (w.box.width() > w.box.height()) {
            scores.horizontal += value;
            scores.horizontalSure += sure;
        } else {
            scores.vertical += value;
        }
    }
    return scores;
}

std::optional<int> uprightTurnFromScores(const AxisScores& s)
{
    if (std::max(std::abs(s.horizontal), std::abs(s.vertical)) < kMinOrientationEvidence)
        return std::nullopt;
    if (std::abs(s.horizontal) >= std::abs(s.vertical))
        return s.horizontal >= 0 ? 0 : 180;
    // Read as a page turned a quarter clockwise: when that reads well, a
    // quarter counter-clockwise (270 clockwise) stands it up.
    return s.vertical >= 0 ? 270 : 90;
}

bool smallerThanADocument(QSize size, int dpi)
{
    return dpi > 0 && std::max(size.width(), size.height()) < 2 * dpi;
}

int bestUprightTurn(const std::vector<std::pair<int, AxisScores>>& turns)
{
    int best = 0;
    const AxisScores* bestScores = nullptr;
    for (const auto& [turn, scores] : turns) {
        const bool better = !bestScores || scores.horizontalSure > bestScores->horizontalSure ||
                            (scores.horizontalSure == bestScores->horizontalSure &&
                             (scores.horizontal > bestScores->horizontal ||
                              (scores.horizontal == bestScores->horizontal && turn == 0)));
        if (better) {
            best = turn;
            bestScores = &scores;
        }
    }
    return best;
}

// The parameter sets: the instance reading the page (its languages), the
// page analysis (segmentation mode, no inverted pass), and the processing
// (orientation found from the recognition, with a deadline).
struct TesseractEngine::Sets {
    std::optional<BaseApiHandle> recognition;
    bool pageAnalysis = false;
    bool processing = false;
};

TesseractEngine::TesseractEngine(const Api& api) : api_(api), sets_(std::make_unique<Sets>()) {}

TesseractEngine::~TesseractEngine()
{
    releaseParameterSets();
}

void TesseractEngine::createParameterSets()
{
    const TesseractTuning& tuning = tesseractTuning();
    sets_->recognition = makeInstance(api_, tuning.languages.constData(), OEM_LSTM_ONLY);
    TessBaseAPI* page = sets_->recognition->get();
    api_.TessBaseAPISetPageSegMode(page, TessPageSegMode(tuning.pageSegMode));
    // No second pass over inverted text: documents print dark on light, and
    // the pass costs a good part of the time.
    setVariable(api_, page, "tessedit_do_invert", "0");
    for (const auto& [name, value] : tuning.variables)
        setVariable(api_, page, name.constData(), value.constData());
    sets_->pageAnalysis = true;
    sets_->processing = true;
}

void TesseractEngine::releaseParameterSets()
{
    sets_->recognition.reset();
    sets_->pageAnalysis = false;
    sets_->processing = false;
}

bool TesseractEngine::hasParameterSets() const
{
    return sets_->recognition && sets_->pageAnalysis && sets_->processing;
}

namespace {

// The value the tuning gives the Tesseract variable `name` (its last
// setting there), or `otherwise` when it gives none: what a pass that set
// the variable for itself puts back.
QByteArray tunedValue(const char* name, const char* otherwise)
{
    QByteArray value = otherwise;
    for (const auto& [n, v] : tesseractTuning().variables)
        if (n == name)
            value = v;
    return value;
}

// Tesseract's thresholding method for a pass: 0 Otsu's over the whole page,
// 2 Sauvola's over each neighbourhood. Set on the instance for one pass and
// put back to what the tuning asked for (the default unless told) when the
// pass ends, however it ends.
class ThresholdingForPass {
public:
    ThresholdingForPass(const Api& api, TessBaseAPI* handle,
                        TesseractEngine::Binarisation binarisation)
        : api_(api), handle_(handle), local_(binarisation == TesseractEngine::Binarisation::Local)
    {
        // A Tesseract without the variable reads with its one threshold.
        if (local_)
            local_ = api_.TessBaseAPISetVariable(handle_, kVariable, "2");
    }
    ~ThresholdingForPass()
    {
        if (!local_)
            return;
        api_.TessBaseAPISetVariable(handle_, kVariable, tunedValue(kVariable, "0").constData());
    }
    ThresholdingForPass(const ThresholdingForPass&) = delete;
    ThresholdingForPass& operator=(const ThresholdingForPass&) = delete;

private:
    static constexpr const char* kVariable = "thresholding_method";
    const Api& api_;
    TessBaseAPI* handle_;
    bool local_;
};

} // namespace

TesseractPass TesseractEngine::recognize(const QImage& grey, int dpi, Binarisation binarisation)
{
    if (!sets_->recognition || !sets_->pageAnalysis)
        HataVer(QStringLiteral("OCR motoru yapılandırılmadı."));
    TessBaseAPI* handle = sets_->recognition->get();
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuSeconds();

    const TesseractTuning& tuning = tesseractTuning();
    double scale = 1.0;
    QImage page = grey;
    if ((dpi < tuning.minDpi || dpi > tuning.maxDpi) && dpi > 0) {
        scale = std::clamp(double(tuning.workingDpi) / dpi, 0.25, 4.0);
        page = grey.scaled(
            QSize(int(std::lround(grey.width() * scale)), int(std::lround(grey.height() * scale))),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scale = double(page.width()) / grey.width();
        dpi = int(std::lround(dpi * scale));
    }
    ClearOnExit clear(api_, handle);
    ThresholdingForPass thresholding(api_, handle, binarisation);
    api_.TessBaseAPISetImage(handle, page.constBits(), page.width(), page.height(), 1,
                             int(page.bytesPerLine()));
    api_.TessBaseAPISetSourceResolution(handle, sourceDpi(dpi));
    MonitorHandle monitor(api_.TessMonitorCreate(), MonitorDeleter{&api_});
    if (monitor)
        api_.TessMonitorSetDeadlineMSecs(monitor.get(), tuning.deadlineMs);
    const bool recognised = api_.TessBaseAPIRecognize(handle, monitor.get()) == 0;
    // The monitor's deadline ends a pass as a failure: say it was the time.
    if (timer.elapsed() >= tuning.deadlineMs)
        HataVer(QStringLiteral("OCR okuması %1 saniyede bitmedi; resim okunamadı.")
                    .arg((tuning.deadlineMs + 999) / 1000));
    if (!recognised)
        HataVer(QStringLiteral("OCR motoru resmi okuyamadı."));
    TesseractPass pass = readResult(api_, handle, scale);
    pass.seconds = double(timer.nsecsElapsed()) / 1e9;
    pass.cpuSeconds = threadCpuSeconds() - cpuStart;
    return pass;
}

namespace {

// A line strip is read at least this many pixels tall: Tesseract reads a
// line best with its letters a few dozen pixels high.
constexpr int kMinLineStripHeight = 64;

// Tesseract's page segmentation mode and allowed characters for reading one
// line, set on the instance for one pass and put back to what the tuning
// asked for when the pass ends, however it ends.
class SingleLineForPass {
public:
    SingleLineForPass(const Api& api, TessBaseAPI* handle, const QByteArray& characters)
        : api_(api), handle_(handle)
    {
        api_.TessBaseAPISetPageSegMode(handle_, PSM_SINGLE_LINE);
        if (!characters.isEmpty())
            whitelisted_ = api_.TessBaseAPISetVariable(handle_, kVariable, characters.constData());
    }
    ~SingleLineForPass()
    {
        const TesseractTuning& tuning = tesseractTuning();
        api_.TessBaseAPISetPageSegMode(handle_, TessPageSegMode(tuning.pageSegMode));
        if (!whitelisted_)
            return;
        api_.TessBaseAPISetVariable(handle_, kVariable, tunedValue(kVariable, "").constData());
    }
    SingleLineForPass(const SingleLineForPass&) = delete;
    SingleLineForPass& operator=(const SingleLineForPass&) = delete;

private:
    static constexpr const char* kVariable = "tessedit_char_whitelist";
    const Api& api_;
    TessBaseAPI* handle_;
    bool whitelisted_ = false;
};

} // namespace

std::optional<QString> TesseractEngine::readLine(const QImage& grey, int dpi,
                                                 const QString& characters)
{
    if (!sets_->recognition)
        HataVer(QStringLiteral("OCR motoru yapılandırılmadı."));
    if (grey.isNull() || grey.width() < 2 || grey.height() < 2)
        return QString();
    QImage strip = grey.convertToFormat(QImage::Format_Grayscale8);
    if (strip.height() < kMinLineStripHeight) {
        const double scale = double(kMinLineStripHeight) / strip.height();
        strip = strip.scaled(QSize(int(std::lround(strip.width() * scale)), kMinLineStripHeight),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        dpi = int(std::lround(dpi * scale));
    }
    // Read as it now stands: the strip is already the size to read at.
    const TesseractTuning& tuning = tesseractTuning();
    dpi = std::clamp(dpi, tuning.minDpi, tuning.maxDpi);
    SingleLineForPass line(api_, sets_->recognition->get(), characters.toUtf8());
    const TesseractPass pass = recognize(strip, dpi);
    QStringList words;
    for (const ScoredWord& w : pass.words)
        words << w.text;
    return words.join(u' ');
}

TesseractEngine::Orientation TesseractEngine::orient(const QImage& grey, int dpi,
                                                     Binarisation binarisation)
{
    std::vector<Orientation> passes;
    std::vector<std::pair<int, AxisScores>> scores;
    const auto read = [&](int turn) -> const AxisScores& {
        passes.push_back({turn, recognize(turnedClockwise(grey, turn), dpi, binarisation)});
        scores.emplace_back(turn, axisScores(passes.back().pass.words));
        qCDebug(lcTess) << "turned" << turn << "horizontal" << scores.back().second.horizontal
                        << "vertical" << scores.back().second.vertical << "sure"
                        << scores.back().second.horizontalSure << "seconds"
                        << passes.back().pass.seconds << "cpu" << passes.back().pass.cpuSeconds;
        return scores.back().second;
    };
    const auto take = [&](int turn) {
        for (Orientation& o : passes)
            if (o.clockwiseTurn == turn)
                return std::move(o);
        return Orientation{};
    };

    if (smallerThanADocument(grey.size(), dpi))
        return {0, recognize(grey, dpi, binarisation)};

    const double asItStands = read(0).horizontal;
    const std::optional<int> turn = uprightTurnFromScores(scores.back().second);
    if (turn == 0)
        return take(0);
    if (turn) {
        const AxisScores& turned = read(*turn);
        if (turned.horizontal >= kMinOrientationEvidence && turned.horizontal > asItStands)
            return take(*turn);
    }
    for (int other : {180, 90, 270})
        if (other != turn)
            read(other);
    return take(bestUprightTurn(scores));
}

namespace {

class TesseractDocument final : public OcrDocument {
public:
    TesseractDocument(TesseractEngine& engine, QImage grey, double dpi)
        : engine_(engine), grey_(std::move(grey)),
          dpi_(dpi > 0 ? int(std::lround(std::min(dpi, 10000.0))) : 150)
    {}

    int pageCount() const override { return 1; }

    std::optional<int> detectOrientation(int page) override
    {
        if (page != 0)
            return std::nullopt;
        TesseractEngine::Orientation o = engine_.orient(grey_, dpi(), binarisation_);
        turn_ = o.clockwiseTurn;
        pass_ = std::move(o.pass);
        return rotationCodeForClockwiseTurn(turn_);
    }

    void assumeOrientation(int rotationCode) override
    {
        turn_ = clockwiseTurnOfRotationCode(rotationCode);
        pass_.reset();
    }

    bool binariseLocally() override
    {
        binarisation_ = TesseractEngine::Binarisation::Local;
        pass_.reset();
        return true;
    }

    void process() override
    {
        if (!pass_)
            pass_ = engine_.recognize(turnedClockwise(grey_, turn_), dpi(), binarisation_);
        layout_ = pass_->layout;
    }

    const OcrLayout& layout() const override { return layout_; }
    QImage processedImage() const override { return turnedClockwise(grey_, turn_); }

private:
    int dpi() const { return dpi_; }

    TesseractEngine& engine_;
    QImage grey_;
    int dpi_;
    int turn_ = 0;
    TesseractEngine::Binarisation binarisation_ = TesseractEngine::Binarisation::WholePage;
    std::optional<TesseractPass> pass_;
    OcrLayout layout_;
};

} // namespace

std::unique_ptr<OcrDocument> TesseractEngine::createDocument(const QString& imagePath, double dpi)
{
    if (!hasParameterSets())
        HataVer(QStringLiteral("OCR motoru yapılandırılmadı."));
    return std::make_unique<TesseractDocument>(*this, readGreyImageFile(imagePath), dpi);
}

std::unique_ptr<OcrDocument> TesseractEngine::createDocument(const QImage& grey, double dpi)
{
    if (!hasParameterSets())
        HataVer(QStringLiteral("OCR motoru yapılandırılmadı."));
    if (grey.isNull())
        HataVer(QStringLiteral("Okunacak resim boş."));
    QImage page = grey.format() == QImage::Format_Grayscale8
                      ? grey
                      : grey.convertToFormat(QImage::Format_Grayscale8);
    return std::make_unique<TesseractDocument>(*this, std::move(page), dpi);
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
