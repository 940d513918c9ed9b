// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <functional>

namespace vesikon {

inline constexpr QStringView kApplicationTitle = u"Vesikon V1.5";

// Every question, message box and file dialog of the program goes through
// this interface, so that the windows show real dialogs, the headless reader
// prints, and tests queue their answers.
class UserDialogs {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~UserDialogs() = default;

    // A plain message box with an OK button.
    virtual void showMessage(const QString& text) = 0;
    // Yes/No/Cancel question with the application title and a question icon.
    virtual Answer ask(const QString& question) = 0;
    // The picture-open dialog, opening in `folder` (the dialog's own choice
    // when empty); empty when cancelled.
    virtual QString openImageFile(const QString& folder) = 0;
    // A general file dialog; empty when cancelled.
    virtual QString openFile(const QString& caption, const QString& filter) = 0;
    // A general file dialog that opens in `folder`; empty when cancelled.
    virtual QString openFileIn(const QString& caption, const QString& folder,
                               const QString& filter)
    {
        (void)folder;
        return openFile(caption, filter);
    }
    virtual QString saveFile(const QString& caption, const QString& filter) = 0;
};

// The dialogs in use; a headless implementation (messages to the log, every
// question answered Cancel, every dialog cancelled) until one is installed.
UserDialogs& dialogs();
// Installs `d` (not owned); nullptr restores the headless one.
void setDialogs(UserDialogs* d);

// Shows `text` in a plain message box.
void ShowMessage(const QString& text);

// Asks a Yes/No/Cancel question; true only for Yes.
bool SoruSor(const QString& question);

// Writes the status line and repaints it at once. Does nothing while no
// status line is installed (before the main window exists).
void StatuYaz(const QString& text);

// The text last written with StatuYaz (empty at start).
QString currentStatus();

// The main window installs its status line writer; an empty function removes it.
void setStatusSink(std::function<void(const QString&)> sink);

} // namespace vesikon
