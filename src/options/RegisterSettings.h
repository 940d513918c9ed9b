// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "register/Backup.h"
#include "register/Register.h"
#include "register/Retention.h"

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

// The guest data's retention: "Saklama Suresi (Gun)" of "KVKK" (0, or
// anything that is not a whole number of days, keeps everything) and the
// backup folder whose copies it covers.
struct RetentionOptions {
    int days = 0;
    QString backupFolder;
};
RetentionOptions retentionOptionsFromSettings();

// The removal log in the program folder.
RemovalLog programRemovalLog();

// At a start and once a day: the entries and the backup copies older than
// the period lose the guests' data (Retention.h); the list is read again
// when an entry changed. Never throws: a failure is logged and tried again
// at the next run.
ErasureResult applyRetention(Register& reg, const RetentionOptions& options,
                             const RemovePicture& removePicture,
                             const QDateTime& now = QDateTime::currentDateTime());

// "Misafir Verisini Sil" on the current entry: the question
inline constexpr QStringView kEraseGuestQuestion =
    u"Bu misafirin kimlik bilgileri ve belge resimleri kalıcı olarak silinecek; kayıtta "
    u"yalnızca tarih, saat, oda ve aktarım sayısı kalacak. Onaylıyor musunuz ?";
// and what could not be removed.
inline constexpr QStringView kErasePictureFailed = u"Belge resmi silinemedi: ";

// Asks, then erases the current entry's guest at once (Retention.h) and
// removes the program's other copies of scans (region and working files
// no read is using any more). False when there is no entry, the clerk
// declined or a picture could not be removed (the clerk is told). Throws
// EException for a database failure.
bool eraseCurrentGuestAskingTheClerk(Register& reg, const RemovePicture& removePicture,
                                     const QDateTime& now = QDateTime::currentDateTime());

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
