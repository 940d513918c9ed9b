// SPDX-License-Identifier: Apache-2.0
#include "HotelConnection.h"

#include "HotelStatements.h"
#include "app/Errors.h"

#include <QSqlQuery>
#include <QStringList>

namespace vesikon {
namespace {

QString notConfiguredMessage()
{
    return QStringLiteral("Otel veritabanı bağlantısı tanımlanmamış. Bağlantı cümlesini "
                          "\"Tanımlamalar\" menüsündeki \"Otel Veritabanı Bağlantı Ayarı\" ile "
                          "giriniz.");
}

std::unique_ptr<Database> open(const QString& connectionString, int loginSeconds,
                               int statementSeconds)
{
    if (connectionString.trimmed().isEmpty())
        throw EException(notConfiguredMessage());
    Database::Options options;
    // A hotel file that is not there is a wrong connection string, not a
    // new hotel.
    options.createMissingFile = false;
    options.loginTimeoutSeconds = loginSeconds;
    options.statementTimeoutSeconds = statementSeconds;
    options.settingName = kHotelSettingName.toString();
    try {
        return Database::open(connectionString, options);
    } catch (const EException& e) {
        throw EException(QStringLiteral("Otel veritabanına bağlanılamadı.\n") + e.message());
    }
}

} // namespace

std::unique_ptr<Database> connectHotelDatabase(const QString& connectionString)
{
    return open(connectionString, kHotelLoginTimeoutSeconds, kHotelStatementTimeoutSeconds);
}

ConnectionCheck checkHotelConnection(const QString& connectionString, int timeoutSeconds)
{
    ConnectionCheck check;
    try {
        std::unique_ptr<Database> db = open(connectionString, timeoutSeconds, timeoutSeconds);
        QStringList unreadable;
        for (const QString& table : {QStringLiteral("RES"), QStringLiteral("REZKISI"),
                                     QStringLiteral("MISAFIR"), QStringLiteral("SAYACLAR"),
                                     QStringLiteral("PTARIH")}) {
            try {
                db->columnNames(table);
            } catch (const EException&) {
                unreadable << table;
            }
        }
        if (!unreadable.isEmpty()) {
            check.message = QStringLiteral("Bağlantı kuruldu, ancak şu otel tabloları okunamadı: "
                                           "%1. Bağlantı cümlesindeki veritabanı adını kontrol "
                                           "ediniz.")
                                .arg(unreadable.join(QStringLiteral(", ")));
            return check;
        }
        QSqlQuery counter = db->select(
            QStringLiteral("SELECT SIRANO FROM SAYACLAR WHERE [TABLENAME] = 'MISAFIR'"));
        if (!counter.next()) {
            check.message = QStringLiteral("Bağlantı kuruldu, ancak SAYACLAR tablosunda MISAFIR "
                                           "sayacı yok; misafir kartı yaratılamaz.");
            return check;
        }
        check.ok = true;
        check.message = QStringLiteral("Bağlantı başarılı.");
    } catch (const EException& e) {
        check.message = e.message();
    } catch (const std::exception& e) {
        check.message = QString::fromUtf8(e.what());
    }
    return check;
}

} // namespace vesikon
