// SPDX-License-Identifier: Apache-2.0
#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace vesikon {
namespace {

std::mutex folderMutex;
QString overrideFolder;

QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString executableFolder()
{
    // /proc/self/exe works before any QCoreApplication exists, which the
    // program body needs: it reads the settings before the application is made.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.symLinkTarget();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return QDir::currentPath();
}

} // namespace

QString defaultProgramFolder(const QString& executableFolder)
{
    const QDir exe(executableFolder);
    if (!QFileInfo::exists(exe.filePath(QStringLiteral("../share/applications/example.vesikon.Vesikon.desktop"))))
        return withSlash(exe.absolutePath());
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rule: a relative path is to be ignored.
    if (data.isEmpty() || QDir::isRelativePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return withSlash(QDir(data).absoluteFilePath(QStringLiteral("vesikon")));
}

QString programFolder()
{
    {
        std::lock_guard lock(folderMutex);
        if (!overrideFolder.isEmpty())
            return overrideFolder;
    }
    const QString home = qEnvironmentVariable("VESIKON_HOME");
    if (!home.isEmpty())
        return withSlash(QDir(home).absolutePath());
    return defaultProgramFolder(executableFolder());
}

QString programPath(const QString& relative)
{
    return programFolder() + relative;
}

QString manualFile()
{
    const QString relative = QStringLiteral("Klavuz/Klavuz.PDF");
    const QString local = programPath(relative);
    if (QFileInfo::exists(local))
        return local;
    // The manual goes with the program, not with its data: a program folder
    // named by VESIKON_HOME leaves it beside the executable.
    const QDir exe(executableFolder());
    for (const QString& candidate :
         {exe.filePath(relative),
          exe.filePath(QStringLiteral("../share/doc/vesikon/Klavuz/Klavuz.PDF"))})
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    return local;
}

void setProgramFolderOverride(const QString& folder)
{
    std::lock_guard lock(folderMutex);
    overrideFolder = folder.isEmpty() ? QString() : withSlash(QDir(folder).absolutePath());
}

} // namespace vesikon
