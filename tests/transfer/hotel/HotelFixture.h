// SPDX-License-Identifier: Apache-2.0
#pragma once

// A hotel database for one test: the hotel tables in a fresh SQLite file or
// in a fresh database on the PostgreSQL server that the test command
// started, named by the settings as the desk's hotel connection; and a
// register (SQLite) whose current entry the transfers read.

#include "app/Settings.h"
#include "recognize/Printers.h"
#include "register/Register.h"
#include "register/RegisterFixture.h"
#include "register/RegisterSetup.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "transfer/hotel/GuestDesk.h"
#include "transfer/hotel/HotelConnection.h"
#include "transfer/hotel/HotelTables.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace vesikon::test {

class HotelTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::PostgreSQL) {
            if (!server.present())
                GTEST_SKIP() << "VESIKON_TEST_PG_HOST/PORT are not set: no PostgreSQL server to "
                                "test against (scripts/test starts one)";
            scratch = std::make_unique<ScratchDatabase>(server);
            hotelConnectionString = server.connectionString(scratch->name());
        } else {
            hotelConnectionString =
                QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1")
                    .arg(home.file(QStringLiteral("otel.db")));
        }
        hotel = Database::open(hotelConnectionString);
        createHotelTables(*hotel);
        AyarYaz(keys::OtelConnectionStr, hotelConnectionString);
    }

    void TearDown() override
    {
        desk.reset();
        reg.reset();
        hotel.reset();
        scratch.reset();
    }

    bool onPostgres() const { return GetParam() == Backend::PostgreSQL; }

    GuestDesk& openDesk()
    {
        desk = std::make_unique<GuestDesk>();
        desk->connect(hotelConnectionString);
        return *desk;
    }

    GuestFilter today(const QString& status = QStringLiteral("R")) const
    {
        GuestFilter f;
        f.day = day;
        f.status = status;
        return f;
    }

    QDateTime at(int days, QTime time = QTime(0, 0)) const
    {
        return QDateTime(day.addDays(days), time);
    }

    // One value of the hotel database (first row, first column).
    QVariant scalar(const QString& statement, const QVariantList& values = {})
    {
        QSqlQuery q = hotel->select(statement, values);
        return q.next() ? q.value(0) : QVariant(QStringLiteral("<no row>"));
    }
    qint64 number(const QString& statement, const QVariantList& values = {})
    {
        return scalar(statement, values).toLongLong();
    }
    qint64 counter()
    {
        return number(QStringLiteral("SELECT SIRANO FROM SAYACLAR WHERE [TABLENAME] = 'MISAFIR'"));
    }
    qint64 profileCount() { return number(QStringLiteral("SELECT COUNT(*) FROM MISAFIR")); }
    QVariant profileValue(qint64 mid, const QString& column)
    {
        return scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM MISAFIR WHERE MID = ?"),
                      {mid});
    }
    QVariant guestValue(qint64 rezkisiid, const QString& column)
    {
        return scalar(QStringLiteral("SELECT ") + column +
                          QStringLiteral(" FROM REZKISI WHERE REZKISIID = ?"),
                      {rezkisiid});
    }
    QString reservationNames(qint64 kno)
    {
        return scalar(QStringLiteral("SELECT MADI1 FROM RES WHERE KNO = ?"), {kno}).toString();
    }

    // A register on an SQLite file with one entry, current in its list.
    Register& registerWithEntry(const std::map<QString, QVariant>& values)
    {
        AyarYaz(keys::ConnectionString, composeDefaultKimlikConnectionString());
        reg = std::make_unique<Register>();
        const QDateTime now(day, QTime(10, 0));
        reg->setClock([now] { return now; });
        SearchCriteria c = reg->criteria();
        c.first = c.last = day;
        reg->setCriteria(c);
        Database& db = reg->database();
        QStringList names{QStringLiteral("TARIH"), QStringLiteral("SILINDI"),
                          QStringLiteral("AKTARILDI")};
        QVariantList bound{db.toDbDateTime(QDateTime(day, QTime(0, 0))), 0, 0};
        for (const auto& [name, value] : values) {
            names << name;
            bound << (value.metaType() == QMetaType::fromType<QDateTime>()
                          ? db.toDbDateTime(value.toDateTime())
                          : value);
        }
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        db.executeNative(QStringLiteral("INSERT INTO KIMLIK (%1) VALUES (%2)")
                             .arg(names.join(u','), marks.join(u',')),
                         bound);
        reg->open();
        EXPECT_TRUE(reg->hasCurrent());
        return *reg;
    }

    // Options whose questions go to the test's scripted dialogs.
    static HotelOptions asking(HotelOptions options = {})
    {
        options.ask = [](const QString& question) { return SoruSor(question); };
        return options;
    }

    // A register entry as a row of values, for the transfer alone.
    static RegisterRow entry(const std::map<QString, QVariant>& values)
    {
        RegisterRow row{};
        for (const auto& [name, value] : values)
            row[size_t(kimlikColumnIndex(name))] = value;
        return row;
    }

    TempProgramFolder home;
    ScriptedDialogs dialogs;
    TestServer server;
    std::unique_ptr<ScratchDatabase> scratch;
    QString hotelConnectionString;
    std::unique_ptr<Database> hotel; // the test's own look at the hotel tables
    std::unique_ptr<GuestDesk> desk;
    std::unique_ptr<Register> reg;
    QDate day{2024, 5, 13};
};

} // namespace vesikon::test
