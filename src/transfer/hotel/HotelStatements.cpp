// SPDX-License-Identifier: Apache-2.0
#include "HotelStatements.h"

#include "GuestList.h"
#include "register/Database.h"
#include "register/KimlikTable.h"
#include "register/TurkishText.h"

#include <QStringList>

namespace vesikon {
namespace {

// The hotel's statements are written once, in the hotel system's dialect;
// the dialect layer brings them to the engine at hand.
QString adapted(const QString& text, DatabaseKind kind)
{
    return adaptStatement(text, kind);
}

// "column LIKE ?" with the clerk's text as a prefix, taken literally: a
// typed "%", "_" or "[" is that character, as in the register's search. SQL
// Server compares by its collation (the hotel's, case-insensitive); SQLite's
// LIKE is the program's own Turkish one; PostgreSQL compares the folded
// column with the folded text.
void addPrefixCondition(QString& where, QVariantList& values, QStringView column,
                        const QString& text, DatabaseKind kind)
{
    if (text.isEmpty())
        return;
    const QString escape = QStringLiteral(" ESCAPE '%1'").arg(QChar(kLikeEscape));
    if (kind == DatabaseKind::PostgreSQL) {
        where += QStringLiteral(" AND ") + postgresFold(column) + QStringLiteral(" LIKE ?") + escape;
        values << prefixPattern(foldForSearch(text));
    } else {
        where += QStringLiteral(" AND ") + column.toString() + QStringLiteral(" LIKE ?") + escape;
        values << prefixPattern(text);
    }
}

// A date-time column as it is read. PostgreSQL hands its zone-less
// timestamps over as text, to the millisecond, as the register reads them:
// the driver would take them for UTC, and turns every value on its own.
QString dateTimeColumn(QStringView column, DatabaseKind kind)
{
    if (kind != DatabaseKind::PostgreSQL)
        return column.toString();
    return QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS.MS')").arg(column);
}

} // namespace

qint64 keyNumber(QStringView text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

namespace hotelsql {

HotelStatement guestList(const GuestFilter& filter, DatabaseKind kind)
{
    HotelStatement st;
    // The day as a range, so that an arrival stored with a time of day is
    // still that day's arrival.
    QString where = QStringLiteral("RES.CITARIHI >= ? AND RES.CITARIHI < ?");
    st.values << QDateTime(filter.day, QTime(0, 0)) << QDateTime(filter.day.addDays(1), QTime(0, 0));
    addPrefixCondition(where, st.values, u"ODANO", filter.room, kind);
    addPrefixCondition(where, st.values, u"AD", filter.name, kind);
    addPrefixCondition(where, st.values, u"SOYAD", filter.surname, kind);
    if (!filter.status.isEmpty()) {
        where += QStringLiteral(" AND DURUM = ?");
        st.values << filter.status;
    }
    // SQL Server and SQLite sort empty values first; PostgreSQL is told to.
    const QString order = kind == DatabaseKind::PostgreSQL
                              ? QStringLiteral("ODANO NULLS FIRST, AD NULLS FIRST, SOYAD NULLS FIRST")
                              : QStringLiteral("ODANO, AD, SOYAD");
    st.text = adapted(QStringLiteral("SELECT RES.ODANO, AD, SOYAD, REZKISI.SIRA, RES.KNO, RES.DURUM, ") +
                          dateTimeColumn(u"RES.CITARIHI", kind) + QStringLiteral(", ") +
                          dateTimeColumn(u"RES.COUTTARIHI", kind) +
                          QStringLiteral(", REZKISI.REZKISIID, REZKISI.MID FROM REZKISI INNER JOIN "
                                         "RES ON RES.KNO = REZKISI.KNO WHERE ") +
                          where + QStringLiteral(" ORDER BY ") + order,
                      kind);
    return st;
}

HotelStatement profileByNumber(qint64 mid, DatabaseKind kind)
{
    return {adapted(QStringLiteral("SELECT * FROM MISAFIR WHERE MID = ?"), kind), {mid}};
}

HotelStatement takeProfileNumber(DatabaseKind kind)
{
    if (kind == DatabaseKind::SqlServer) {
        // OUTPUT into a table variable: a bare OUTPUT clause is refused on a
        // table with triggers, and the hotel system may keep some on its
        // counters. NOCOUNT keeps the update's count from standing before
        // the row, and is switched back so that later counts are reported.
        return {QStringLiteral(
                    "SET NOCOUNT ON; DECLARE @taken TABLE (SIRANO BIGINT); "
                    "UPDATE SAYACLAR SET SIRANO = ISNULL(SIRANO,0) + 1 "
                    "OUTPUT ISNULL(deleted.SIRANO,0) INTO @taken WHERE [TABLENAME] = 'MISAFIR'; "
                    "SET NOCOUNT OFF; SELECT SIRANO FROM @taken"),
                {}};
    }
    return {adapted(QStringLiteral("UPDATE SAYACLAR SET SIRANO = ISNULL(SIRANO,0) + 1 WHERE "
                                   "[TABLENAME] = 'MISAFIR' RETURNING SIRANO - 1"),
                    kind),
            {}};
}

HotelStatement widenProfileColumn(QStringView column, DatabaseKind kind)
{
    return {adapted(QStringLiteral("ALTER TABLE MISAFIR ALTER COLUMN ") + column.toString() +
                        QStringLiteral(" NVARCHAR(250)"),
                    kind),
            {}};
}

HotelStatement insertProfile(qint64 mid, const std::vector<ProfileValue>& values,
                             DatabaseKind kind)
{
    QStringList columns{QStringLiteral("MID")};
    QStringList marks{QStringLiteral("?")};
    HotelStatement st;
    st.values << mid;
    for (const ProfileValue& v : values) {
        columns << v.column.toString();
        marks << QStringLiteral("?");
        st.values << v.value;
    }
    st.text = adapted(QStringLiteral("INSERT INTO MISAFIR (%1) VALUES (%2)")
                          .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                      kind);
    return st;
}

HotelStatement updateProfile(qint64 mid, const std::vector<ProfileValue>& values,
                             DatabaseKind kind)
{
    QStringList sets;
    HotelStatement st;
    for (const ProfileValue& v : values) {
        sets << v.column.toString() + QStringLiteral(" = ?");
        st.values << v.value;
    }
    st.values << mid;
    st.text = adapted(QStringLiteral("UPDATE MISAFIR SET %1 WHERE MID = ?")
                          .arg(sets.join(QStringLiteral(", "))),
                      kind);
    return st;
}

HotelStatement linkGuest(qint64 rezkisiid, qint64 mid, const QString& ad, const QString& soyad,
                         DatabaseKind kind)
{
    return {adapted(QStringLiteral("UPDATE REZKISI SET MID = ?, AD = ?, SOYAD = ? WHERE REZKISIID = ?"),
                    kind),
            {mid, ad, soyad, rezkisiid}};
}

HotelStatement reservationGuests(qint64 kno, DatabaseKind kind)
{
    // The order the hotel's server gives by its key, asked for, so that
    // every engine lists the guests alike whatever it has updated.
    return {adapted(QStringLiteral("SELECT * FROM REZKISI WHERE KNO = ? ORDER BY REZKISIID"), kind),
            {kno}};
}

HotelStatement rewriteReservationName(qint64 kno, const QString& names, DatabaseKind kind)
{
    return {adapted(QStringLiteral("UPDATE RES SET MADI1 = ? WHERE KNO = ?"), kind), {names, kno}};
}

HotelStatement workingDate(DatabaseKind kind)
{
    return {adapted(QStringLiteral("SELECT ") + dateTimeColumn(u"TARIH", kind) +
                        QStringLiteral(" FROM PTARIH"),
                    kind),
            {}};
}

HotelStatement checkIn(qint64 kno, DatabaseKind kind)
{
    return {adapted(QStringLiteral("UPDATE RES SET DURUM='I' WHERE DURUM='R' AND "
                                   "ISNULL(ODANO,'')<>'' AND KNO = ?"),
                    kind),
            {kno}};
}

} // namespace hotelsql

QVariantList bindableValues(const Database& db, const QVariantList& values)
{
    QVariantList out;
    out.reserve(values.size());
    for (const QVariant& v : values) {
        if (v.metaType() == QMetaType::fromType<QDateTime>())
            out << db.toDbDateTime(v.toDateTime());
        else
            out << v;
    }
    return out;
}

} // namespace vesikon
