#pragma once

#include <QApplication>

namespace vesikon {

// The application-wide handler: an exception that escapes an event handler
// is caught here, its message is shown and logged, and the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the message of the exception being handled. Call from a catch block.
void showCurrentException();

} // namespace vesikon
