// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

namespace vesikon {

// Reading a file that the program takes from its folder but that anybody
// with access to the folder may have replaced: only a regular file is read
// (a pipe would hang the reader, a device would never end), and only up to
// a size the caller names (a file of gigabytes would take the memory).

struct BoundedFile {
    enum class Outcome {
        Read,     // `bytes` holds the whole file
        Missing,  // nothing of that name
        NotAFile, // a folder, a pipe, a device, a socket
        TooLarge, // more than the limit; `size` is what it holds
        Failed,   // cannot be opened or read; `error` is errno
    };
    Outcome outcome = Outcome::Failed;
    QByteArray bytes;
    qint64 size = 0;
    int error = 0;

    bool read() const { return outcome == Outcome::Read; }
    // errno's text, for messages.
    QString errorText() const;
};

// Reads `path` whole when it is a regular file of at most `maxBytes` bytes.
// What is not a regular file is told apart before it is opened and again
// from the opened file, and the open never waits (a pipe put in the file's
// place meanwhile is refused, not waited for).
BoundedFile readBoundedFile(const QString& path, qint64 maxBytes);

} // namespace vesikon
