// SPDX-License-Identifier: Apache-2.0
#include "Backup.h"

#include "Database.h"
#include "Register.h"
#include "RegisterSetup.h"
#include "SqliteFunctions.h"
#include "app/Errors.h"
#include "app/FileDescriptor.h"
#include "app/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcBackup, "vesikon.backup")

constexpr int kSnapshotWaitMs = 10000;

void copyBytes(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EException(QStringLiteral("%1 okunamadı: %2").arg(source, in.errorString()));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EException(QStringLiteral("%1 oluşturulamadı: %2").arg(target, out.errorString()));
    QByteArray buffer;
    while (!in.atEnd()) {
        buffer = in.read(1 << 20);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError)
            throw EException(QStringLiteral("%1 okunamadı: %2").arg(source, in.errorString()));
        if (out.write(buffer) != buffer.size())
            throw EException(QStringLiteral("%1 yazılamadı: %2").arg(target, out.errorString()));
    }
    if (!out.flush())
        throw EException(QStringLiteral("%1 yazılamadı: %2").arg(target, out.errorString()));
}

// Whether the register file holds any entry (removed ones count: they are
// guests' data too). A file that cannot be read is taken as holding entries,
// so that the clerk is still offered its copy.
bool holdsEntries(Register* reg, const QString& connectionString)
{
    try {
        std::unique_ptr<Database> own;
        Database* db = nullptr;
        if (reg) {
            db = &reg->database();
        } else {
            own = Database::open(connectionString, Database::Options{.createMissingFile = false});
            db = own.get();
        }
        if (!db->hasTable(QStringLiteral("KIMLIK")))
            return false;
        QSqlQuery q = db->select(
            QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM KIMLIK) THEN 1 ELSE 0 END"));
        return !q.next() || q.value(0).toInt() != 0;
    } catch (const std::exception& e) {
        qCWarning(lcBackup) << "could not tell whether the register holds entries:" << e.what();
        return true;
    }
}

} // namespace

QString weekdayFolderName(const QDate& date)
{
    switch (date.dayOfWeek()) {
    case 7:
        return QStringLiteral("Pazar");
    case 1:
        return QStringLiteral("Pzt");
    case 2:
        return QStringLiteral("Sali");
    case 3:
        return QStringLiteral("Cars");
    case 4:
        return QStringLiteral("Pers");
    case 5:
        return QStringLiteral("Cuma");
    case 6:
        return QStringLiteral("Cmts");
    }
    return {};
}

QString backupDatabasePath(const QString& connectionString)
{
    const QString key = QStringLiteral("Data Source=");
    const qsizetype start = connectionString.indexOf(key, 0, Qt::CaseSensitive);
    if (start < 0)
        return {};
    const qsizetype from = start + key.size();
    const qsizetype end = connectionString.indexOf(u".MDB", from, Qt::CaseSensitive);
    if (end < 0)
        return {};
    return connectionString.mid(from, end + 4 - from);
}

QString defaultBackupFolder()
{
    return QDir::homePath() + QStringLiteral("/Yedek/");
}

