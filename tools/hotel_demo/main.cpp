// SPDX-License-Identifier: Apache-2.0
// vesikon-hotel-demo: makes a small hotel database to try the guest desk on.
//
//   vesikon-hotel-demo [--today YYYY-MM-DD] FILE
//   vesikon-hotel-demo [--today YYYY-MM-DD] --connection "Provider=PostgreSQL;..."
//
// Creates the hotel tables (RES, REZKISI, MISAFIR, SAYACLAR, PTARIH) in a new
// SQLite file, or in an empty PostgreSQL database named by a connection
// string, with a few reservations arriving today (the working date), and
// prints the connection string to give the program. A database that already
// holds one of the tables is left alone.
#include "ToolCommandLine.h"
#include "register/Database.h"
#include "transfer/hotel/HotelTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

using namespace vesikon;

namespace {

constexpr const char* kUsage =
    "usage: vesikon-hotel-demo [--today YYYY-MM-DD] FILE\n"
    "       vesikon-hotel-demo [--today YYYY-MM-DD] --connection \"Provider=...\"\n";

} // namespace

int main(int argc, char** argv)
{
    if (const auto done = vesikon::tools::answerToolCommandLine(
            argc, argv, {"vesikon-hotel-demo", kUsage, {"--today", "--connection"}, {}}))
        return *done;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QDate today = QDate::currentDate();
    QString connection;
    QString file;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--today" && i + 1 < args.size()) {
            today = QDate::fromString(args[++i], Qt::ISODate);
        } else if (args[i] == u"--connection" && i + 1 < args.size()) {
            connection = args[++i];
        } else if (!args[i].startsWith(u"--") && file.isEmpty()) {
            file = args[i];
        } else {
            file.clear();
            connection.clear();
            break;
        }
    }
    if (!today.isValid() || file.isEmpty() == connection.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!file.isEmpty()) {
        if (QFileInfo::exists(file)) {
            std::fprintf(stderr, "%s exists already; remove it to make the demo hotel again\n",
                         qPrintable(file));
            return 1;
        }
        connection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1")
                         .arg(QFileInfo(file).absoluteFilePath());
    }
    try {
        std::unique_ptr<Database> db = Database::open(connection);
        createHotelTables(*db);
        fillDemoHotel(*db, today);
        std::printf("Demo hotel ready: 7 reservations, working date %s.\n"
                    "Connection string (Tanımlamalar -> Otel Veritabanı Bağlantı Ayarı, or "
                    "[Kavanta Otel] ConnectionStr= in Vesikon.Ini):\n%s\n",
                    qPrintable(today.toString(QStringLiteral("dd.MM.yyyy"))),
                    qPrintable(db->connectionString().redacted()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
