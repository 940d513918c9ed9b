// SPDX-License-Identifier: Apache-2.0
#pragma once

// Reading a travel document's chip from end to end: access control (PACE
// where EF.CardAccess offers it, BAC otherwise), the data groups under
// secure messaging, and passive authentication. Values in, a ChipReading
// out; the caller decides what to show and store.

#include "AccessKey.h"
#include "CardChannel.h"
#include "ChipErrors.h"
#include "DataGroups.h"
#include "Pace.h"
#include "PassiveAuthentication.h"
#include "TrustStore.h"
#include "app/Fields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace vesikon::chip {

struct ChipReadOptions {
    AccessKey key;
    TrustStore trust;
    bool readFace = true;            // DG2
    bool readPersonalDetails = true; // DG11, where EF.COM lists it
    // The longest file taken; a larger one ends the read as malformed.
    int maxFileSize = 0x40000;
    // Bytes asked for per READ BINARY where the reader allows extended
    // length, and where it does not.
    int extendedChunk = 0x0400;
    int shortChunk = 0xDF;
};

enum class ChipAccess { Bac, Pace };
// "BAC" or "PACE".
QString accessName(ChipAccess access);

// One reading field as the chip gives it.
struct ChipField {
    Field field = Field::EDIT_NULL;
    QString text;

    friend bool operator==(const ChipField&, const ChipField&) = default;
};

// What the chip gave.
struct ChipReading {
    bool read = false; // the zone (DG1) came from the chip
    std::optional<ChipFailure> failure;
    QString message; // the clerk's text when the read failed

    ChipAccess access = ChipAccess::Bac;
    QStringList zoneLines;
    std::vector<ChipField> fields; // the zone's fields (ChipFields.h fills them)
    std::optional<FaceImage> face;
    std::optional<PersonalDetails> details;
    PassiveAuthentication authentication;
    // The fields where the chip and the zone read on the page differ.
    std::vector<Field> mismatches;

    // The files as read, by data group number, and EF.SOD.
    std::map<int, QByteArray> groups;
    QByteArray sod;
    // Wall times: the whole read, and its access control, files and
    // passive authentication.
    double seconds = 0;
    double accessSeconds = 0;
    double filesSeconds = 0;
    double verificationSeconds = 0;
};

// Reads the chip of the card in `card`. Failures come back in the value:
// `read` false, `failure` and `message` set.
ChipReading readChip(CardChannel& card, const ChipReadOptions& options);

// The same, from a card laid on `reader` (empty: the first holding one)
// within `waitMs`.
ChipReading readChip(CardTerminal& terminal, const QString& reader, int waitMs,
                     const ChipReadOptions& options);

// Steps of the read, each usable alone.

// The PACE protocols EF.CardAccess offers; empty when it has none or the
// card has no such file.
std::vector<PaceInfo> readCardAccess(CardChannel& card);

// Whether commands of extended length reach the chip: as the reader says,
// else as a command in extended form sent to the chip shows.
bool extendedLengthWorks(CardChannel& card);

// The bytes of file `fid` of the selected application: selected, its
// length taken from its first element, read in chunks. Nothing when the
// file is not there or access to it is denied; throws ChipError on a
// malformed answer or a file beyond `maxSize`.
std::optional<QByteArray> readElementaryFile(CardChannel& card, quint16 fid, int chunk,
                                             int maxSize);

} // namespace vesikon::chip
