// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDate>
#include <QString>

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

// The daily backup's settings, read at the edge.
struct BackupOptions {
    // "Acılısta Otomatik Yedekleme Atif": the backup runs when the main
    // window is shown.
    bool onShow = true;
    // "Otomatik Yedekleme Dizini"; empty: defaultBackupFolder().
    QString folder;
};

// How the backup talks to the clerk: the window implements it.
class BackupClerk {
public:
    virtual ~BackupClerk() = default;
    // The daily question; true only for Yes.
    virtual bool confirm(const QString& question) = 0;
    // A line for the status bar: what the backup does.
    virtual void status(const QString& text) = 0;
    // Why the backup failed.
    virtual void failed(const QString& message) = 0;
    // Brackets the copy (a wait cursor).
    virtual void busy(bool on) { (void)on; }
};

// DosyaKopyala: copies `source` to `target` without ever leaving a cut copy:
// the copy is made under a temporary name beside the target and renamed
// over it once complete. An SQLite database is copied as one consistent
// snapshot even while it is open and written; any other file byte for byte.
// False, with the reason in `error`, when the copy failed.
bool DosyaKopyala(const QString& source, const QString& target, QString* error = nullptr);

// What the daily backup did.
enum class BackupResult {
    Nothing, // switched off, a server register, no file, made today already, declined
    Copied,  // today's copy is made
    Failed,  // the clerk agreed and the copy failed; the clerk was told why
};

// OtomatikYedekle: once a day, asks and copies the register file of `reg`
// (the built-in one when `reg` is null) into today's weekday folder below
// the backup folder; the status line tells what happens. A register that
// holds no entry yet (the first start) is not offered. The register's
// connection is closed before copying.
BackupResult OtomatikYedekle(Register* reg, const BackupOptions& options, BackupClerk& clerk,
                             const QDate& today = QDate::currentDate());

// What the main window runs when it is shown: the backup when the options
// say so; any error that escapes it is swallowed (and logged).
BackupResult backupOnShow(Register* reg, const BackupOptions& options, BackupClerk& clerk);

} // namespace vesikon
