#include "Application.h"

#include "app/Errors.h"
#include "app/Messages.h"

#include <QLoggingCategory>

namespace vesikon {
namespace {
Q_LOGGING_CATEGORY(lcApp, "vesikon.app")
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Vesikon"));
    setApplicationDisplayName(kApplicationTitle.toString());
    setApplicationVersion(QStringLiteral("1.5"));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentException();
    }
    return false;
}

void showCurrentException()
{
    QString text;
    try {
        throw;
    } catch (const EException& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Beklenmeyen bir hata oluştu.");
    }
    qCWarning(lcApp).noquote() << "error:" << text;
    ShowMessage(text);
}

} // namespace vesikon
