#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace vesikon {

class Register;

// The weekday sub-folder of the daily backup: "Pazar", "Pzt", "Sali",
// "Cars", "Pers", "Cuma", "Cmts".
QString weekdayFolderName(const QDate& date);

// The database file named by the register's connection string, as the
// backup has always found it: from right after the first "Data Source=" to
// the first ".MDB" included, both case-sensitive. Empty when either is
// missing (a lower-case ".mdb" names no file to back up).
QString backupDatabasePath(const QString& connectionString);

// The default backup folder: the user's home folder + "/Yedek/".
QString defaultBackupFolder();

// DosyaKopyala: copies `source` to `target` without ever leaving a cut copy:
// the copy is made under a temporary name beside the target and renamed
// over it once complete. An SQLite database is copied as one consistent
// snapshot even while it is open and written; any other file byte for byte.
// A failure is shown in a message box; the result says whether it worked.
bool DosyaKopyala(const QString& source, const QString& target);

// What the daily backup did.
enum class BackupResult {
    Nothing, // switched off, a server register, no file, made today already, declined
    Copied,  // today's copy is made
    Failed,  // the clerk agreed and the copy failed; its message was shown
};

// OtomatikYedekle: once a day, asks and copies the register file into
// today's weekday folder below the backup folder; the status line tells
// what happens. The register's connection is closed before copying
// (`reg` may be null). `waitCursor(true/false)` brackets the copy.
BackupResult OtomatikYedekle(Register* reg, const QDate& today = QDate::currentDate(),
                             const std::function<void(bool)>& waitCursor = {});

// What the main window runs when it is shown: the backup when
// "Acılısta Otomatik Yedekleme Atif" is "1"; any error that escapes it is
// swallowed (and logged).
BackupResult backupOnShow(Register* reg, const std::function<void(bool)>& waitCursor = {});

} // namespace vesikon
