// SPDX-License-Identifier: Apache-2.0
#include "WorkerThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

namespace vesikon {
namespace {

// One thread that runs the steps handed to it, in order. It lives until the
// program ends; no step is running then, as every caller waits for its own.
class Worker {
public:
    Worker() : thread_([this] { loop(); }) {}
    ~Worker()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    std::future<void> post(std::packaged_task<void()> task)
    {
        std::future<void> done = task.get_future();
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
        return done;
    }

    bool onWorker() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void loop()
    {
        for (;;) {
            std::packaged_task<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                if (tasks_.empty())
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task(); // an exception is kept in the task's future
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

Worker& worker()
{
    static Worker w;
    return w;
}

} // namespace

void runOnWorkerThread(const std::function<void()>& step,
                       const std::function<void()>& whileWaiting)
{
    Worker& w = worker();
    if (w.onWorker()) {
        step();
        return;
    }
    std::future<void> done = w.post(std::packaged_task<void()>([&step] { step(); }));
    // The step refers to the caller's data: whatever the waiting does, we
    // leave only once the step has ended.
    std::exception_ptr waitFailure;
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (!whileWaiting || waitFailure)
            continue;
        try {
            whileWaiting();
        } catch (...) {
            waitFailure = std::current_exception();
        }
    }
    done.get(); // the step's exception, if any, is thrown here
    if (waitFailure)
        std::rethrow_exception(waitFailure);
}

} // namespace vesikon
