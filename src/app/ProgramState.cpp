// SPDX-License-Identifier: Apache-2.0
#include "ProgramState.h"

namespace vesikon {

ProgramState& programState()
{
    static ProgramState state;
    return state;
}

} // namespace vesikon
