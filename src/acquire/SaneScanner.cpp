// SPDX-License-Identifier: Apache-2.0
#include "SaneScanner.h"

#include "ImageOps.h"
#include "app/Errors.h"

#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <thread>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcSane, "vesikon.acquire.sane")

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What the clerk is told, by the device's status.
QString statusMessage(SANE_Status status)
{
    switch (status) {
    case SANE_STATUS_DEVICE_BUSY:
        return QStringLiteral("Tarayıcı meşgul. Lütfen biraz sonra tekrar deneyiniz.");
    case SANE_STATUS_JAMMED:
        return QStringLiteral("Tarayıcıda kağıt sıkıştı.");
    case SANE_STATUS_NO_DOCS:
        return QStringLiteral("Tarayıcıda belge yok.");
    case SANE_STATUS_COVER_OPEN:
        return QStringLiteral("Tarayıcının kapağı açık.");
    case SANE_STATUS_IO_ERROR:
        return QStringLiteral(
            "Tarayıcı ile iletişim kurulamadı. Tarayıcının açık ve bağlı olduğunu kontrol ediniz.");
    case SANE_STATUS_NO_MEM:
        return QStringLiteral("Tarama için yeterli bellek yok.");
    case SANE_STATUS_ACCESS_DENIED:
        return QStringLiteral("Tarayıcıyı kullanma izniniz yok.");
    default:
        return QStringLiteral("Tarama yapılamadı.");
    }
}

QString notAnsweringMessage()
{
    return QStringLiteral(
        "Tarayıcı yanıt vermiyor. Tarayıcının açık ve bağlı olduğunu kontrol ediniz.");
}

// ---------------------------------------------------------------------------
// The one thread that talks to SANE. Callers post jobs and wait for them with
// a bound; a job whose caller gave up still runs to its end on the worker,
// and its `discard` then tidies up what it produced (a handle opened too
// late, for instance).

struct Job {
    std::function<void()> work;
    std::function<void()> discard;
    bool done = false;
    bool abandoned = false;
};

class SaneWorker {
public:
    static SaneWorker& instance()
    {
        // Never destroyed by the runtime: at exit the worker may be stuck in
        // a backend, and a thread cannot be joined or killed safely then.
        // The holder below stops it when it can.
        static SaneWorker* worker = new SaneWorker;
        static struct Stopper {
            ~Stopper()
            {
                if (worker->stop(3s)) {
                    delete worker;
                    worker = nullptr;
                }
            }
        } stopper;
        return *worker;
    }

    std::shared_ptr<Job> post(std::function<void()> work, std::function<void()> discard = {})
    {
        auto job = std::make_shared<Job>();
        job->work = std::move(work);
        job->discard = std::move(discard);
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(job);
        }
        wake_.notify_one();
        return job;
    }

    // Waits until `job` is done or `until` passes, calling `hook` about every
    // 50 ms. True when done.
    bool waitUntil(const std::shared_ptr<Job>& job, Clock::time_point until, const WaitHook& hook)
    {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                const auto slice = std::min(until, Clock::now() + 50ms);
                if (finished_.wait_until(lock, slice, [&] { return job->done; }))
                    return true;
            }
            if (hook)
                hook();
            if (Clock::now() >= until)
                return false;
        }
    }

    // Gives up on `job`: it will not start if still queued, and its discard
    // runs if it finishes later. True when it was already done.
    bool abandon(const std::shared_ptr<Job>& job)
    {
        std::lock_guard lock(mutex_);
        if (job->done)
            return true;
        job->abandoned = true;
        return false;
    }

    // Runs `work` and waits at most `limit`. False when the worker did not
    // finish it in time.
    bool run(std::function<void()> work, std::chrono::milliseconds limit, const WaitHook& hook,
             std::function<void()> discard = {})
    {
        auto job = post(std::move(work), std::move(discard));
        if (waitUntil(job, Clock::now() + limit, hook))
            return true;
        return abandon(job);
    }

    // sane_init's result; only meaningful on the worker.
    SANE_Status initStatus() const { return initStatus_; }

