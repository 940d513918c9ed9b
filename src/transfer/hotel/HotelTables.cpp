// SPDX-License-Identifier: Apache-2.0
#include "HotelTables.h"

#include "app/Errors.h"
#include "register/Database.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace vesikon {
namespace {

QString textType(DatabaseKind kind, int width)
{
    return (kind == DatabaseKind::SqlServer ? QStringLiteral("NVARCHAR(%1)")
                                            : QStringLiteral("VARCHAR(%1)"))
        .arg(width);
}

QString dateTimeType(DatabaseKind kind)
{
    return kind == DatabaseKind::PostgreSQL ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
}

QString autoNumberKey(DatabaseKind kind)
{
    switch (kind) {
    case DatabaseKind::SqlServer:
        return QStringLiteral("INT IDENTITY(1,1) PRIMARY KEY");
    case DatabaseKind::PostgreSQL:
        return QStringLiteral("SERIAL PRIMARY KEY");
    case DatabaseKind::SQLite:
        break;
    }
    return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QStringList createStatements(DatabaseKind kind)
{
    const QString dt = dateTimeType(kind);
    auto text = [kind](int width) { return textType(kind, width); };
    QStringList profile{QStringLiteral("MID INTEGER PRIMARY KEY")};
    const std::pair<const char16_t*, int> profileTexts[] = {
        {u"AD", 50},        {u"SOYAD", 50},     {u"KIMLIKTURU", 30}, {u"KIMLIKNO", 50},
        {u"VATNO", 25},     {u"UYRUK", 30},     {u"TEL1", 50},       {u"EMAIL", 50},
        {u"BABAADI", 30},   {u"DOGUMYERI", 30}, {u"ANNEADI", 30},    {u"MHALI", 5},
        {u"NKOIL", 20},     {u"NKOILCE", 20},   {u"NKOMAHALLE", 30}, {u"NCILT", 10},
        {u"NAILESIRA", 10}, {u"NSIRANO", 10},   {u"ADRES1", 200},    {u"ULKE", 30},
        {u"CINSIYETI", 5},  {u"KIMLIKON", 100}, {u"KIMLIKARKA", 100}, {u"NOTLAR", 200},
    };
    for (const auto& [name, width] : profileTexts)
        profile << QString::fromUtf16(name) + u' ' + text(width);
    profile << QStringLiteral("DOGUMTARIHI ") + dt;
    return {
        QStringLiteral("CREATE TABLE RES (KNO INTEGER PRIMARY KEY, ODANO %1, DURUM %2, CITARIHI %3, "
                       "COUTTARIHI %3, MADI1 %4)")
            .arg(text(15), kind == DatabaseKind::SqlServer ? QStringLiteral("NCHAR(1)")
                                                           : QStringLiteral("CHAR(1)"),
                 dt, text(100)),
        QStringLiteral("CREATE TABLE REZKISI (REZKISIID %1, KNO INTEGER, SIRA INTEGER, AD %2, "
                       "SOYAD %2, MID INTEGER)")
            .arg(autoNumberKey(kind), text(30)),
        QStringLiteral("CREATE INDEX REZKISI_KNO ON REZKISI (KNO)"),
        QStringLiteral("CREATE INDEX RES_CITARIHI ON RES (CITARIHI)"),
        QStringLiteral("CREATE TABLE MISAFIR (%1)").arg(profile.join(QStringLiteral(", "))),
        QStringLiteral("CREATE TABLE SAYACLAR (TABLENAME %1, SIRANO INTEGER)").arg(text(30)),
        QStringLiteral("CREATE TABLE PTARIH (TARIH %1)").arg(dt),
    };
}

// One transaction for a batch of rows; rolled back unless committed.
class Batch {
public:
    explicit Batch(Database& db) : db_(db) { db_.handle().transaction(); }
    ~Batch()
    {
        if (!done_)
            db_.handle().rollback();
    }
    void commit()
    {
        QSqlDatabase h = db_.handle();
        if (!h.commit())
            db_.fail(QStringLiteral("Otel tablolarına yazılamadı"), h.lastError());
        done_ = true;
    }

private:
    Database& db_;
    bool done_ = false;
};

} // namespace

void createHotelTables(Database& db)
{
    for (const QString& table : {QStringLiteral("RES"), QStringLiteral("REZKISI"),
                                 QStringLiteral("MISAFIR"), QStringLiteral("SAYACLAR"),
                                 QStringLiteral("PTARIH")}) {
        if (db.hasTable(table))
            throw EException(QStringLiteral("Veritabanında %1 tablosu zaten var; otel tabloları "
                                            "yalnızca boş bir veritabanında oluşturulur.")
                                 .arg(table));
    }
    for (const QString& statement : createStatements(db.kind()))
        db.executeNative(statement);
    db.executeNative(QStringLiteral("INSERT INTO SAYACLAR (TABLENAME, SIRANO) VALUES (?, ?)"),
                     {QStringLiteral("MISAFIR"), 1});
}

std::vector<qint64> addReservation(Database& db, const DemoReservation& r)
{
    QStringList names;
    for (const DemoGuest& g : r.guests)
        names << g.soyad + u' ' + g.ad;
    db.executeNative(QStringLiteral("INSERT INTO RES (KNO, ODANO, DURUM, CITARIHI, COUTTARIHI, MADI1) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {r.kno, r.room.isNull() ? QVariant(QMetaType::fromType<QString>()) : r.room,
                      r.status, db.toDbDateTime(r.arrival), db.toDbDateTime(r.departure),
                      names.join(QStringLiteral(" / "))});
    const QString insertGuest =
        db.kind() == DatabaseKind::SqlServer
            ? QStringLiteral("INSERT INTO REZKISI (KNO, SIRA, AD, SOYAD, MID) OUTPUT "
                             "inserted.REZKISIID VALUES (?, ?, ?, ?, ?)")
            : QStringLiteral("INSERT INTO REZKISI (KNO, SIRA, AD, SOYAD, MID) VALUES (?, ?, ?, ?, "
                             "?) RETURNING REZKISIID");
    std::vector<qint64> ids;
    int sira = 0;
    for (const DemoGuest& g : r.guests) {
        QSqlQuery q = db.selectNative(
            insertGuest, {r.kno, ++sira, g.ad, g.soyad,
                          g.mid.isNull() ? QVariant(QMetaType::fromType<int>()) : g.mid});
        ids.push_back(q.next() ? q.value(0).toLongLong() : 0);
        q.finish();
    }
    return ids;
}

void addProfile(Database& db, qint64 mid, const QString& ad, const QString& soyad,
                const QString& note)
{
    db.executeNative(QStringLiteral("INSERT INTO MISAFIR (MID, AD, SOYAD, NOTLAR, KIMLIKTURU) VALUES "
                                    "(?, ?, ?, ?, ?)"),
                     {mid, ad, soyad, note, QStringLiteral("NUFUS CUZDANI")});
}

void setProfileCounter(Database& db, const QVariant& next)
{
    db.executeNative(QStringLiteral("UPDATE SAYACLAR SET SIRANO = ? WHERE TABLENAME = ?"),
                     {next.isNull() ? QVariant(QMetaType::fromType<int>()) : next,
                      QStringLiteral("MISAFIR")});
}

void setWorkingDate(Database& db, const QDateTime& date)
{
    db.executeNative(QStringLiteral("DELETE FROM PTARIH"));
    db.executeNative(QStringLiteral("INSERT INTO PTARIH (TARIH) VALUES (?)"),
                     {db.toDbDateTime(date)});
}

void fillDemoHotel(Database& db, const QDate& today)
{
    const QDateTime arrival(today, QTime(0, 0));
    auto days = [&](int n) { return QDateTime(today.addDays(n), QTime(0, 0)); };
    Batch batch(db);
    addProfile(db, 1, QStringLiteral("ANNA"), QStringLiteral("MÜLLER"),
               QStringLiteral("Deniz manzaralı oda ister"));
    addProfile(db, 2, QStringLiteral("MEHMET"), QStringLiteral("ÖZTÜRK"),
               QStringLiteral("Sürekli misafir"));
    const QString R = QStringLiteral("R");
    addReservation(db, {1001, QStringLiteral("101"), R, arrival, days(3),
                        {{QStringLiteral("AHMET"), QStringLiteral("YILMAZ"), {}},
                         {QStringLiteral("AYŞE"), QStringLiteral("YILMAZ"), {}}}});
    addReservation(db, {1002, QStringLiteral("102"), R, arrival, days(2),
                        {{QStringLiteral("SEAN"), QStringLiteral("O'BRIEN"), {}}}});
    addReservation(db, {1003, QStringLiteral("10"), R, arrival, days(4),
                        {{QStringLiteral("İBRAHİM"), QStringLiteral("ŞAHİN"), {}}}});
    addReservation(db, {1004, QStringLiteral("201"), QStringLiteral("I"), arrival, days(5),
                        {{QStringLiteral("ANNA"), QStringLiteral("MÜLLER"), qint64(1)}}});
    addReservation(db, {1005, {}, R, arrival, days(1),
                        {{QStringLiteral("CAN"), QStringLiteral("DEMİR"), {}}}});
    addReservation(db, {1006, QStringLiteral("1"), R, days(1), days(3),
                        {{QStringLiteral("ELİF"), QStringLiteral("KAYA"), {}}}});
    addReservation(db, {1007, QStringLiteral("103"), R, arrival, days(2),
                        {{QStringLiteral("MEHMET"), QStringLiteral("ÖZTÜRK"), qint64(2)}}});
    setProfileCounter(db, 3);
    setWorkingDate(db, arrival);
    batch.commit();
}

void addBulkReservations(Database& db, const QDate& day, int count, qint64 firstKno)
{
    const QDateTime arrival(day, QTime(0, 0));
    const QDateTime departure(day.addDays(2), QTime(0, 0));
    Batch batch(db);
    for (int i = 0; i < count; ++i) {
        const qint64 kno = firstKno + i;
        db.executeNative(
            QStringLiteral("INSERT INTO RES (KNO, ODANO, DURUM, CITARIHI, COUTTARIHI, MADI1) VALUES "
                           "(?, ?, ?, ?, ?, ?)"),
            {kno, QString::number(i + 1), QStringLiteral("R"), db.toDbDateTime(arrival),
             db.toDbDateTime(departure), QStringLiteral("MISAFIR %1").arg(kno)});
        db.executeNative(QStringLiteral("INSERT INTO REZKISI (KNO, SIRA, AD, SOYAD, MID) VALUES "
                                        "(?, ?, ?, ?, ?)"),
                         {kno, 1, QStringLiteral("AD%1").arg(kno), QStringLiteral("SOYAD%1").arg(kno),
                          QVariant(QMetaType::fromType<int>())});
    }
    batch.commit();
}

} // namespace vesikon
