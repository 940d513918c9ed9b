// SPDX-License-Identifier: Apache-2.0
#include "DesktopThread.h"

#include "AtspiDesktop.h"

namespace vesikon {
namespace {

// Stands in for the desktop when it could not be opened: every job meets
// the reason.
class UnavailableDesktop final : public OtherWindows {
public:
    explicit UnavailableDesktop(QString reason) : reason_(std::move(reason)) {}
    [[noreturn]] void fail() const
    {
        throw OtherProgramError(OtherProgramError::Kind::Unavailable, reason_);
    }
    std::optional<OtherWindow> findWindow(const QString&, const QString&) override { fail(); }
    std::unique_ptr<OtherControl> rootOf(const OtherWindow&) override { fail(); }
    std::optional<ControlHit> controlAt(const QPoint&) override { fail(); }
    bool activate(const OtherWindow&) override { fail(); }
    void prepareKeyboard(const QString&) override { fail(); }
    void type(const QString&) override { fail(); }
    void press(Key, int) override { fail(); }
    void click(const QRect&) override { fail(); }
    void releaseKeyboard() override {}

private:
    QString reason_;
};

DesktopThread* installed = nullptr;

} // namespace

DesktopThread::DesktopThread(Factory factory)
{
    if (!factory)
        factory = [] { return openAtspiDesktop(); };
    thread_ = std::thread([this, factory = std::move(factory)] { loop(factory); });
}

DesktopThread::~DesktopThread()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DesktopThread::post(std::function<void(OtherWindows&)> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void DesktopThread::loop(Factory factory)
{
    std::unique_ptr<OtherWindows> windows;
    try {
        windows = factory();
    } catch (const EException& e) {
        windows = std::make_unique<UnavailableDesktop>(e.message());
    } catch (const std::exception& e) {
        windows = std::make_unique<UnavailableDesktop>(QString::fromUtf8(e.what()));
    }
    while (true) {
        std::function<void(OtherWindows&)> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job(*windows);
        } catch (...) {
            // run() hands its exceptions over through the task; what a posted
            // job throws has no one to go to.
        }
    }
}

DesktopThread& desktopThread()
{
    if (installed)
        return *installed;
    // Never destroyed: AT-SPI stays set up on this thread until the process ends.
    static DesktopThread* program = new DesktopThread();
    return *program;
}

void setDesktopThread(DesktopThread* thread)
{
    installed = thread;
}

} // namespace vesikon
