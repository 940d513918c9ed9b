// SPDX-License-Identifier: Apache-2.0
#include "Retention.h"

#include "Backup.h"
#include "Database.h"
#include "KimlikTable.h"
#include "app/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcRetention, "vesikon.retention")

constexpr QStringView kKeptColumns[] = {u"KIMLIKID", u"TARIH",     u"SAAT",   u"KAYITZAMANI",
                                        u"ODANO",    u"AKTARILDI", u"SILINDI"};

// The emptying statement for the columns this table has: every register
// column but the kept ones and the document type, and the search column.
QString anonymiseStatement(Database& db)
{
    const QStringList present = db.columnNames(QStringLiteral("KIMLIK"));
    const auto has = [&](QStringView name) {
        return present.contains(name.toString(), Qt::CaseInsensitive);
    };
    QStringList sets;
    for (const KimlikColumn& c : kimlikColumns())
        if (!isKeptWhenAnonymised(c.name) && c.name != u"BELGETIPI" && has(c.name))
            sets << c.name.toString() + QStringLiteral(" = NULL");
    if (has(kSearchColumn))
        sets << kSearchColumn.toString() + QStringLiteral(" = NULL");
    return QStringLiteral("UPDATE KIMLIK SET %1, BELGETIPI = ? WHERE KIMLIKID = ?")
        .arg(sets.join(QStringLiteral(", ")));
}

QString entryWord(qint64 id)
{
    return QStringLiteral("kayıt %1").arg(id);
}

} // namespace

bool isKeptWhenAnonymised(QStringView column)
{
    for (QStringView kept : kKeptColumns)
        if (column.compare(kept, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void RemovalLog::append(const QDateTime& when, const QString& what) const
{
    const QByteArray line = (when.toString(Qt::ISODate) + u' ' + what + u'\n').toUtf8();
    // O_APPEND: lines of two desks sharing the folder never overwrite
    // each other; the file is the user's alone.
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EException(QStringLiteral("Silme kaydı yazılamadı: %1: %2")
                             .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
    const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    const int error = errno;
    ::fsync(fd);
    ::close(fd);
    if (written != line.size())
        throw EException(QStringLiteral("Silme kaydı yazılamadı: %1: %2")
                             .arg(path_, QString::fromLocal8Bit(std::strerror(error))));
}

QDateTime retentionStart(int days, const QDateTime& now)
{
    return now.date().addDays(-qint64(days - 1)).startOfDay();
}

ErasureResult eraseEntry(Database& db, qint64 id, const RemovePicture& removePicture,
                         const RemovalLog& log, const QDateTime& now)
{
    ErasureResult result;
    QSqlQuery q = db.select(
        QStringLiteral("SELECT ONYUZ, ARKAYUZ, BELGETIPI FROM KIMLIK WHERE KIMLIKID = ?"), {id});
    if (!q.next() || q.value(2).toString() == kAnonymisedMark)
        return result;
    QStringList pictures;
    for (int i = 0; i < 2; ++i)
        if (const QString path = q.value(i).toString(); !path.isEmpty())
            pictures << path;
    q.finish();

    for (const QString& path : std::as_const(pictures)) {
        QString why;
        if (!removePicture(path, &why)) {
            qCWarning(lcRetention).noquote() << "picture of entry" << id << "kept:" << why;
            result.failures << path;
            continue;
        }
        ++result.pictures;
        log.append(now, entryWord(id) + QStringLiteral(": arşiv resmi silindi"));
    }
    if (!result.failures.isEmpty())
        return result;
    db.execute(anonymiseStatement(db), {kAnonymisedMark.toString(), id});
    log.append(now, entryWord(id) + QStringLiteral(": kişisel bilgiler silindi, kayıt "
                                                   "anonimleştirildi"));
    result.entries.push_back(id);
    return result;
}

ErasureResult eraseExpiredEntries(Database& db, int days, const RemovePicture& removePicture,
                                  const RemovalLog& log, const QDateTime& now)
{
    ErasureResult all;
    if (days <= 0)
        return all;
    std::vector<qint64> ids;
    {
        QSqlQuery q =
            db.select(QStringLiteral("SELECT KIMLIKID FROM KIMLIK WHERE TARIH < ? AND "
                                     "(BELGETIPI IS NULL OR BELGETIPI <> ?) "
                                     "ORDER BY KIMLIKID"),
                      {db.toDbDateTime(retentionStart(days, now)), kAnonymisedMark.toString()});
        while (q.next())
            ids.push_back(q.value(0).toLongLong());
    }
    for (qint64 id : ids) {
        ErasureResult one = eraseEntry(db, id, removePicture, log, now);
        all.entries.insert(all.entries.end(), one.entries.begin(), one.entries.end());
        all.pictures += one.pictures;
        all.failures += one.failures;
    }
    return all;
}

QStringList removeExpiredBackups(const QString& backupFolder, int days, const RemovalLog& log,
                                 const QDateTime& now)
{
    QStringList removed;
    if (days <= 0 || backupFolder.isEmpty())
        return removed;
    const QDateTime start = retentionStart(days, now);
    const QDate monday = now.date().addDays(1 - now.date().dayOfWeek());
    for (int day = 0; day < 7; ++day) {
        const QString folder = backupFolder + weekdayFolderName(monday.addDays(day)) + u'/';
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo& file : files) {
            if (file.lastModified() >= start)
                continue;
            if (!QFile::remove(file.absoluteFilePath())) {
                qCWarning(lcRetention).noquote() << "backup copy kept:" << file.absoluteFilePath();
                continue;
            }
            removed << file.absoluteFilePath();
            log.append(now, QStringLiteral("yedek kopya silindi: ") + file.absoluteFilePath());
        }
    }
    return removed;
}

} // namespace vesikon
