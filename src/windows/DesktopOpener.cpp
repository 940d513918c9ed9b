#include "DesktopOpener.h"

#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "app/Support.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace vesikon {
namespace {

DesktopOpener& installed()
{
    static DesktopOpener opener;
    return opener;
}

} // namespace

void setDesktopOpener(DesktopOpener opener)
{
    installed() = std::move(opener);
}

bool openOnDesktop(const QUrl& target)
{
    const bool opened = installed() ? installed()(target) : QDesktopServices::openUrl(target);
    if (!opened)
        StatuYaz(cannotOpenMessage(target));
    return opened;
}

bool openManual()
{
    const QString path = manualFile();
    if (!QFileInfo(path).isFile()) {
        StatuYaz(manualMissingMessage(path));
        return false;
    }
    return openOnDesktop(QUrl::fromLocalFile(path));
}

} // namespace vesikon
