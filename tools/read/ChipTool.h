// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace vesikon {

// vesikon-read --chip: reads the document's chip in a card reader.
//
//   vesikon-read --chip [--reader NAME] [--zone-text "LINE1|LINE2[|LINE3]"]
//                [--csca FILE_OR_DIR] [--can NUMBER] [IMAGE] --json
//
// The access key comes from the zone read on IMAGE, or from the lines of
// --zone-text (or the card access number of --can). The trust store is
// --csca, else the setting "Cip" / "CSCA Klasoru" (Config/csca/).
//
// Exit codes: 0 read, 1 wrong arguments, 2 missing or damaged image, 3 a
// step of the read failed, 4 no word on the image, 5 the chip refused the
// access key, 6 no reader, no card in it, or the card taken away.
enum ChipToolExit : int {
    kChipAccessRefused = 5,
    kChipNoCard = 6,
};

// Whether the command line asks for the chip (a "--chip" before any "--").
bool wantsChip(int argc, char** argv);

int runChipTool(int argc, char** argv);

} // namespace vesikon
