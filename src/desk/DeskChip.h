// SPDX-License-Identifier: Apache-2.0
#pragma once

// The document's chip at the desk: the access key taken from the reading on
// the screen, and a chip's reading applied to it. Values in, values out; the
// window runs the read off its thread and shows what comes back.

#include "chip/AccessKey.h"
#include "chip/ChipReader.h"

#include <QImage>
#include <QString>
#include <optional>
#include <vector>

namespace vesikon {

class Reading;

// What the chip step takes from the settings ("Cip" section), read at the
// edge.
struct ChipDeskOptions {
    // Read the chip after a zone was read, when a reader holds a card.
    bool autoRead = true;
    // The trust store: a folder or file of CSCA certificates and master
    // lists.
    QString trustPath;
    // How long a card may take to be laid on the reader.
    int cardWaitMs = 3000;
};

// The "Cip" settings, read at the edge: "Otomatik Oku" (default 1; it
// matters where a reader holds a card) and "CSCA Klasoru" (default
// Config/csca/, relative to the program folder). Missing keys are written
// with their defaults.
ChipDeskOptions readChipDeskOptions();

// The access key of the reading: its zone lines as they stand (the clerk may
// have corrected them), else the document number, birth and expiry dates of
// its fields. None when neither gives one.
std::optional<chip::AccessKey> chipAccessKey(const Reading& reading);

// How applying a chip's reading ended.
struct ChipStep {
    bool read = false;         // the chip was read and applied
    bool keyRefused = false;   // the chip refused the key: the zone fields are to be checked
    std::vector<Field> filled; // fields in doubt (empty or marked) the chip filled
    // Fields whose printed text differs from the chip's: marked.
    std::vector<Field> mismatches;
    QImage face;           // the face, to be shown beside the fields
    QString facePath;      // where the face was archived; empty when it was not
    QString verdict;       // the verdict in the clerk's words
    bool verified = false; // passive authentication found it valid
    QString status;        // the status line's text
};

// Applies `chip` to `reading`: the chip's zone fields fill those in doubt,
// every other field the chip reads otherwise is marked and named in the
// status, the face is archived as JPEG in `archiveFolder` (none when empty)
// and the verdict put into words. A chip that could not be read changes
// nothing and says why.
ChipStep applyChipReading(Reading& reading, chip::ChipReading chip, const QString& dateSeparator,
                          const QString& archiveFolder);

} // namespace vesikon
