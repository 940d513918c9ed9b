// SPDX-License-Identifier: Apache-2.0
#include "BoundedFile.h"

#include "FileDescriptor.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesikon {

QString BoundedFile::errorText() const
{
    return QString::fromLocal8Bit(std::strerror(error));
}

BoundedFile readBoundedFile(const QString& path, qint64 maxBytes)
{
    BoundedFile result;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        result.error = errno;
        result.outcome = result.error == ENOENT || result.error == ENOTDIR
                             ? BoundedFile::Outcome::Missing
                             : BoundedFile::Outcome::Failed;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.outcome = BoundedFile::Outcome::NotAFile;
        return result;
    }
    FileDescriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        result.error = errno;
        result.outcome =
            result.error == ENOENT ? BoundedFile::Outcome::Missing : BoundedFile::Outcome::Failed;
        return result;
    }
    if (::fstat(fd.get(), &info) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.outcome = BoundedFile::Outcome::NotAFile;
        return result;
    }
    result.size = info.st_size;
    if (info.st_size > maxBytes) {
        result.outcome = BoundedFile::Outcome::TooLarge;
        return result;
    }
    // A file growing while it is read stops at one byte past the limit.
    QByteArray bytes(qsizetype(std::min<qint64>(info.st_size, maxBytes) + 1), Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > maxBytes)
                break;
            bytes.resize(std::min<qint64>(maxBytes + 1, done * 2 + 4096));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = errno;
            return result;
        }
        if (n == 0)
            break;
        done += n;
    }
    if (done > maxBytes) {
        result.size = done;
        result.outcome = BoundedFile::Outcome::TooLarge;
        return result;
    }
    bytes.resize(qsizetype(done));
    result.bytes = std::move(bytes);
    result.size = done;
    result.outcome = BoundedFile::Outcome::Read;
    return result;
}

} // namespace vesikon
