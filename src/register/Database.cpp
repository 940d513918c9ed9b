// SPDX-License-Identifier: Apache-2.0
#include "Database.h"

#include "SqlServerConnection.h"

#include "SqliteFunctions.h"
#include "app/Errors.h"
#include "app/PrivateFiles.h"
#include "app/ProgramFolder.h"

#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <chrono>
#include <cstring>
#include <thread>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcDatabase, "vesikon.database")

QAtomicInt connectionCounter;

bool startsWith(const QString& text, QStringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// The server of a connection string: its Data Source as "host,port" (the
// SQL Server form) or "host:port"; a "Port" key names the port instead.
void serverOf(const ConnectionString& cs, QString* host, QString* port)
{
    const SqlServerAddress address = sqlServerAddressOf(cs);
    *host = address.instance.isEmpty() ? address.host : address.host + u'\\' + address.instance;
    *port = address.port ? QString::number(*address.port) : QString();
}

// "yyyy-MM-dd", optionally followed by " HH:mm", ":ss" and ".zzz" (or "T"
// in place of the blank), read by hand: rows are read by the thousand and
// QDateTime's format parser is slow.
QDateTime parseDbDateTime(const QString& text)
{
    const QStringView t = QStringView(text).trimmed();
    auto number = [&](qsizetype at, qsizetype digits, bool* ok) {
        int n = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            if (i >= t.size() || !t[i].isDigit()) {
                *ok = false;
                return 0;
            }
            n = n * 10 + t[i].digitValue();
        }
        return n;
    };
    bool ok = t.size() >= 10 && t[4] == u'-' && t[7] == u'-';
    const int year = number(0, 4, &ok);
    const int month = number(5, 2, &ok);
    const int day = number(8, 2, &ok);
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ms = 0;
    if (ok && t.size() > 10) {
        ok = (t[10] == u' ' || t[10] == u'T') && t.size() >= 16 && t[13] == u':';
        hour = number(11, 2, &ok);
        minute = number(14, 2, &ok);
        if (ok && t.size() > 16) {
            ok = t.size() >= 19 && t[16] == u':';
            second = number(17, 2, &ok);
            if (ok && t.size() > 19) {
                ok = t[19] == u'.' && t.size() > 20;
                qsizetype digits = 0;
                for (qsizetype i = 20; ok && i < t.size() && digits < 3; ++i, ++digits)
                    ms = ms * 10 + t[i].digitValue();
                for (; digits < 3; ++digits)
                    ms *= 10;
            }
        }
    }
    if (ok) {
        const QDate date(year, month, day);
        const QTime time(hour, minute, second, ms);
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    return QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
}

} // namespace

DatabaseKind databaseKindOf(const ConnectionString& cs)
{
    const QString provider = cs.provider().trimmed();
    if (startsWith(provider, u"Microsoft.Jet.OLEDB") ||
        startsWith(provider, u"Microsoft.ACE.OLEDB"))
        return DatabaseKind::SQLite;
    if (startsWith(provider, u"SQLOLEDB") || startsWith(provider, u"SQLNCLI") ||
        startsWith(provider, u"MSOLEDBSQL"))
        return DatabaseKind::SqlServer;
    if (startsWith(provider, u"PostgreSQL") || startsWith(provider, u"PGNP") ||
        startsWith(provider, u"PgOleDb"))
        return DatabaseKind::PostgreSQL;
    throw EException(QStringLiteral("Bağlantı cümlesindeki veritabanı sağlayıcısı tanınmıyor "
                                    "(Provider=%1). Geçerli sağlayıcılar: Microsoft.Jet.OLEDB.4.0 "
                                    "(dosya), SQLOLEDB (SQL Server), PostgreSQL.")
                         .arg(cs.hidePassword(provider)));
}

