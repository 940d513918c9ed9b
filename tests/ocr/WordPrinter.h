// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ocr/Words.h"

#include <ostream>

namespace vesikon {

// Readable words in test failures.
inline void PrintTo(const SWord& w, std::ostream* os)
{
    *os << '"' << w.text.toStdString() << "\" [" << w.x1 << ' ' << w.y1 << ' ' << w.x2 << ' '
        << w.y2 << ']';
}

} // namespace vesikon
