// SPDX-License-Identifier: Apache-2.0
#pragma once

// A register for one test: a fresh program folder whose settings point the
// register either at an SQLite file (the built-in Jet-style string) or at a
// fresh database on the PostgreSQL server that the test command started.

#include "app/Settings.h"
#include "options/RegisterSettings.h"
#include "register/Register.h"
#include "register/RegisterSetup.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace vesikon::test {

enum class Backend { SQLite, PostgreSQL };

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// The test server, or an empty host when the variables are absent.
struct TestServer {
    QString host = qEnvironmentVariable("VESIKON_TEST_PG_HOST");
    QString port = qEnvironmentVariable("VESIKON_TEST_PG_PORT");
    QString user = qEnvironmentVariable("VESIKON_TEST_PG_USER");
    QString password = qEnvironmentVariable("VESIKON_TEST_PG_PASSWORD");
    bool present() const { return !host.isEmpty() && !port.isEmpty(); }
    QString connectionString(const QString& database) const
    {
        return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User "
                              "ID=%4;Password=%5")
            .arg(host, port, database, user, password);
    }
};

// Creates and drops one database on the test server.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const TestServer& server) : server_(server)
    {
        static int counter = 0;
        name_ = QStringLiteral("vt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        admin(QStringLiteral("CREATE DATABASE %1").arg(name_));
    }
    ~ScratchDatabase()
    {
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    }
    const QString& name() const { return name_; }

private:
    void admin(const QString& statement)
    {
        const QString connection = QStringLiteral("admin-") + name_;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
            db.setHostName(server_.host);
            db.setPort(server_.port.toInt());
            db.setUserName(server_.user);
            db.setPassword(server_.password);
            db.setDatabaseName(QStringLiteral("postgres"));
            if (!db.open()) {
                ADD_FAILURE() << "test server: " << db.lastError().text().toStdString();
            } else {
                QSqlQuery q(db);
                if (!q.exec(statement))
                    ADD_FAILURE() << statement.toStdString() << ": "
                                  << q.lastError().text().toStdString();
            }
        }
        QSqlDatabase::removeDatabase(connection);
    }

    TestServer server_;
    QString name_;
};

// A fixed moment for new entries: Monday 13 May 2024, 14:37:52.
inline QDateTime testNow()
{
    return QDateTime(QDate(2024, 5, 13), QTime(14, 37, 52));
}

class RegisterTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::PostgreSQL) {
            if (!server.present())
                GTEST_SKIP()
                    << "VESIKON_TEST_PG_HOST/PORT are not set: no PostgreSQL server to test "
                       "against (scripts/test starts one)";
            scratch = std::make_unique<ScratchDatabase>(server);
            connectionString = server.connectionString(scratch->name());
        } else {
            connectionString = composeDefaultKimlikConnectionString();
        }
        AyarYaz(keys::ConnectionString, connectionString);
        makeRegister();
    }

    void TearDown() override
    {
        reg.reset();
        scratch.reset();
    }

    void makeRegister()
    {
        reg = std::make_unique<Register>();
        reg->setOptions(registerOptionsFromSettings());
        reg->setClock([this] { return now; });
        SearchCriteria c = reg->criteria();
        c.first = c.last = now.date();
        reg->setCriteria(c);
    }

    bool onPostgres() const { return GetParam() == Backend::PostgreSQL; }

    // Adds an entry straight into the table (today's unless TARIH is given);
    // returns its number.
    qint64 addEntry(std::map<QString, QVariant> values)
    {
        Database& db = reg->database();
        if (!values.count(QStringLiteral("TARIH")))
            values[QStringLiteral("TARIH")] = QDateTime(now.date(), QTime(0, 0));
        if (!values.count(QStringLiteral("SILINDI")))
            values[QStringLiteral("SILINDI")] = 0;
        if (!values.count(QStringLiteral("AKTARILDI")))
            values[QStringLiteral("AKTARILDI")] = 0;
        QStringList names;
        QStringList marks;
        QVariantList bound;
        for (const auto& [name, value] : values) {
            names << name;
            marks << QStringLiteral("?");
            bound << (value.metaType().id() == QMetaType::QDateTime
                          ? db.toDbDateTime(value.toDateTime())
                          : value);
        }
        QSqlQuery q =
            db.selectNative(QStringLiteral("INSERT INTO KIMLIK (%1) VALUES (%2) RETURNING KIMLIKID")
                                .arg(names.join(u','), marks.join(u',')),
                            bound);
        EXPECT_TRUE(q.next());
        return q.value(0).toLongLong();
    }

    // One stored column of an entry, as the register reads it.
    QVariant stored(qint64 id, const QString& column)
    {
        Database& db = reg->database();
        QSqlQuery q = db.selectNative(QStringLiteral("SELECT ") + kimlikSelectList(db.kind()) +
                                          QStringLiteral(" FROM KIMLIK WHERE KIMLIKID = ?"),
                                      {id});
        if (!q.next())
            return QStringLiteral("<no entry>");
        const QVariant v = q.value(kimlikColumnIndex(column));
        if (kimlikColumns()[size_t(kimlikColumnIndex(column))].kind == ColumnKind::DateTime) {
            const QDateTime dt = db.fromDbDateTime(v);
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
        return v;
    }

    qint64 entryCount()
    {
        QSqlQuery q = reg->database().selectNative(QStringLiteral("SELECT count(*) FROM KIMLIK"));
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    // The numbers of the entries the list holds, in its order, older ones
    // found as a clerk scrolling up to its first row finds them.
    std::vector<qint64> listed()
    {
        while (reg->hasOlderRows())
            if (reg->fetchOlderRows() == 0)
                break;
        std::vector<qint64> ids;
        for (int r = 0; r < reg->rowCount(); ++r)
            ids.push_back(reg->idAt(r));
        return ids;
    }

    void search(const std::function<void(SearchCriteria&)>& change)
    {
        SearchCriteria c = reg->criteria();
        change(c);
        reg->setCriteria(c);
        reg->reload();
    }

    TempProgramFolder home;
    ScriptedDialogs dialogs;
    TestServer server;
    std::unique_ptr<ScratchDatabase> scratch;
    QString connectionString;
    QDateTime now = testNow();
    std::unique_ptr<Register> reg;
};

} // namespace vesikon::test