QString sqliteFilePath(const QString& dataSource)
{
    QString path = dataSource.trimmed();
    path.replace(u'\\', u'/');
    if (path.isEmpty())
        return path;
    if (QDir::isRelativePath(path))
        path = programFolder() + path;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::unique_ptr<Database> Database::open(const QString& connectionString)
{
    return open(connectionString, Options{});
}

std::unique_ptr<Database> Database::open(const QString& connectionString, const Options& options)
{
    std::unique_ptr<Database> db(new Database);
    db->cs_ = ConnectionString::parse(connectionString);
    db->kind_ = databaseKindOf(db->cs_);
    db->connectionName_ =
        QStringLiteral("vesikon-db-%1").arg(connectionCounter.fetchAndAddRelaxed(1) + 1);
    qCInfo(lcDatabase).noquote() << "connecting" << db->connectionName_ << db->cs_.redacted();
    switch (db->kind_) {
    case DatabaseKind::SQLite:
        db->openSqlite(options);
        break;
    case DatabaseKind::SqlServer:
        db->openSqlServer(options);
        break;
    case DatabaseKind::PostgreSQL:
        db->openPostgres(options);
        break;
    }
    return db;
}

Database::~Database()
{
    if (connectionName_.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(connectionName_, false);
}

bool Database::isOpen() const
{
    return handle().isOpen();
}

void Database::openSqlite(const Options& options)
{
    filePath_ = sqliteFilePath(cs_.dataSource());
    if (filePath_.isEmpty())
        throw EException(
            QStringLiteral("Bağlantı cümlesinde veritabanı dosyası (Data Source) yok: %1")
                .arg(cs_.redacted()));
    const QFileInfo info(filePath_);
    if (info.exists()) {
        if (info.isDir())
            throw EException(
                QStringLiteral("Veritabanı dosyası yerine bir klasör bulundu: %1").arg(filePath_));
        QString error;
        if (!looksLikeSqliteFile(filePath_, &error)) {
            if (!error.isEmpty())
                throw EException(
                    QStringLiteral("Veritabanı dosyası okunamıyor: %1 (%2)").arg(filePath_, error));
            throw EException(
                QStringLiteral("\"%1\" bir SQLite veritabanı değil (eski bir Access dosyası ya da "
                               "bozuk bir dosya olabilir). Dosyaya dokunulmadı. Bağlantı cümlesini "
                               "düzeltiniz ya da kayıtları bir SQLite veritabanına aktarınız.")
                    .arg(filePath_));
        }
        createdNew_ = info.size() == 0;
    } else {
        if (!options.createMissingFile)
            throw EException(
                QStringLiteral("Veritabanı dosyası bulunamadı: %1\nYeni bir boş veritabanı "
                               "oluşturulmadı. Program klasörü taşındıysa ya da disk bağlı "
                               "değilse %2 düzeltiniz.")
                    .arg(filePath_, options.settingName));
        if (!makePrivatePath(info.absolutePath()))
            throw EException(
                QStringLiteral("Veritabanı klasörü oluşturulamadı: %1").arg(info.absolutePath()));
        // Made private here: SQLite gives its -wal and -shm files the rights
        // of the database file.
        int error = 0;
        if (!ensurePrivateFile(filePath_, &error))
            throw EException(QStringLiteral("Veritabanı dosyası oluşturulamadı: %1 (%2)")
                                 .arg(filePath_, QString::fromLocal8Bit(std::strerror(error))));
        createdNew_ = true;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(filePath_);
    db.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options.statementTimeoutSeconds * 1000));
    if (!db.open())
        fail(QStringLiteral("Veritabanı dosyası açılamadı: %1").arg(filePath_), db.lastError());
    installSqliteFunctions(db);
    if (options.inspectFile)
        options.inspectFile(*this);
    // WAL lets the list read while a save writes, and with synchronous=FULL
    // every save that has returned is on the disk: a killed program or a
    // power cut loses nothing that the clerk saw saved.
    const QString mode = switchToWal(options.statementTimeoutSeconds * 1000);
    if (mode.compare(u"wal", Qt::CaseInsensitive) != 0)
        qCWarning(lcDatabase).noquote() << "journal mode stays" << mode << "for" << filePath_;
    executeNative(QStringLiteral("PRAGMA synchronous=FULL"));
    // Reads straight from the file's pages in memory and a larger page cache:
    // a search over a large register visits many rows.
    executeNative(QStringLiteral("PRAGMA mmap_size=268435456"));
    executeNative(QStringLiteral("PRAGMA cache_size=-32768"));
}

// The register's journal mode set to WAL; the mode SQLite reports. Another
// program opening the same register at the same moment (a second desk
// starting) may be switching it too: SQLite then answers "locked" at once
// rather than wait, as waiting could deadlock, so the switch is tried again
// until `timeoutMs` has passed.
QString Database::switchToWal(int timeoutMs)
{
    const QString statement = QStringLiteral("PRAGMA journal_mode=WAL");
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QSqlQuery q(handle());
        q.setForwardOnly(true);
        if (q.exec(statement) && q.next())
            return q.value(0).toString();
        const QSqlError error = q.lastError();
        if (!error.isValid())
            return QString();
        const bool locked = error.nativeErrorCode() == u"5" || error.nativeErrorCode() == u"6";
        if (!locked || waited.elapsed() >= timeoutMs) {
            qCWarning(lcDatabase).noquote() << "failed:" << statement;
            fail(QStringLiteral("Veritabanı komutu çalıştırılamadı"), error);
        }
        q.finish();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Database::openSqlServer(const Options& options)
{
    // A named instance's port comes from the SQL Server Browser, within the
    // time the login may take.
    const QString odbc = freeTdsConnectionText(cs_, [&](const QString& host, const QString& instance) {
        return lookUpInstancePort(host, instance, qBound(1, options.loginTimeoutSeconds, 10) * 1000,
                                  options.sqlServerBrowserPort);
    });

    int loginTimeout = options.loginTimeoutSeconds;
    if (cs_.contains(u"Connect Timeout"))
        loginTimeout = qBound(1, cs_.value(u"Connect Timeout").toInt(), 120);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName_);
    db.setDatabaseName(odbc);
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
                             .arg(loginTimeout)
                             .arg(options.statementTimeoutSeconds));
    if (!db.open())
        fail(QStringLiteral("SQL Server veritabanına bağlanılamadı (%1)").arg(cs_.redacted()),
             db.lastError());
}

