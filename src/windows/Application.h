// SPDX-License-Identifier: Apache-2.0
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

// Qt's own texts in Turkish: the standard dialogs, their buttons and the
// context menus of text fields (Qt's "qtbase_tr" translation from Qt's
// translations folder), and Turkish month and day names in the calendar
// pop-ups. False, with a warning in the log, when the translation is not
// installed: the program then goes on with Qt's English texts. Installing
// twice adds nothing.
bool installTurkishTranslations(QCoreApplication& app);

} // namespace vesikon