bool DosyaKopyala(const QString& source, const QString& target, QString* error)
{
    const QString temp = target + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    try {
        QFile::remove(temp);
        // The copy holds the whole register: private like the original.
        int createError = 0;
        if (!ensurePrivateFile(temp, &createError))
            throw EException(QStringLiteral("%1 oluşturulamadı: %2")
                                 .arg(temp, QString::fromLocal8Bit(std::strerror(createError))));
        QString error;
        if (QFileInfo(source).size() > 0 && looksLikeSqliteFile(source, &error))
            snapshotSqliteFile(source, temp, kSnapshotWaitMs);
        else
            copyBytes(source, temp);
        syncPath(temp, false);
        if (std::rename(QFile::encodeName(temp).constData(),
                        QFile::encodeName(target).constData()) != 0)
            throw EException(QStringLiteral("%1 yazılamadı: %2")
                                 .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
        syncPath(QFileInfo(target).absolutePath(), true);
        return true;
    } catch (const std::exception& e) {
        QFile::remove(temp);
        const auto* ee = dynamic_cast<const EException*>(&e);
        const QString why = ee ? ee->message() : QString::fromLocal8Bit(e.what());
        qCWarning(lcBackup).noquote() << "copy failed:" << why;
        if (error)
            *error = why;
        return false;
    }
}

BackupResult OtomatikYedekle(Register* reg, const BackupOptions& options, BackupClerk& clerk,
                             const QDate& today)
{
    const QString s = reg ? reg->connectionString() : composeDefaultKimlikConnectionString();
    setKimlikOnSqlServer(isSqlServerConnectionString(s));
    if (KimlikOnSqlServer()) {
        clerk.status(QStringLiteral("SQL Serverda Otomatk Yedekleme Yapılamaz"));
        return BackupResult::Nothing;
    }
    const QString targetFolder =
        (options.folder.isEmpty() ? defaultBackupFolder() : options.folder) +
        weekdayFolderName(today) + u'/';
    const QString dbPath = backupDatabasePath(s);
    // A relative path (the built-in one is) is taken from the program folder,
    // backslashes as folder separators; the status line names the file in full.
    const QString dbFile = dbPath.isEmpty() ? QString() : sqliteFilePath(dbPath);
    QString fileName = dbPath;
    fileName.replace(u'\\', u'/');
    fileName = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    if (dbFile.isEmpty() || !QFileInfo(dbFile).isFile()) {
        clerk.status(QStringLiteral("Yedeklenecek Dosya Bulunamadı : ") +
                     (dbFile.isEmpty() ? dbPath : dbFile));
        return BackupResult::Nothing;
    }
    // A register without a single entry has nothing worth a copy: the first
    // start asks nothing.
    if (!holdsEntries(reg, s))
        return BackupResult::Nothing;
    const QString target = targetFolder + fileName;
    bool busy = false;
    BackupResult result = BackupResult::Nothing;
    try {
        bool due = true;
        if (QFileInfo::exists(target)) {
            QFile copy(target);
            due = false;
            if (copy.open(QIODevice::ReadOnly))
                due =
                    copy.fileTime(QFileDevice::FileModificationTime).toLocalTime().date() != today;
        }
        if (!due ||
            !clerk.confirm(QStringLiteral("Bu Gün Yedek Alınması Gerekiyor; Onaylıyor musunuz ?")))
            return BackupResult::Nothing;
        result = BackupResult::Failed;
        clerk.status(QStringLiteral("Yedekleniyor : ") + dbFile + QStringLiteral(" --> ") + target);
        if (!makePrivatePath(targetFolder))
            throw EException(QStringLiteral("Yedek klasörü oluşturulamadı: %1").arg(targetFolder));
        clerk.busy(true);
        busy = true;
        if (reg)
            reg->disconnect();
        // The old copy is replaced only by a complete new one.
        QString error;
        if (!DosyaKopyala(dbFile, target, &error))
            throw EException(error);
        clerk.status(QStringLiteral("Yedeklendi : ") + dbFile + QStringLiteral(" --> ") + target);
        result = BackupResult::Copied;
    } catch (const std::exception& e) {
        if (busy) {
            clerk.busy(false);
            busy = false;
        }
        const auto* ee = dynamic_cast<const EException*>(&e);
        clerk.failed(ee ? ee->message() : QString::fromLocal8Bit(e.what()));
    }
    if (busy)
        clerk.busy(false);
    return result;
}

BackupResult backupOnShow(Register* reg, const BackupOptions& options, BackupClerk& clerk)
{
    try {
        if (options.onShow)
            return OtomatikYedekle(reg, options, clerk, QDate::currentDate());
    } catch (const std::exception& e) {
        qCWarning(lcBackup) << "backup on show failed:" << e.what();
    } catch (...) {
        qCWarning(lcBackup) << "backup on show failed";
    }
    return BackupResult::Nothing;
}

} // namespace vesikon
