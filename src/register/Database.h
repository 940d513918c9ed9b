// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ConnectionString.h"
#include "SqlDialect.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QSqlError;

namespace vesikon {

// One connection of the data-access layer, chosen by the connection string:
//   Provider=Microsoft.Jet.OLEDB.* (or .ACE.)        -> SQLite file at Data Source
//   Provider=SQLOLEDB* / SQLNCLI* / MSOLEDBSQL*       -> SQL Server (ODBC, FreeTDS)
//   Provider=PostgreSQL;Data Source=host;Port=...     -> PostgreSQL
// Every failure is an EException with a Turkish message; the password of
// the connection string never appears in a message or in the log. Every
// wait is bounded: SQLite's busy timeout, the servers' login and statement
// timeouts.
class Database {
public:
    struct Options {
        // A missing SQLite file becomes a new, empty database (the register
        // then creates its table in it); otherwise a missing file is an error.
        bool createMissingFile = true;
        // Seconds to wait for a server to accept the login.
        int loginTimeoutSeconds = 10;
        // Seconds a statement may run on a server; SQLite waits as long for a lock.
        int statementTimeoutSeconds = 30;
        // Called on an SQLite file once it is open and before anything is
        // written into it (the journal mode): throws to refuse the file.
        std::function<void(Database&)> inspectFile;
        // Names the setting that holds the connection string, for messages
        // that tell the clerk what to correct.
        QString settingName = QStringLiteral("\"Kimlik Veritabani\" bölümündeki \"Connection "
                                             "String\" ayarını");
        // Where a SQL Server's Browser answers for its named instances.
        quint16 sqlServerBrowserPort = 1434;
    };

    static std::unique_ptr<Database> open(const QString& connectionString);
    static std::unique_ptr<Database> open(const QString& connectionString, const Options& options);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    DatabaseKind kind() const { return kind_; }
    const ConnectionString& connectionString() const { return cs_; }
    // The SQLite file (absolute path), empty for a server.
    const QString& filePath() const { return filePath_; }
    // True when this opening created the SQLite file.
    bool createdNew() const { return createdNew_; }
    bool isOpen() const;

    QSqlDatabase handle() const;
    QString adapt(QStringView statement) const { return adaptStatement(statement, kind_); }

    // Runs a statement that returns no rows, after adapting it to the
    // dialect; `values` are bound to its "?" marks in order. Returns the
    // number of rows it changed (-1 when the driver cannot tell).
    int execute(const QString& statement, const QVariantList& values = {});
    // Runs a query (adapted) and returns it, forward only, before its first row.
    QSqlQuery select(const QString& statement, const QVariantList& values = {});
    // As select(), without adapting the statement: for statements this layer
    // wrote in the engine's own dialect.
    QSqlQuery selectNative(const QString& statement, const QVariantList& values = {});
    int executeNative(const QString& statement, const QVariantList& values = {});

    // The column names of `table` as the database reports them, in table
    // order; throws when the table cannot be read.
    QStringList columnNames(const QString& table);
    bool hasTable(const QString& table);

    // How a date-time is handed to and read from this database. SQLite keeps
    // "yyyy-MM-dd HH:mm:ss" text, which sorts and compares as dates do.
    QVariant toDbDateTime(const QDateTime& value) const;
    QDateTime fromDbDateTime(const QVariant& value) const;

    // Throws the EException for a failed database call: `what` (Turkish)
    // and, for the failures a clerk can act on (a damaged or read-only file,
    // a full disk, a server that cannot be reached or refuses the login),
    // what to do; the driver's own text then goes to the log only. Other
    // refusals carry the database's text. Passwords in a connection string
    // the driver echoes are hidden.
    [[noreturn]] void fail(const QString& what, const QSqlError& error) const;

    // Hides the passwords of connection strings quoted in a text.
    QString hidePassword(const QString& text) const { return cs_.hidePassword(text); }

private:
    Database() = default;
    void openSqlite(const Options& options);
    QString switchToWal(int timeoutMs);
    void openSqlServer(const Options& options);
    void openPostgres(const Options& options);
    void openConnection(const Options& options);
    QSqlQuery run(const QString& statement, const QVariantList& values, bool forwardOnly);
    QString adviceFor(const QString& detail) const;

    DatabaseKind kind_ = DatabaseKind::SQLite;
    ConnectionString cs_;
    QString connectionName_;
    QString filePath_;
    bool createdNew_ = false;
};

// The provider of `connectionString` decides the engine; throws EException
// for a provider the program does not know.
DatabaseKind databaseKindOf(const ConnectionString& connectionString);

// The SQLite path named by a Data Source: backslashes are folder separators
// (strings written on Windows) and a relative path hangs below the program
// folder.
QString sqliteFilePath(const QString& dataSource);

} // namespace vesikon
