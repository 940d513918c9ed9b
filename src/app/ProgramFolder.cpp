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
    if (!QFileInfo::exists(exe.filePath(QStringLiteral("../share/applications/vesikon.desktop"))))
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
    const QString local = programPath(QStringLiteral("Klavuz/Klavuz.PDF"));
    if (QFileInfo::exists(local))
        return local;
    const QString installed = QDir(executableFolder())
            .absoluteFilePath(QStringLiteral("../share/doc/vesikon/Klavuz/Klavuz.PDF"));
    return QFileInfo::exists(installed) ? QDir::cleanPath(installed) : local;
}

void setProgramFolderOverride(const QString& folder)
{
    std::lock_guard lock(folderMutex);
    overrideFolder = folder.isEmpty() ? QString() : withSlash(QDir(folder).absolutePath());
}

} // namespace vesikon
