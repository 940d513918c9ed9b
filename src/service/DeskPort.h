// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ReadingFormat.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vesikon {

// What the desk can say about itself.
struct DeskStatus {
    QString programVersion;
    bool scannerPresent = false;
    bool chipReaderPresent = false;
};

// Why the desk could not do what was asked.
enum class DeskFailure {
    None,
    NoScanner,   // no scanner connected or chosen
    NothingRead, // the image holds no text
    BadImage,    // the bytes are no image the program reads
    NoReading,   // no reading yet
    NoSuchEntry, // no register entry with that number
    Busy,        // the desk is reading already (the clerk's own read)
    Failed,      // any other failure; the message says which
};

// The answer of the desk to one request: a reading, or a failure with the
// message the window shows for it.
struct DeskAnswer {
    std::optional<ReadingRecord> reading;
    DeskFailure failure = DeskFailure::None;
    QString message;

    static DeskAnswer of(ReadingRecord record)
    {
        DeskAnswer a;
        a.reading = std::move(record);
        return a;
    }
    static DeskAnswer failed(DeskFailure failure, QString message)
    {
        DeskAnswer a;
        a.failure = failure;
        a.message = std::move(message);
        return a;
    }
};

// What the local service asks of the desk. Every call is made on the
// service's thread and returns when the work is done; a long one (a scan, a
// read) may keep the event loop turning meanwhile, as the window's worker
// wait does: the service takes care that no second scan or read starts then.
class DeskPort {
public:
    virtual ~DeskPort() = default;

    virtual DeskStatus status() = 0;
    // The clerk's scan, as if "&Tara" was pressed: the reading it made.
    virtual DeskAnswer scan() = 0;
    // Reads the image file `bytes` (JPEG, PNG, TIFF, ...) as a side of a new
    // reading.
    virtual DeskAnswer readImage(const QByteArray& bytes) = 0;
    // The last reading the desk made or showed.
    virtual DeskAnswer latest() = 0;
    // Counts one transfer of register entry `entryId` (AKTARILDI + 1), as a
    // send to the target form does; answers with the entry's reading.
    virtual DeskAnswer markTransferred(qint64 entryId) = 0;
};

} // namespace vesikon
