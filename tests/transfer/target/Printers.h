// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "recognize/Printers.h"
#include "transfer/SendRules.h"
#include "transfer/TargetFormFile.h"

#include <ostream>

namespace vesikon {

inline void PrintTo(const TargetFormRow& row, std::ostream* os)
{
    *os << '"' << row.key.toStdString() << (row.separator ? "=" : "") << row.target.toStdString()
        << '"';
}

inline void PrintTo(const SendStep& step, std::ostream* os)
{
    *os << "{row " << step.row << " path " << step.path.toStdString() << ' '
        << (step.kind == SendStep::Kind::Type ? "type \"" + step.text.toStdString() + '"'
                                              : "downs " + std::to_string(step.downs))
        << '}';
}

} // namespace vesikon
