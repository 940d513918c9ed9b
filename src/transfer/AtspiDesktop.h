// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "OtherWindows.h"

#include <memory>

namespace vesikon {

// Other programs' windows on the Linux desktop: the control tree, roles,
// texts and focus through AT-SPI 2; top-level windows, stacking, activation
// and keys through X11 and XTest. Every call into another program waits at
// most `callTimeoutMs` and then throws OtherProgramError (NotAnswering).
//
// AT-SPI keeps process-wide state: the first call sets it up on the calling
// thread, which must then be the only thread that uses it (DesktopThread).
// Throws OtherProgramError (Unavailable) when there is no display or no
// accessibility bus.
std::unique_ptr<OtherWindows> openAtspiDesktop(int callTimeoutMs = 1500);

} // namespace vesikon
