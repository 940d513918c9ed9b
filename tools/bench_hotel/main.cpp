// SPDX-License-Identifier: Apache-2.0
// vesikon-bench-hotel: times the hotel guest desk.
//
//   vesikon-bench-hotel [--sqlite DIR] [--reservations N] [--desks D] [--transfers T] [--runs R]
//
// On a fresh database (by default one made on the PostgreSQL server named by
// VESIKON_TEST_PG_HOST/PORT/USER/PASSWORD and dropped at the end; with
// --sqlite a new file in DIR) it creates the hotel tables, then
//   - lists the guests arriving on a day among N reservations of that day
//     (the window's opening query, a room prefix and a surname prefix), the
//     median of R runs each;
//   - starts D desk processes at once, each transferring a register entry
//     into the profiles of T guests without one, and reports the transfers
//     per second over all desks and the profile numbers taken twice.
#include "ToolCommandLine.h"
#include "app/Messages.h"
#include "register/Database.h"
#include "register/KimlikTable.h"
#include "transfer/hotel/GuestList.h"
#include "transfer/hotel/HotelConnection.h"
#include "transfer/hotel/HotelTables.h"
#include "transfer/hotel/ProfileTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vesikon;

namespace {

class YesToAll final : public UserDialogs {
public:
    void showMessage(const QString&) override {}
    Answer ask(const QString&) override { return Answer::Yes; }
    QString openImageFile(const QString&) override { return {}; }
    QString openFile(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&) override { return {}; }
};

// One desk: transfers into the guests DESK*COUNT .. of the day's list.
int runDesk(const QString& connection, const QDate& day, int desk, int count)
{
    YesToAll yes;
    setDialogs(&yes);
    int failed = 0;
    try {
        std::unique_ptr<Database> db = connectHotelDatabase(connection);
        GuestFilter filter;
        filter.day = day;
        const std::vector<GuestRow> guests = listGuests(*db, filter);
        RegisterRow entry{};
        entry[size_t(col::ADI)] = QStringLiteral("MASA");
        entry[size_t(col::SOYADI)] = QString::number(desk);
        entry[size_t(col::ONYUZ)] = QStringLiteral("/home/otel/Archive/kimlik58A24F3C.jpg");
        QTextStream out(stdout);
        for (int i = desk * count; i < (desk + 1) * count && i < int(guests.size()); ++i)
            out << transferProfile(*db, guests[size_t(i)], entry, HotelOptions{true, true, [](const QString&) { return true; }}).profileNumber
                << '\n';
    } catch (const std::exception& e) {
        std::fprintf(stderr, "desk %d: %s\n", desk, e.what());
        failed = 1;
    }
    setDialogs(nullptr);
    return failed;
}

// A database of its own on the test server, dropped when done.
class ScratchServerDatabase {
public:
    ScratchServerDatabase()
    {
        host_ = qEnvironmentVariable("VESIKON_TEST_PG_HOST");
        port_ = qEnvironmentVariable("VESIKON_TEST_PG_PORT");
        user_ = qEnvironmentVariable("VESIKON_TEST_PG_USER");
        password_ = qEnvironmentVariable("VESIKON_TEST_PG_PASSWORD");
        name_ = QStringLiteral("bench_hotel_%1").arg(QCoreApplication::applicationPid());
        ok_ = !host_.isEmpty() && admin(QStringLiteral("CREATE DATABASE ") + name_);
    }
    ~ScratchServerDatabase()
    {
        if (ok_)
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    }
    bool ok() const { return ok_; }
    QString connectionString() const
    {
        return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;"
                              "User ID=%4;Password=%5")
            .arg(host_, port_, name_, user_, password_);
    }

private:
    bool admin(const QString& statement)
    {
        bool done = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
            db.setHostName(host_);
            db.setPort(port_.toInt());
            db.setUserName(user_);
            db.setPassword(password_);
            db.setDatabaseName(QStringLiteral("postgres"));
            if (db.open()) {
                QSqlQuery q(db);
                done = q.exec(statement);
                if (!done)
                    std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            } else {
                std::fprintf(stderr, "server: %s\n", qPrintable(db.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(name_);
        return done;
    }

    QString host_, port_, user_, password_, name_;
    bool ok_ = false;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timeList(Database& db, const GuestFilter& filter, int runs, size_t* rows)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        *rows = listGuests(db, filter).size();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

qint64 scalar(Database& db, const QString& statement)
{
    QSqlQuery q = db.select(statement);
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The hotel's tables with `reservations` guests on `day`, one per race
// transfer on `raceDay`, and a tenth as many on the days around `day`.
void fillHotel(Database& db, QDate day, QDate raceDay, int reservations, int raceGuests)
{
    createHotelTables(db);
    addBulkReservations(db, day, reservations, 100000);
    addBulkReservations(db, raceDay, raceGuests, 1000000);
    for (int d = 1; d <= 3; ++d) {
        addBulkReservations(db, day.addDays(-d), reservations / 10, 200000 + d * 100000);
        addBulkReservations(db, day.addDays(d), reservations / 10, 600000 + d * 100000);
    }
    if (db.kind() == DatabaseKind::PostgreSQL)
        db.executeNative(QStringLiteral("ANALYZE"));
}

// The guest list as a desk loads it, with the day's filter and the room and
// surname typed into it.
void benchGuestList(const QString& connection, QDate day, int reservations, int runs)
{
    std::unique_ptr<Database> desk = connectHotelDatabase(connection);
    GuestFilter filter;
    filter.day = day;
    filter.status = QStringLiteral("R");
    size_t rows = 0;
    double ms = timeList(*desk, filter, runs, &rows);
    std::printf("list, %d reservations of the day, status R: %zu rows in %.1f ms\n", reservations,
                rows, ms);
    filter.room = QStringLiteral("1");
    ms = timeList(*desk, filter, runs, &rows);
    std::printf("list, room prefix \"1\": %zu rows in %.1f ms\n", rows, ms);
    filter.room.clear();
    filter.surname = QStringLiteral("soyad10010");
    ms = timeList(*desk, filter, runs, &rows);
    std::printf("list, surname prefix \"soyad10010\": %zu rows in %.1f ms\n", rows, ms);
}

// `desks` desk processes transferring `transfers` guests each at the same
// time; true when every desk finished and no profile number was taken twice.
bool raceDesks(Database& db, const QString& connection, QDate raceDay, int desks, int transfers)
{
    const qint64 counterBefore =
        scalar(db, QStringLiteral("SELECT SIRANO FROM SAYACLAR WHERE [TABLENAME] = 'MISAFIR'"));
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < desks; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--desk"), connection, raceDay.toString(Qt::ISODate),
                  QString::number(i), QString::number(transfers)});
        processes.push_back(std::move(p));
    }
    int failures = 0;
    std::vector<qint64> numbers;
    for (auto& p : processes) {
        if (!p->waitForFinished(600000) || p->exitCode() != 0)
            ++failures;
        for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                numbers.push_back(line.trimmed().toLongLong());
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    std::sort(numbers.begin(), numbers.end());
    const auto duplicates =
        numbers.size() - size_t(std::unique(numbers.begin(), numbers.end()) - numbers.begin());
    const qint64 counterAfter =
        scalar(db, QStringLiteral("SELECT SIRANO FROM SAYACLAR WHERE [TABLENAME] = 'MISAFIR'"));
    const qint64 profiles = scalar(db, QStringLiteral("SELECT COUNT(*) FROM MISAFIR"));
    const qint64 distinct = scalar(db, QStringLiteral("SELECT COUNT(DISTINCT MID) FROM MISAFIR"));
    std::printf("race: %d desks x %d transfers: %zu done in %.2f s (process start included) = "
                "%.1f transfers/s; numbers taken twice: %zu; profiles %lld, distinct %lld; "
                "counter %lld -> %lld; failed desks: %d\n",
                desks, transfers, numbers.size(), seconds, double(numbers.size()) / seconds,
                duplicates, profiles, distinct, counterBefore, counterAfter, failures);
    return failures == 0 && duplicates == 0;
}

constexpr const char* kUsage =
    "usage: vesikon-bench-hotel [--reservations N] [--desks N] [--transfers N] [--runs N]\n"
    "                           [--sqlite DIR]\n";

} // namespace

int main(int argc, char** argv)
{
    if (const auto done = vesikon::tools::answerToolCommandLine(
            argc, argv, {"vesikon-bench-hotel", kUsage, {"--reservations", "--desks", "--transfers", "--runs", "--sqlite", "--desk"}, {}}))
        return *done;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == u"--desk")
        return runDesk(args[2], QDate::fromString(args[3], Qt::ISODate), args[4].toInt(),
                       args[5].toInt());

    int reservations = 10000;
    int desks = 4;
    int transfers = 50;
    int runs = 5;
    QString sqliteDir;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--reservations")
            reservations = args[i + 1].toInt();
        else if (args[i] == u"--desks")
            desks = args[i + 1].toInt();
        else if (args[i] == u"--transfers")
            transfers = args[i + 1].toInt();
        else if (args[i] == u"--runs")
            runs = args[i + 1].toInt();
        else if (args[i] == u"--sqlite")
            sqliteDir = args[i + 1];
    }

