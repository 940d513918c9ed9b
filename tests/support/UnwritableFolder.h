// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <sys/stat.h>
#include <unistd.h>

namespace vesikon::test {

// Makes `path` a folder that cannot be written, for the user the tests run
// as: without write permission, or, for root (whom permissions do not stop),
// a link to a folder of the kernel in which no file can be made.
inline void makeUnwritableFolder(const QString& path)
{
    if (::geteuid() == 0) {
        QDir(path).removeRecursively();
        QFile::link(QStringLiteral("/proc/self/fdinfo"), path);
        return;
    }
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0555);
}

// Gives the folder back to the clean-up.
inline void restoreWritableFolder(const QString& path)
{
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    else
        ::chmod(QFile::encodeName(path).constData(), 0755);
}

} // namespace vesikon::test
