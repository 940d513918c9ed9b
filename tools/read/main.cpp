// SPDX-License-Identifier: Apache-2.0
// vesikon-read: the read pipeline of the program without its window. Reads
// one image file exactly as the "&Tara" button would after picking a file,
// and prints the reading.
//
//   vesikon-read IMAGE [--resolution DPI] [--json] [--save]
//
// The program folder is VESIKON_HOME when set, else a temporary folder that
// goes when the command ends. Nothing is stored in the register unless
// --save asks for it.
//
// With --chip the document's chip is read instead (ChipTool.h).
//
// Exit codes: 0 read, 1 wrong arguments, 2 missing or damaged image, 3 the
// OCR or a step of the read failed, 4 no word on the image (nothing stored).
#include "ChipTool.h"
#include "ReadTool.h"
#include "ServeTool.h"
#include "app/Startup.h"

int main(int argc, char** argv)
{
    vesikon::ensureOmpThreadLimit(argv);
    if (vesikon::asksToServe(argc, argv))
        return vesikon::runServeTool(argc, argv);
    if (vesikon::wantsChip(argc, argv))
        return vesikon::runChipTool(argc, argv);
    return vesikon::runReadTool(argc, argv);
}
