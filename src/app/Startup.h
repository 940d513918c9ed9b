// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace vesikon {

// Tesseract's OpenMP threads make it several times slower on a two-core
// desk PC, and OpenMP reads OMP_THREAD_LIMIT only when the process starts.
// When the variable is missing, sets it to 1 and re-executes the program;
// returns only when no re-execution was needed (or it failed).
void ensureOmpThreadLimit(char** argv);

} // namespace vesikon
