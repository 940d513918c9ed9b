// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>

namespace vesikon {

// The long steps of a command (decoding a picture, the OCR, encoding the
// archive copy) may run away from the GUI thread, so that the window keeps
// painting while they work. The command itself stays on the GUI thread and
// waits for each step: effects happen in the same order as when everything
// ran there.

// Runs `step` on the program's worker thread and returns when it has ended,
// throwing again whatever it threw. Meanwhile `whileWaiting` is called on the
// calling thread about every 20 ms (the main window repaints from it and
// holds input back). Steps run one at a time and always on the same thread,
// so the OCR engine's state stays with one thread. Called on the worker
// thread itself, the step runs in place.
void runOnWorkerThread(const std::function<void()>& step,
                       const std::function<void()>& whileWaiting);

// How a command runs its long steps: in place, or handed to the worker
// thread by whoever shows the window.
using LongStepRunner = std::function<void(const std::function<void()>& step)>;

// Runs `step` with `runner`, or in place when there is none.
inline void runLongStep(const LongStepRunner& runner, const std::function<void()>& step)
{
    if (runner)
        runner(step);
    else
        step();
}

} // namespace vesikon
