// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "OtherWindows.h"

#include <QCoreApplication>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace vesikon {

// The one thread that talks to other programs' windows. Calls into another
// program may wait for it (each wait is bounded); running them here keeps
// the window painting meanwhile. Jobs run one at a time, in order; what
// they return is plain data.
class DesktopThread {
public:
    using Factory = std::function<std::unique_ptr<OtherWindows>()>;

    // `factory` runs on the new thread; an empty one opens the AT-SPI
    // desktop. When it throws, every job throws the same error.
    explicit DesktopThread(Factory factory = {});
    ~DesktopThread();
    DesktopThread(const DesktopThread&) = delete;
    DesktopThread& operator=(const DesktopThread&) = delete;

    // Runs `job` on the thread and waits for its result; the calling
    // thread's events go on meanwhile, except the user's input, which waits.
    // Exceptions of the job come back here.
    template <typename Job> auto run(Job job) -> decltype(job(std::declval<OtherWindows&>()))
    {
        using Result = decltype(job(std::declval<OtherWindows&>()));
        auto task = std::make_shared<std::packaged_task<Result(OtherWindows&)>>(std::move(job));
        std::future<Result> result = task->get_future();
        post([task](OtherWindows& windows) { (*task)(windows); });
        while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return result.get();
    }

    // Queues `job` without waiting; an exception it throws is dropped.
    void post(std::function<void(OtherWindows&)> job);

private:
    void loop(Factory factory);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(OtherWindows&)>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

// The program's desktop thread (AT-SPI); created on first use and kept for
// the life of the process, as AT-SPI cannot be set up twice.
DesktopThread& desktopThread();
// Replaces the program's desktop thread (tests without a desktop); nullptr
// goes back to the AT-SPI one. Not owned.
void setDesktopThread(DesktopThread* thread);

} // namespace vesikon
