// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "acquire/Scanner.h"

namespace vesikon {

// The scan's options as the settings give them at this moment ("Default
// Scanner", "Default Resolution"), its words going to the status line and
// the message box.
ScanOptions scanOptionsFromSettings();

} // namespace vesikon
