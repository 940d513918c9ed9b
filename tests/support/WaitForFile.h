// SPDX-License-Identifier: Apache-2.0
#pragma once

// Waiting for another process to leave a file behind (a peer that is
// listening, a program that has written its settings).

#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <QThread>

namespace vesikon::test {

// Whether `path` appeared within `ms` milliseconds.
inline bool waitForFile(const QString& path, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(path)) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace vesikon::test
