// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace vesikon {

// Exit codes of vesikon-read.
enum ReadToolExit : int {
    kReadOk = 0,
    kReadUsage = 1,    // wrong arguments
    kReadBadImage = 2, // missing, unreadable or cut image
    kReadFailed = 3,   // the OCR engine is missing or a step of the read failed
    kReadNothing = 4,  // no word on the image: nothing read, nothing stored
};

#include <QString>

// The program folder of the window of the same installation, for a reader
// in `readerFolder`: the window ("vesikon") stands beside it when installed
// or unpacked, and in the build's own folder in a build tree; either way the
// window's rules (defaultProgramFolder) give the folder.
QString readerProgramFolder(const QString& readerFolder);

int runReadTool(int argc, char** argv);

} // namespace vesikon