void Database::openPostgres(const Options& options)
{
    QString host;
    QString port;
    serverOf(cs_, &host, &port);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
    db.setHostName(host);
    if (!port.isEmpty())
        db.setPort(port.toInt());
    db.setDatabaseName(cs_.initialCatalog());
    db.setUserName(cs_.userId());
    db.setPassword(cs_.password());
    int loginTimeout = options.loginTimeoutSeconds;
    if (cs_.contains(u"Connect Timeout"))
        loginTimeout = qBound(1, cs_.value(u"Connect Timeout").toInt(), 120);
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(loginTimeout));
    if (!db.open())
        fail(QStringLiteral("PostgreSQL veritabanına bağlanılamadı (%1)").arg(cs_.redacted()),
             db.lastError());
    // Bounded waits; plans made for the actual search text, so that the
    // trigram indexes serve every search.
    executeNative(
        QStringLiteral("SET statement_timeout = %1").arg(options.statementTimeoutSeconds * 1000));
    executeNative(
        QStringLiteral("SET lock_timeout = %1").arg(options.statementTimeoutSeconds * 1000));
    executeNative(QStringLiteral("SET client_min_messages = warning"));
    executeNative(QStringLiteral("SET plan_cache_mode = force_custom_plan"));
}

QSqlQuery Database::run(const QString& statement, const QVariantList& values, bool forwardOnly)
{
    QSqlQuery q(handle());
    q.setForwardOnly(forwardOnly);
    bool ok = false;
    if (values.isEmpty()) {
        // Statements without values run as they are: PostgreSQL cannot
        // prepare commands such as ALTER TABLE.
        ok = q.exec(statement);
    } else {
        if (!q.prepare(statement))
            fail(QStringLiteral("Veritabanı komutu hazırlanamadı"), q.lastError());
        for (const QVariant& v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        qCWarning(lcDatabase).noquote() << "failed:" << statement;
        fail(QStringLiteral("Veritabanı komutu çalıştırılamadı"), q.lastError());
    }
    return q;
}

int Database::execute(const QString& statement, const QVariantList& values)
{
    return executeNative(adapt(statement), values);
}

int Database::executeNative(const QString& statement, const QVariantList& values)
{
    QSqlQuery q = run(statement, values, true);
    return q.numRowsAffected();
}

QSqlQuery Database::select(const QString& statement, const QVariantList& values)
{
    return run(adapt(statement), values, true);
}

QSqlQuery Database::selectNative(const QString& statement, const QVariantList& values)
{
    return run(statement, values, true);
}

QStringList Database::columnNames(const QString& table)
{
    QSqlQuery q = select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=0"));
    const QSqlRecord record = q.record();
    QStringList names;
    names.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

bool Database::hasTable(const QString& table)
{
    const QStringList tables = handle().tables(QSql::Tables);
    for (const QString& t : tables) {
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QVariant Database::toDbDateTime(const QDateTime& value) const
{
    if (kind_ == DatabaseKind::SqlServer)
        return value.isValid() ? QVariant(value) : QVariant(QMetaType::fromType<QDateTime>());
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime Database::fromDbDateTime(const QVariant& value) const
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        // Stored without a zone: take the wall-clock time as it stands.
        const QDateTime dt = value.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    default:
        return parseDbDateTime(value.toString());
    }
}

namespace {

bool mentions(const QString& text, std::initializer_list<QStringView> phrases)
{
    for (QStringView phrase : phrases) {
        if (text.contains(phrase, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString Database::adviceFor(const QString& detail) const
{
    const QString file = filePath_.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(filePath_);
    if (mentions(detail, {u"database disk image is malformed", u"file is not a database",
                          u"database corrupt"}))
        return QStringLiteral("Veritabanı dosyası bozuk%1. Dosyaya yazılmadı. Dosyayı son "
                              "yedekten (\"Otomatik Yedekleme Dizini\") geri yükleyiniz ya da "
                              "sistem yöneticinize başvurunuz.")
            .arg(file);
    if (mentions(detail, {u"readonly database", u"read-only database", u"read only database"}))
        return QStringLiteral("Veritabanı dosyası salt okunur%1; kayıt yapılamadı. Dosyanın ve "
                              "bulunduğu klasörün yazma iznini açınız.")
            .arg(file);
    if (mentions(detail, {u"database or disk is full", u"disk full", u"no space left"}))
        return QStringLiteral("Diskte yer kalmadı%1; kayıt yapılamadı. Diskte yer açıp tekrar "
                              "deneyiniz.")
            .arg(file);
    if (mentions(detail, {u"database is locked", u"database table is locked"}))
        return QStringLiteral("Veritabanı başka bir masa tarafından kullanılıyor. Birkaç saniye "
                              "sonra tekrar deneyiniz.");
    if (mentions(detail, {u"password authentication failed", u"authentication failed",
                          u"login failed", u"no password supplied"}) ||
        (mentions(detail, {u"role \""}) && mentions(detail, {u"does not exist"})))
        return QStringLiteral("Sunucu kullanıcı adını ya da parolayı kabul etmedi. Bağlantı "
                              "cümlesindeki \"User ID\" ve \"Password\" değerlerini kontrol "
                              "ediniz.");
    if ((mentions(detail, {u"database \""}) && mentions(detail, {u"does not exist"})) ||
        mentions(detail, {u"cannot open database"}))
        return QStringLiteral("Bağlantı cümlesindeki veritabanı (\"Initial Catalog\") sunucuda "
                              "bulunamadı; adını kontrol ediniz.");
    if (mentions(detail, {u"statement timeout", u"lock timeout", u"canceling statement"}))
        return QStringLiteral("Veritabanı zamanında cevap vermedi. Biraz sonra tekrar deneyiniz.");
    if (mentions(detail, {u"connection refused", u"could not connect", u"could not translate host",
                          u"no such host", u"name or service not known", u"timeout expired",
                          u"unable to connect", u"adaptive server is unavailable",
                          u"server closed the connection", u"no route to host",
                          u"network is unreachable", u"connection timed out"}))
        return QStringLiteral("Veritabanı sunucusuna ulaşılamadı. Sunucunun çalıştığını, ağ "
                              "bağlantısını ve bağlantı cümlesindeki \"Data Source\" ve \"Port\" "
                              "değerlerini kontrol ediniz.");
    return {};
}

void Database::fail(const QString& what, const QSqlError& error) const
{
    QString detail = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (detail.isEmpty())
        detail = driver;
    else if (!driver.isEmpty() && !detail.contains(driver))
        detail = driver + QStringLiteral(": ") + detail;
    detail = cs_.hidePassword(detail);
    // The driver's own words go to the log; the clerk reads what happened
    // and what to do, in Turkish. A database's own refusal that has no
    // such reading (a table's rule, a trigger) is passed on as it is.
    qCWarning(lcDatabase).noquote() << what << "|" << detail;
    const QString advice = adviceFor(detail);
    if (!advice.isEmpty())
        throw EException(what + QStringLiteral(".\n") + advice);
    throw EException(detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
}

} // namespace vesikon
