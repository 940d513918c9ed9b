// SPDX-License-Identifier: Apache-2.0
#include "FileDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vesikon {

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FileDescriptor::close()
{
    // close(2) frees the descriptor even when it reports an error: it is not
    // tried again.
    return ::close(std::exchange(fd_, -1)) == 0;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

void syncPath(const QString& path, bool folder)
{
    const FileDescriptor fd(::open(QFile::encodeName(path).constData(),
                                   (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

void syncFolderOf(const QString& path)
{
    syncPath(QFileInfo(path).absolutePath(), true);
}

} // namespace vesikon
