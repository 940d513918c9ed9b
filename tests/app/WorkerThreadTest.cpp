// SPDX-License-Identifier: Apache-2.0
#include "app/WorkerThread.h"

#include "app/Errors.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace vesikon;
using namespace Qt::StringLiterals;

TEST(WorkerThread, StepsRunOnOneOtherThreadWhileTheCallerWaits)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id first;
    std::thread::id second;
    std::atomic<bool> stepEnded{false};
    int waits = 0;
    runOnWorkerThread(
        [&] {
            first = std::this_thread::get_id();
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
            stepEnded = true;
        },
        [&] {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_FALSE(stepEnded) << "no waiting after the step has ended";
            ++waits;
        });
    EXPECT_TRUE(stepEnded);
    EXPECT_GE(waits, 2) << "the caller keeps its events going meanwhile";
    runOnWorkerThread([&] { second = std::this_thread::get_id(); }, {});
    EXPECT_NE(first, caller);
    EXPECT_EQ(first, second) << "the engine's steps always meet the same thread";

    // A step that hands on a step of its own runs it in place.
    std::thread::id inner;
    runOnWorkerThread([&] { runOnWorkerThread([&] { inner = std::this_thread::get_id(); }, {}); },
                      {});
    EXPECT_EQ(inner, first);
}

TEST(WorkerThread, TheStepsErrorReachesTheCaller)
{
    try {
        runOnWorkerThread([] { HataVer(u"Resim dosyası bozuk"_s); }, {});
        FAIL() << "no error";
    } catch (const EException& e) {
        EXPECT_EQ(e.message(), u"Resim dosyası bozuk");
    }
    // An error while waiting ends nothing early: the step runs to its end.
    std::atomic<bool> ended{false};
    EXPECT_THROW(runOnWorkerThread(
                     [&] {
                         std::this_thread::sleep_for(std::chrono::milliseconds(80));
                         ended = true;
                     },
                     [] { HataVer(u"bekleme"_s); }),
                 EException);
    EXPECT_TRUE(ended);
    int ran = 0;
    runLongStep({}, [&] { ++ran; });
    runLongStep([](const std::function<void()>& step) { step(); step(); }, [&] { ++ran; });
    EXPECT_EQ(ran, 3);
}
