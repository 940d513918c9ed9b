// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>
#include <utility>

namespace vesikon {

// Owns one open file descriptor (a file, a folder or a socket): closed when
// the owner goes, or earlier by close() where the caller must know whether
// the close failed.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now; false with errno set when the close reports an error (on
    // some file systems the last write error comes only here).
    bool close();

private:
    int fd_ = -1;
};

// write(2) of all of `bytes`, going on after interruptions. False with errno
// set on an error.
bool writeAll(int fd, const QByteArray& bytes);

// fsync(2) of the file or folder at `path`, for a rename or a copy to be on
// the disk before the program says it is done. Best effort: a file system
// that cannot does not stop the caller.
void syncPath(const QString& path, bool folder);

// syncPath of the folder that holds `path`.
void syncFolderOf(const QString& path);

} // namespace vesikon
