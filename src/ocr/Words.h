// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <vector>

namespace vesikon {

// One recognised word or phrase. Boxes are kept in 150-dpi units whatever
// the scan resolution, so that layouts compare across scanners.
struct SWord {
    QString text;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;

    friend bool operator==(const SWord&, const SWord&) = default;
};

// The phrases of one read side, in reading order.
using SWords = std::vector<SWord>;

} // namespace vesikon