private:
    SaneWorker() : thread_([this] { loop(); }) {}
    ~SaneWorker() = default;

    bool stop(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        wake_.notify_one();
        if (!finished_.wait_for(lock, limit, [&] { return exited_; })) {
            thread_.detach();
            return false;
        }
        lock.unlock();
        thread_.join();
        return true;
    }

    void loop()
    {
        SANE_Int version = 0;
        initStatus_ = sane_init(&version, nullptr);
        if (initStatus_ != SANE_STATUS_GOOD)
            qCWarning(lcSane) << "sane_init:" << sane_strstatus(initStatus_);
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty())
                    break;
                job = std::move(queue_.front());
                queue_.pop_front();
                if (job->abandoned)
                    continue;
            }
            job->work();
            bool discard = false;
            {
                std::lock_guard lock(mutex_);
                job->done = true;
                discard = job->abandoned;
            }
            finished_.notify_all();
            if (discard && job->discard)
                job->discard();
        }
        if (initStatus_ == SANE_STATUS_GOOD)
            sane_exit();
        std::lock_guard lock(mutex_);
        exited_ = true;
        finished_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stopping_ = false;
    bool exited_ = false;
    SANE_Status initStatus_ = SANE_STATUS_GOOD;
    std::thread thread_;
};

// ---------------------------------------------------------------------------
// Options of an open handle. All of these run on the worker.

struct Option {
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = nullptr;
};

std::optional<Option> findOption(SANE_Handle h, const char* name)
{
    SANE_Int count = 0;
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (d && d->name && std::strcmp(d->name, name) == 0)
            return Option{i, d};
    }
    return std::nullopt;
}

bool settable(const Option& o)
{
    return SANE_OPTION_IS_ACTIVE(o.d->cap) && SANE_OPTION_IS_SETTABLE(o.d->cap);
}

bool setWord(SANE_Handle h, const char* name, SANE_Word value)
{
    const auto o = findOption(h, name);
    if (!o || !settable(*o) || o->d->size != sizeof(SANE_Word) ||
        (o->d->type != SANE_TYPE_BOOL && o->d->type != SANE_TYPE_INT &&
         o->d->type != SANE_TYPE_FIXED))
        return false;
    const SANE_Status s = sane_control_option(h, o->index, SANE_ACTION_SET_VALUE, &value, nullptr);
    if (s != SANE_STATUS_GOOD)
        qCWarning(lcSane) << "setting" << name << "failed:" << sane_strstatus(s);
    return s == SANE_STATUS_GOOD;
}

bool setNumber(SANE_Handle h, const char* name, double value)
{
    const auto o = findOption(h, name);
    if (!o)
        return false;
    if (o->d->type == SANE_TYPE_FIXED)
        return setWord(h, name, SANE_FIX(value));
    if (o->d->type == SANE_TYPE_BOOL)
        return setWord(h, name, value != 0 ? SANE_TRUE : SANE_FALSE);
    return setWord(h, name, SANE_Word(std::lround(value)));
}

