#pragma once

namespace vesikon {

// Exit codes of vesikon-read.
enum ReadToolExit : int {
    kReadOk = 0,
    kReadUsage = 1,    // wrong arguments
    kReadBadImage = 2, // missing, unreadable or cut image
    kReadFailed = 3,   // the OCR engine is missing or a step of the read failed
    kReadNothing = 4,  // no word on the image: nothing read, nothing stored
};

int runReadTool(int argc, char** argv);

} // namespace vesikon
