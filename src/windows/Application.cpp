// SPDX-License-Identifier: Apache-2.0
#include "Application.h"

#include "app/Errors.h"
#include "app/Messages.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

namespace vesikon {
namespace {
Q_LOGGING_CATEGORY(lcApp, "vesikon.app")
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Vesikon"));
    // No display name: on X11 Qt would add it to every window's title ("Form
    // Ayarla — Vesikon V1.5"); each window carries its own title, the main
    // window and the message boxes "Vesikon V1.5".
    setApplicationVersion(QStringLiteral("1.5"));
    // The desktop entry, so that the desktop shows the window under its icon.
    setDesktopFileName(QStringLiteral("example.vesikon.Vesikon"));
    installTurkishTranslations(*this);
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

bool installTurkishTranslations(QCoreApplication& app)
{
    static constexpr auto name = "qtbase_tr";
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    if (app.findChild<QTranslator*>(QLatin1String(name), Qt::FindDirectChildrenOnly))
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    translator->setObjectName(QLatin1String(name));
    if (!translator->load(QLatin1String(name), folder)) {
        qCWarning(lcApp).noquote() << "Qt's Turkish translation" << name << "is not in" << folder
                                   << "- standard dialogs stay in English";
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}

} // namespace vesikon
