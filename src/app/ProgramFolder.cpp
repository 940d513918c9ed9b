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
    return withSlash(executableFolder());
}

QString programPath(const QString& relative)
{
    return programFolder() + relative;
}

void setProgramFolderOverride(const QString& folder)
{
    std::lock_guard lock(folderMutex);
    overrideFolder = folder.isEmpty() ? QString() : withSlash(QDir(folder).absolutePath());
}

} // namespace vesikon
