// SPDX-License-Identifier: Apache-2.0
#pragma once

// What vesikon-read's commands (a read, --chip, --serve) write: the result on
// standard output, a failure on standard error under the command's name.

#include <QString>
#include <QTextStream>

namespace vesikon::readtool {

inline QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

inline QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// Writes `message` as the command's failure and gives `code` back to end with.
inline int fail(int code, const QString& message)
{
    err() << "vesikon-read: " << message << Qt::endl;
    return code;
}

} // namespace vesikon::readtool
