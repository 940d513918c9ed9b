#include "app/InstanceLink.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "windows/Application.h"
#include "windows/MainWindow.h"
#include "windows/QtDialogs.h"

#include <QDir>

int main(int argc, char** argv)
{
    using namespace vesikon;
    ensureOmpThreadLimit(argv);

    // 1. The date separator, first of all: this also creates the settings
    //    file when it is missing.
    programState().dateSeparator = AyarOku(keys::TarihAyiraci);

    // 2-3. A running instance takes our first argument and carries out the
    //      whole read command before we end.
    std::optional<QString> argument;
    if (argc > 1)
        argument = QString::fromLocal8Bit(argv[1]);
    QString handOffArgument = argument.value_or(QString());
    if (!handOffArgument.isEmpty() && QDir::isRelativePath(handOffArgument))
        handOffArgument = QDir::current().absoluteFilePath(handOffArgument);
    if (handOffToRunningInstance(handOffArgument) != HandOffResult::NoInstance)
        return 0;

    // 4. A full instance of our own.
    Application app(argc, argv);
    QtDialogs qtDialogs;
    setDialogs(&qtDialogs);
    if (argument && QDir::isRelativePath(*argument))
        argument = QDir::current().absoluteFilePath(*argument);
    int result = 0;
    {
        MainWindow window(argument);
        qtDialogs.setParentWindow(&window);
        window.listenForHandOffs();
        window.show();
        result = app.exec();
        qtDialogs.setParentWindow(nullptr);
    }
    setDialogs(nullptr);
    return result;
}
