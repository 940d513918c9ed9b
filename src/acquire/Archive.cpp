// SPDX-License-Identifier: Apache-2.0
#include "Archive.h"

#include "FileWrite.h"
#include "ImageFiles.h"
#include "app/Errors.h"
#include "app/FileDescriptor.h"
#include "app/PrivateFiles.h"
#include "app/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace vesikon {

qint32 packedDosDateTime(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    if (!d.isValid() || d.year() < 1980 || d.year() > 2107)
        return 0;
    const quint32 packed = quint32(d.year() - 1980) << 25 | quint32(d.month()) << 21 |
                           quint32(d.day()) << 16 | quint32(t.hour()) << 11 |
                           quint32(t.minute()) << 5 | quint32(t.second() / 2);
    // Read as the signed number the name has always carried.
    return static_cast<qint32>(packed);
}

QString archiveFolderFor(const QString& archivePath, bool dayFolders, const QDate& day)
{
    QString folder = archivePath;
    if (dayFolders)
        folder += QStringLiteral("%1/%2/%3/").arg(day.year()).arg(day.month()).arg(day.day());
    if (folder.isEmpty())
        throw EException(QStringLiteral("Arşiv klasörü boş: \"ArchivePath\" ayarını düzeltiniz."));
    if (QDir::isRelativePath(folder))
        folder.prepend(programFolder());
    return folder;
}

namespace {

// The folder that must exist for names built on `base`: the base itself, or
// the folder it ends in when it has no trailing '/'.
QString folderOfBase(const QString& base, const QDate& day)
{
    const QString resolved = archiveFolderFor(base, false, day);
    return resolved.endsWith(u'/') ? resolved : QFileInfo(resolved).path() + u'/';
}

} // namespace

PreparedArchive prepareArchiveFolder(const ArchiveSettings& settings, const QDate& day)
{
    if (!settings.unreadable.isEmpty())
        return {QString(), settings.unreadable};
    const QString standard = QStringLiteral("Archive/");
    const QString folder = archiveFolderFor(settings.archivePath, settings.dayFolders, day);
    // The standard folder is made when it is missing. A folder that the
    // settings name and that is gone (a program folder moved away from it, a
    // drive not mounted) is not made again in its old place: pictures would
    // go where nobody looks for them.
    const QString required = folderOfBase(settings.archivePath, day);
    const bool isStandard = QDir::cleanPath(required) == QDir::cleanPath(programPath(standard));
    if (!isStandard && !QFileInfo(required).isDir())
        return {folder, missingArchiveFolderMessage(required)};
    makePrivatePath(folder);
    return {folder, QString()};
}

QString missingArchiveFolderMessage(const QString& folder)
{
    return QStringLiteral("Arşiv klasörü bulunamadı: %1\nResimler arşivlenemez. Program klasörü "
                          "taşındıysa ya da disk bağlı değilse Vesikon.Ini dosyasındaki "
                          "\"ArchivePath\" ayarını düzeltiniz.")
        .arg(folder);
}

QString archiveFileName(const QString& folder, const QDateTime& when)
{
    return folder + QStringLiteral("kimlik") + QString::number(packedDosDateTime(when)) +
           QStringLiteral(".jpg");
}

QString archiveImage(const QImage& image, const QString& folder, const QDateTime& when)
{
    if (folder.isEmpty())
        throw EException(QStringLiteral("Arşiv klasörü belirlenemedi; resim arşivlenmedi. "
                                        "Vesikon.Ini dosyasındaki \"ArchivePath\" ayarını "
                                        "düzeltip programı yeniden başlatınız."));
    const QByteArray jpeg = encodeJpeg(image);
    const QString first = archiveFileName(folder, when);
    const QFileInfo info(first);
    auto failure = [&](int error) {
        return EException(QStringLiteral("Arşiv dosyası yazılamadı: %1 (%2)")
                              .arg(first, detail::errnoText(error)));
    };
    if (!info.absoluteDir().exists())
        throw EException(missingArchiveFolderMessage(info.absolutePath() + u'/'));
    detail::TempFile temp(info.absolutePath(), jpeg, QStringLiteral("Arşiv dosyası"));
    const QString stem = first.chopped(4); // without ".jpg"
    for (int n = 1; n <= 9999; ++n) {
        const QString candidate = n == 1 ? first : stem + QStringLiteral("_%1.jpg").arg(n);
        const int error = temp.claim(candidate);
        if (error == 0) {
            syncFolderOf(candidate);
            return candidate;
        }
        if (error != EEXIST)
            throw failure(error);
    }
    throw failure(EEXIST);
}

} // namespace vesikon

namespace vesikon {

bool removeArchivedPicture(const QString& path, QString* why)
{
    QFile file(path);
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return true;
    if (file.remove())
        return true;
    if (why)
        *why = file.errorString();
    return false;
}

} // namespace vesikon
