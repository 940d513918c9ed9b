#pragma once

#include "register/Backup.h"
#include "register/Register.h"

#include <functional>

namespace vesikon {

// The register's options from the settings file: "Connection String" of
// "Kimlik Veritabani" (the built-in string as its default, written on first
// use; a line that cannot be read gives no string but the problem) and
// "Aynı KimlikNosu Varsa Uyar".
RegisterOptions registerOptionsFromSettings();

// The one-off column change while the "Reserved" flag is "0"; the flag
// becomes "1" once the statement has run.
void runOneOffColumnChange(Register& reg);

// Saves `reading`, putting the question a save may need to the clerk
// (SoruSor: Yes updates the stored entry, anything else adds a new one).
SaveResult saveAskingTheClerk(Register& reg, Reading& reading);

// The removal command on the current entry: asks, then sets or takes back
// the removal mark. False when there is no entry or the clerk declined.
bool removeOrRestoreAskingTheClerk(Register& reg);

// The daily backup's options: "Acılısta Otomatik Yedekleme Atif" and
// "Otomatik Yedekleme Dizini" (the home folder's "Yedek/" by default).
BackupOptions backupOptionsFromSettings();

// The backup talking through the program's dialogs and status line.
class DialogsBackupClerk final : public BackupClerk {
public:
    explicit DialogsBackupClerk(std::function<void(bool)> busy = {}) : busy_(std::move(busy)) {}
    bool confirm(const QString& question) override;
    void status(const QString& text) override;
    void failed(const QString& message) override;
    void busy(bool on) override;

private:
    std::function<void(bool)> busy_;
};

} // namespace vesikon
