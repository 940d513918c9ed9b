// SPDX-License-Identifier: Apache-2.0
#include "PrivateFiles.h"

#include "FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesikon {
namespace {

bool isFolder(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void setError(int* error, int value)
{
    if (error)
        *error = value;
}

} // namespace

bool makePrivatePath(const QString& path, int* error)
{
    if (path.isEmpty()) {
        setError(error, ENOENT);
        return false;
    }
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (isFolder(QFile::encodeName(clean)))
        return true;
    // The missing levels, deepest last; each is made in turn, and another
    // process making the same level meanwhile is fine.
    QStringList missing;
    for (QString level = clean; !level.isEmpty() && level != u"/";
         level = QFileInfo(level).path()) {
        if (isFolder(QFile::encodeName(level)))
            break;
        missing.prepend(level);
    }
    for (const QString& level : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(level);
        if (::mkdir(name.constData(), kPrivateFolderMode) == 0)
            continue;
        const int failure = errno;
        if (failure == EEXIST && isFolder(name))
            continue;
        setError(error, failure == EEXIST ? ENOTDIR : failure);
        return false;
    }
    return true;
}

int openPrivateFile(const QString& path, int flags)
{
    int fd = -1;
    do {
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, kPrivateFileMode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool ensurePrivateFile(const QString& path, int* error)
{
    if (FileDescriptor(openPrivateFile(path, O_WRONLY | O_CREAT | O_EXCL)).valid())
        return true;
    const int failure = errno;
    struct stat st {};
    if (failure == EEXIST && ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
        S_ISREG(st.st_mode))
        return true;
    setError(error, failure == EEXIST ? EISDIR : failure);
    return false;
}

} // namespace vesikon
