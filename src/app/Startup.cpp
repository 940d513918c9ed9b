// SPDX-License-Identifier: Apache-2.0
#include "Startup.h"

#include <cstdlib>
#include <unistd.h>

namespace vesikon {

void ensureOmpThreadLimit(char** argv)
{
    if (std::getenv("OMP_THREAD_LIMIT") != nullptr)
        return;
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::execv("/proc/self/exe", argv);
    // execv failed: go on with the variable set; OCR is slower but right.
}

} // namespace vesikon
