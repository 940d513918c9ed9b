// SPDX-License-Identifier: Apache-2.0
#include "FileWrite.h"

#include "app/Errors.h"
#include "app/FileDescriptor.h"
#include "app/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vesikon::detail {
namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString errnoMessage(const QString& what, const QString& folder, int error)
{
    return QStringLiteral("%1 yazılamadı: %2 (%3)").arg(what, folder, errnoText(error));
}

// Creates a new private file in `folder` under a name from `newName`, tried
// until one is free, and writes `bytes` into it; on the disk as well when
// `durable`. Returns its path; throws EException naming `what` and leaves
// nothing behind when it cannot.
template <typename NewName>
QString writeNewFile(const QString& folder, NewName newName, const QByteArray& bytes, bool durable,
                     const QString& what)
{
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    QString path;
    FileDescriptor fd;
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        path = base + newName();
        fd = FileDescriptor(openPrivateFile(path, O_WRONLY | O_CREAT | O_EXCL));
        if (!fd.valid() && errno != EEXIST)
            break;
    }
    if (!fd.valid())
        throw EException(errnoMessage(what, folder, errno));
    const bool ok = writeAll(fd.get(), bytes) && (!durable || ::fsync(fd.get()) == 0);
    int error = errno;
    const bool closed = fd.close();
    if (ok && !closed)
        error = errno;
    if (!ok || !closed) {
        ::unlink(encoded(path).constData());
        throw EException(errnoMessage(what, folder, error));
    }
    return path;
}

} // namespace

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

TempFile::TempFile(const QString& folder, const QByteArray& bytes, const QString& what)
{
    // Private to the user: these are scans of identity documents.
    const auto newName = [] {
        return QStringLiteral(".vesikon-%1.tmp")
            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    };
    path_ = writeNewFile(folder, newName, bytes, true, what);
}

TempFile::~TempFile()
{
    if (!placed_ && !path_.isEmpty())
        ::unlink(encoded(path_).constData());
}

bool TempFile::renameTo(const QString& target)
{
    if (::rename(encoded(path_).constData(), encoded(target).constData()) != 0)
        return false;
    placed_ = true;
    return true;
}

int TempFile::claim(const QString& target)
{
    const QByteArray from = encoded(path_);
    const QByteArray to = encoded(target);
    // A hard link fails with EEXIST when the name is taken and never shows a
    // cut file: the ideal claim.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        placed_ = true;
        return 0;
    }
    const int error = errno;
    if (error == EEXIST)
        return EEXIST;
    if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP && error != EMLINK &&
        error != ENOSYS && error != EACCES)
        return error;
    // Folders without hard links (some network and FAT mounts): reserve the
    // name exclusively, then rename the complete file over the reservation.
    if (!FileDescriptor(openPrivateFile(target, O_WRONLY | O_CREAT | O_EXCL)).valid())
        return errno;
    if (::rename(from.constData(), to.constData()) != 0) {
        const int renameError = errno;
        ::unlink(to.constData());
        return renameError;
    }
    placed_ = true;
    return 0;
}

PrivateFile::PrivateFile(const QString& folder, const QString& prefix, const QByteArray& bytes,
                         const QString& what)
{
    const auto newName = [&prefix] {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        QString name = prefix;
        for (int i = 0; i < 10; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(36)]);
        return name;
    };
    // Read back at once by this process and removed after: no need to wait
    // for the disk.
    path_ = writeNewFile(folder, newName, bytes, false, what);
}

PrivateFile::~PrivateFile()
{
    if (!path_.isEmpty())
        ::unlink(encoded(path_).constData());
}

} // namespace vesikon::detail