    std::unique_ptr<ScratchServerDatabase> scratch;
    QString connection;
    if (sqliteDir.isEmpty()) {
        scratch = std::make_unique<ScratchServerDatabase>();
        if (!scratch->ok()) {
            std::fputs("no PostgreSQL server (VESIKON_TEST_PG_*); use --sqlite DIR\n", stderr);
            return 1;
        }
        connection = scratch->connectionString();
    } else {
        const QString file =
            QDir(sqliteDir).filePath(QStringLiteral("bench-hotel-%1.db").arg(app.applicationPid()));
        connection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(file);
    }

    try {
        const QDate day(2024, 5, 13);
        const QDate raceDay = day.addDays(30);
        std::unique_ptr<Database> db = Database::open(connection);
        std::printf("engine: %s\n", db->kind() == DatabaseKind::SQLite ? "SQLite" : "PostgreSQL");
        fillHotel(*db, day, raceDay, reservations, desks * transfers);
        benchGuestList(connection, day, reservations, runs);
        const bool sound = raceDesks(*db, connection, raceDay, desks, transfers);
        db.reset();
        if (!sqliteDir.isEmpty())
            QFile::remove(QDir(sqliteDir).filePath(
                QStringLiteral("bench-hotel-%1.db").arg(app.applicationPid())));
        return sound ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
