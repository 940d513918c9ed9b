// SPDX-License-Identifier: Apache-2.0
#include "Leftovers.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <sys/stat.h>
#include <unistd.h>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcLeftovers, "vesikon.leftovers")

QRegularExpression wholeName(const QString& pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

// A file written whole under a temporary name beside its place
// (acquire/FileWrite, the report file, the settings file).
const QString kTemporary = QStringLiteral(R"(\.vesikon-[0-9a-f]{16}\.tmp)");

// The day sub-folders of an archive folder: year, month, day, each a plain
// number.
QStringList dayFoldersOf(const QString& archiveFolder)
{
    const QRegularExpression year(wholeName(QStringLiteral("[0-9]{4}")));
    const QRegularExpression number(wholeName(QStringLiteral("[0-9]{1,2}")));
    QStringList level{archiveFolder};
    for (const QRegularExpression* pattern : {&year, &number, &number}) {
        QStringList next;
        for (const QString& folder : level) {
            const QStringList names =
                QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
            for (const QString& name : names)
                if (pattern->match(name).hasMatch())
                    next << folder + name + u'/';
        }
        level = next;
    }
    return level;
}

// Removes one file of a place when it is old enough; the link itself, never
// what it leads to.
bool removeIfOld(const QString& path, const QDateTime& changedBefore)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    if (QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec) >= changedBefore)
        return false;
    if (::unlink(name.constData()) != 0) {
        qCWarning(lcLeftovers) << "not removed:" << path << errno;
        return false;
    }
    return true;
}

} // namespace

std::vector<LeftoverPlace> programLeftoverPlaces(const QString& programFolder,
                                                 const QString& archiveFolder)
{
    const QString temp = programFolder + QStringLiteral("temp/");
    const QString config = programFolder + QStringLiteral("Config/");
    const QString forms = programFolder + QStringLiteral("Forms/");
    return {
        {programFolder, wholeName(kTemporary)},
        {programFolder, wholeName(QStringLiteral(R"(Vesikon\.Ini(\.bak)?\.[0-9a-f]{16}\.tmp)"))},
        {temp, wholeName(QStringLiteral("lastimage(-[a-z0-9]{10})?"))},
        {temp, wholeName(QStringLiteral(R"(selection\.tiff)"))},
        {temp, wholeName(kTemporary)},
        {config, wholeName(kTemporary)},
        {config, wholeName(QStringLiteral(R"(PostInfo2\.cfg\.[A-Za-z0-9]{6})"))},
        {forms, wholeName(QStringLiteral(R"(RegCard\.frx\.[0-9a-f]{16}\.tmp)"))},
        {archiveFolder, wholeName(kTemporary), true},
    };
}

int removeLeftovers(const std::vector<LeftoverPlace>& places, const QDateTime& changedBefore)
{
    int removed = 0;
    for (const LeftoverPlace& place : places) {
        const QStringList folders = place.dayFolders
                                        ? QStringList{place.folder} + dayFoldersOf(place.folder)
                                        : QStringList{place.folder};
        for (const QString& folder : folders) {
            const QStringList names =
                QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
            for (const QString& name : names)
                if (place.name.match(name).hasMatch() && removeIfOld(folder + name, changedBefore))
                    ++removed;
        }
    }
    return removed;
}

int removeProgramLeftovers(const QString& archivePath)
{
    try {
        const QString home = programFolder();
        QString archive = archivePath.isEmpty() ? QStringLiteral("Archive/") : archivePath;
        if (QDir::isRelativePath(archive))
            archive.prepend(home);
        if (!archive.endsWith(u'/'))
            archive = QFileInfo(archive).path() + u'/';
        const int removed = removeLeftovers(programLeftoverPlaces(home, archive),
                                            QDateTime::currentDateTime().addDays(-1));
        if (removed > 0)
            qCInfo(lcLeftovers) << removed << "files left by an earlier run removed";
        return removed;
    } catch (...) {
        return 0; // tidying up never keeps the program from starting
    }
}

} // namespace vesikon