bool setString(SANE_Handle h, const char* name, const QByteArray& value)
{
    const auto o = findOption(h, name);
    if (!o || !settable(*o) || o->d->type != SANE_TYPE_STRING || o->d->size <= 0)
        return false;
    std::vector<char> buffer(size_t(o->d->size), '\0');
    std::memcpy(buffer.data(), value.constData(),
                std::min(size_t(value.size()), buffer.size() - 1));
    const SANE_Status s =
        sane_control_option(h, o->index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
    if (s != SANE_STATUS_GOOD)
        qCWarning(lcSane) << "setting" << name << "failed:" << sane_strstatus(s);
    return s == SANE_STATUS_GOOD;
}

// Picks from a string list: the exact `preferred`, else the first entry
// containing `part` and none of `avoid` (all without regard to case).
bool chooseString(SANE_Handle h, const char* name, const char* preferred, const QString& part,
                  const QStringList& avoid = {})
{
    const auto o = findOption(h, name);
    if (!o || !settable(*o) || o->d->type != SANE_TYPE_STRING ||
        o->d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return false;
    QByteArray pick;
    for (const SANE_String_Const* s = o->d->constraint.string_list; s && *s; ++s) {
        if (std::strcmp(*s, preferred) == 0) {
            pick = *s;
            break;
        }
        const QString entry = QString::fromUtf8(*s);
        if (pick.isEmpty() && entry.contains(part, Qt::CaseInsensitive) &&
            std::none_of(avoid.begin(), avoid.end(),
                         [&](const QString& a) { return entry.contains(a, Qt::CaseInsensitive); }))
            pick = *s;
    }
    return !pick.isEmpty() && setString(h, name, pick);
}

const char* resolutionOptionName(SANE_Handle h)
{
    if (findOption(h, SANE_NAME_SCAN_RESOLUTION))
        return SANE_NAME_SCAN_RESOLUTION;
    if (findOption(h, SANE_NAME_SCAN_X_RESOLUTION))
        return SANE_NAME_SCAN_X_RESOLUTION;
    return nullptr;
}

std::vector<double> readResolutions(SANE_Handle h)
{
    const char* name = resolutionOptionName(h);
    if (!name)
        return {};
    const auto o = findOption(h, name);
    const bool fixed = o->d->type == SANE_TYPE_FIXED;
    if (!fixed && o->d->type != SANE_TYPE_INT)
        return {};
    auto value = [&](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
    std::vector<double> values;
    if (o->d->constraint_type == SANE_CONSTRAINT_WORD_LIST && o->d->constraint.word_list) {
        const SANE_Word* list = o->d->constraint.word_list;
        for (SANE_Word i = 1; i <= list[0]; ++i)
            values.push_back(value(list[i]));
    } else if (o->d->constraint_type == SANE_CONSTRAINT_RANGE && o->d->constraint.range) {
        const SANE_Range* r = o->d->constraint.range;
        const double low = value(r->min), high = value(r->max);
        double step = r->quant > 0 ? value(r->quant) : 1.0;
        // A free range is walked in whole dots per inch, and never in more
        // than some thousands of steps.
        step = std::max(step, (high - low) / 20000.0);
        for (double v = low; v <= high + step / 1000; v += step)
            values.push_back(v);
    }
    return values;
}

// The test backend and some drivers name their automatic border detection
// and deskewing differently; those present are switched on.
constexpr const char* kBorderOptions[] = {"swcrop", "autocrop", "auto-crop", "page-auto-crop"};
constexpr const char* kDeskewOptions[] = {"swdeskew", "deskew", "auto-deskew", "autodeskew"};

void configure(SANE_Handle h, double dpi, const std::vector<std::pair<QString, QString>>& extra)
{
    chooseString(h, SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_COLOR, QStringLiteral("color"),
                 {QStringLiteral("lineart"), QStringLiteral("halftone")});
    chooseString(h, SANE_NAME_SCAN_SOURCE, "Flatbed", QStringLiteral("flatbed"));
    setNumber(h, SANE_NAME_BIT_DEPTH, 8);
    if (const char* name = resolutionOptionName(h)) {
        setNumber(h, name, dpi);
        if (std::strcmp(name, SANE_NAME_SCAN_X_RESOLUTION) == 0)
            setNumber(h, SANE_NAME_SCAN_Y_RESOLUTION, dpi);
    }
    for (const char* name : kBorderOptions) {
        if (const auto o = findOption(h, name); o && o->d->type == SANE_TYPE_BOOL)
            setWord(h, name, SANE_TRUE);
    }
    for (const char* name : kDeskewOptions) {
        if (const auto o = findOption(h, name); o && o->d->type == SANE_TYPE_BOOL)
            setWord(h, name, SANE_TRUE);
    }
    for (const auto& [name, value] : extra) {
        const QByteArray n = name.toUtf8();
        const auto o = findOption(h, n.constData());
        if (!o) {
            qCWarning(lcSane) << "no option" << name;
            continue;
        }
        switch (o->d->type) {
        case SANE_TYPE_BOOL:
            setWord(h, n.constData(),
                    value == u"1" || value.compare(u"true", Qt::CaseInsensitive) == 0 ||
                            value.compare(u"yes", Qt::CaseInsensitive) == 0
                        ? SANE_TRUE
                        : SANE_FALSE);
            break;
        case SANE_TYPE_INT:
        case SANE_TYPE_FIXED:
            setNumber(h, n.constData(), value.toDouble());
            break;
        case SANE_TYPE_STRING:
            setString(h, n.constData(), value.toUtf8());
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// One scan on the worker.

struct ScanState {
    std::atomic<qint64> bytes{0};
    std::atomic<Clock::rep> lastProgress{Clock::now().time_since_epoch().count()};
    // Written by the worker before the job is marked done.
    SANE_Status status = SANE_STATUS_GOOD;
    QImage image;
    QString failure; // a failure of ours (image form, size)

    void progressed(qint64 n)
    {
        bytes += n;
        lastProgress = Clock::now().time_since_epoch().count();
    }
    Clock::time_point lastProgressAt() const
    {
        return Clock::time_point(Clock::duration(lastProgress.load()));
    }
};

// Frames above this are refused (about a 600 dpi A3 colour page twice).
constexpr qint64 kMaxFrameBytes = qint64(1) << 30;

// Builds or fills `image` from one frame's bytes. False for a form we do
// not take.
bool addFrame(const SANE_Parameters& p, const std::vector<unsigned char>& data, QImage& image)
{
    const int bpl = p.bytes_per_line;
    const int width = p.pixels_per_line;
    if (bpl <= 0 || width <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16))
        return false;
    const int lines = int(qint64(data.size()) / bpl);
    if (lines <= 0)
        return false;
    const bool rgb = p.format == SANE_FRAME_RGB;
    const int channels = rgb ? 3 : 1;
    if (qint64(width) * channels * p.depth > qint64(bpl) * 8)
        return false;
    auto sample = [&](const unsigned char* line, int i) -> unsigned char {
        if (p.depth == 8)
            return line[i];
        if (p.depth == 16) { // native byte order: take the high byte
            quint16 v;
            std::memcpy(&v, line + 2 * i, 2);
            return uchar(v >> 8);
        }
        const bool bit = line[i / 8] & (0x80 >> (i % 8));
        // Grey line art has 1 for black; colour 1-bit has 1 for full intensity.
        return (p.format == SANE_FRAME_GRAY) ? (bit ? 0 : 255) : (bit ? 255 : 0);
    };
    int channel = -1; // which one of a three-pass scan
    switch (p.format) {
    case SANE_FRAME_GRAY:
        image = QImage(width, lines, QImage::Format_Grayscale8);
        break;
    case SANE_FRAME_RGB:
        image = QImage(width, lines, QImage::Format_RGB888);
        break;
    case SANE_FRAME_RED:
    case SANE_FRAME_GREEN:
    case SANE_FRAME_BLUE:
        channel = p.format == SANE_FRAME_RED ? 0 : p.format == SANE_FRAME_GREEN ? 1 : 2;
        if (image.isNull() || image.format() != QImage::Format_RGB888 || image.width() != width) {
            image = QImage(width, lines, QImage::Format_RGB888);
            image.fill(Qt::black);
        }
        break;
    default:
        return false;
    }
    if (image.isNull())
        return false;
    for (int y = 0; y < std::min(lines, image.height()); ++y) {
        const unsigned char* in = data.data() + qint64(y) * bpl;
        uchar* out = image.scanLine(y);
        if (channel >= 0) {
            for (int x = 0; x < width; ++x)
                out[3 * x + channel] = sample(in, x);
        } else {
            for (int i = 0; i < width * channels; ++i)
                out[i] = sample(in, i);
        }
    }
    return true;
}

void runScan(SANE_Handle h, double dpi, const std::vector<std::pair<QString, QString>>& extra,
             ScanState& state)
{
    configure(h, dpi, extra);
    QImage image;
    std::vector<unsigned char> data;
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        SANE_Status s = sane_start(h);
        if (s != SANE_STATUS_GOOD) {
            state.status = s;
            break;
        }
        SANE_Parameters p{};
        s = sane_get_parameters(h, &p);
        if (s != SANE_STATUS_GOOD) {
            state.status = s;
            break;
        }
        data.clear();
        if (p.lines > 0 && p.bytes_per_line > 0 &&
            qint64(p.lines) * p.bytes_per_line <= kMaxFrameBytes)
            data.reserve(size_t(qint64(p.lines) * p.bytes_per_line));
        state.progressed(0);
        for (;;) {
            SANE_Int n = 0;
            s = sane_read(h, buffer.data(), SANE_Int(buffer.size()), &n);
            if (s != SANE_STATUS_GOOD)
                break;
            if (qint64(data.size()) + n > kMaxFrameBytes) {
                s = SANE_STATUS_NO_MEM;
                break;
            }
            data.insert(data.end(), buffer.begin(), buffer.begin() + n);
            state.progressed(n);
        }
        if (s != SANE_STATUS_EOF) {
            state.status = s;
            break;
        }
        // Some backends end a cancelled or broken transfer with EOF: a frame
        // shorter than announced is not a page.
        if (p.lines > 0 && qint64(data.size()) < qint64(p.lines) * p.bytes_per_line) {
            state.status = SANE_STATUS_IO_ERROR;
            break;
        }
        if (!addFrame(p, data, image)) {
            state.failure = QStringLiteral("Tarayıcının gönderdiği görüntü okunamadı.");
            break;
        }
        if (p.last_frame) {
            state.image = std::move(image);
            break;
        }
    }
    // Ends the scan however it went, as SANE asks after the last frame too.
    sane_cancel(h);
}

// The handle shared by the device object, the worker and a cancelling
// thread; closed once, on the worker, never while a cancel runs.
struct HandleState {
    std::mutex mutex;
    SANE_Handle handle = nullptr;
    bool closed = false;
};

class SaneDevice final : public ScannerDevice {
public:
    SaneDevice(SANE_Handle handle, SaneScanner::Limits limits,
               std::vector<std::pair<QString, QString>> extra)
        : state_(std::make_shared<HandleState>()), limits_(limits), extra_(std::move(extra))
    {
        state_->handle = handle;
    }

    ~SaneDevice() override
    {
        // Queued behind a scan that may still run; nobody waits for it.
        SaneWorker::instance().post([state = state_] {
            std::lock_guard lock(state->mutex);
            if (!state->closed) {
                sane_close(state->handle);
                state->closed = true;
            }
        });
    }

    std::vector<double> supportedResolutions(const WaitHook& whileWaiting) override
    {
        auto result = std::make_shared<std::vector<double>>();
        if (!SaneWorker::instance().run(
                [state = state_, result] { *result = readResolutions(state->handle); },
                limits_.deviceCall, whileWaiting))
            throw EException(notAnsweringMessage());
        return *result;
    }

    Acquisition acquire(double dpi, const WaitHook& whileWaiting) override
    {
        cancelRequested_ = false;
        SaneWorker& worker = SaneWorker::instance();
        auto scan = std::make_shared<ScanState>();
        auto job = worker.post([state = state_, scan, dpi, extra = extra_] {
            runScan(state->handle, dpi, extra, *scan);
        });
        const auto started = Clock::now();
        enum class Why { None, Clerk, Hung } why = Why::None;
        Clock::time_point cancelledAt;
        for (;;) {
            const auto now = Clock::now();
            Clock::time_point until;
            if (why == Why::None) {
                until = std::min(
                    {started + limits_.scan, scan->lastProgressAt() + limits_.stall, now + 50ms});
            } else {
                until = std::min(cancelledAt + limits_.cancelGrace, now + 50ms);
            }
            if (worker.waitUntil(job, until, whileWaiting))
                break;
            const auto after = Clock::now();
            if (why == Why::None) {
                if (cancelRequested_) {
                    why = Why::Clerk;
                } else if (after >= started + limits_.scan ||
                           after >= scan->lastProgressAt() + limits_.stall) {
                    why = Why::Hung;
                    qCWarning(lcSane) << "scan hung after" << scan->bytes.load() << "bytes";
                }
                if (why != Why::None) {
                    cancelledAt = after;
                    cancelAsync();
                }
            } else if (after >= cancelledAt + limits_.cancelGrace) {
                // The device does not even stop: leave the job to the worker.
                if (!worker.abandon(job)) {
                    qCWarning(lcSane) << "device does not stop after cancel";
                    return {why == Why::Clerk ? Acquisition::Status::Cancelled
                                              : Acquisition::Status::TimedOut,
                            {},
                            why == Why::Clerk ? QString() : notAnsweringMessage()};
                }
                break;
            }
        }
        // The job is done: its results are ours to read. Once we cancelled,
        // whatever arrived is a part of a page at best.
        if (why == Why::Hung)
            return {Acquisition::Status::TimedOut, {}, notAnsweringMessage()};
        if (why == Why::Clerk || scan->status == SANE_STATUS_CANCELLED)
            return {Acquisition::Status::Cancelled, {}, {}};
        if (!scan->image.isNull())
            return {Acquisition::Status::Acquired, std::move(scan->image), {}};
        if (!scan->failure.isEmpty())
            return {Acquisition::Status::Failed, {}, scan->failure};
        qCWarning(lcSane) << "scan failed:" << sane_strstatus(scan->status);
        return {Acquisition::Status::Failed, {}, statusMessage(scan->status)};
    }

    void cancel() override { cancelRequested_ = true; }

private:
    // sane_cancel may itself block in a backend; it runs on a thread of its
    // own so that the desk never waits for it.
    void cancelAsync()
    {
        std::thread([state = state_] {
            std::lock_guard lock(state->mutex);
            if (!state->closed)
                sane_cancel(state->handle);
        }).detach();
    }

    std::shared_ptr<HandleState> state_;
    SaneScanner::Limits limits_;
    std::vector<std::pair<QString, QString>> extra_;
    std::atomic<bool> cancelRequested_{false};
};

} // namespace

SaneScanner::SaneScanner() : SaneScanner(Limits{}) {}

SaneScanner::SaneScanner(Limits limits) : limits_(limits) {}

SaneScanner::~SaneScanner() = default;

void SaneScanner::setExtraOptions(std::vector<std::pair<QString, QString>> options)
{
    extraOptions_ = std::move(options);
}

QStringList SaneScanner::sourceNames(const WaitHook& whileWaiting)
{
    struct Listing {
        SANE_Status status = SANE_STATUS_GOOD;
        std::vector<std::pair<QString, QByteArray>> devices; // label, SANE name
    };
    auto listing = std::make_shared<Listing>();
    SaneWorker& worker = SaneWorker::instance();
    if (!worker.run(
            [listing, &worker] {
                if (worker.initStatus() != SANE_STATUS_GOOD) {
                    listing->status = worker.initStatus();
                    return;
                }
                const SANE_Device** list = nullptr;
                listing->status = sane_get_devices(&list, SANE_FALSE);
                if (listing->status != SANE_STATUS_GOOD || !list)
                    return;
                for (; *list; ++list) {
                    const SANE_Device* d = *list;
                    QString label = (QString::fromUtf8(d->vendor ? d->vendor : "") + u' ' +
                                     QString::fromUtf8(d->model ? d->model : ""))
                                        .simplified();
                    if (label.isEmpty())
                        label = QString::fromUtf8(d->name);
                    listing->devices.emplace_back(label, QByteArray(d->name));
                }
            },
            limits_.deviceCall, whileWaiting))
        throw EException(notAnsweringMessage());
    if (listing->status != SANE_STATUS_GOOD) {
        qCWarning(lcSane) << "listing devices:" << sane_strstatus(listing->status);
        throw EException(QStringLiteral("Tarayıcı listesi alınamadı."));
    }
    sources_.clear();
    QStringList names;
    for (const auto& [label, device] : listing->devices) {
        QString name = label;
        for (int n = 2; names.contains(name); ++n)
            name = label + QStringLiteral(" (%1)").arg(n);
        names << name;
        sources_.push_back({name, device});
    }
    return names;
}

std::unique_ptr<ScannerDevice> SaneScanner::open(int index, const WaitHook& whileWaiting)
{
    if (index < 0 || size_t(index) >= sources_.size())
        throw EException(QStringLiteral("Tarayıcı bulunamadı."));
    struct Opening {
        SANE_Status status = SANE_STATUS_GOOD;
        SANE_Handle handle = nullptr;
    };
    auto opening = std::make_shared<Opening>();
    const QByteArray device = sources_[size_t(index)].device;
    const bool done = SaneWorker::instance().run(
        [opening, device] { opening->status = sane_open(device.constData(), &opening->handle); },
        limits_.deviceCall, whileWaiting,
        // Opened after we gave up: close it again.
        [opening] {
            if (opening->status == SANE_STATUS_GOOD && opening->handle)
                sane_close(opening->handle);
        });
    if (!done)
        throw EException(notAnsweringMessage());
    if (opening->status != SANE_STATUS_GOOD || !opening->handle) {
        qCWarning(lcSane) << "sane_open" << device << sane_strstatus(opening->status);
        throw EException(QStringLiteral("Tarayıcı açılamadı: %1. %2")
                             .arg(sources_[size_t(index)].name, statusMessage(opening->status)));
    }
    return std::make_unique<SaneDevice>(opening->handle, limits_, extraOptions_);
}

} // namespace vesikon
