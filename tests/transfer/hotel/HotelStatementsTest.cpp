// SPDX-License-Identifier: Apache-2.0
#include "recognize/Printers.h"
#include "transfer/hotel/GuestList.h"
#include "transfer/hotel/HotelStatements.h"
#include "transfer/hotel/ProfileTransfer.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

struct StatementCase {
    const char* name;
    HotelStatement statement;
    QString sqlServer;
    QVariantList values;
};

GuestFilter everyFilter()
{
    GuestFilter f;
    f.day = QDate(2024, 5, 13);
    f.room = u"1"_s;
    f.name = u"a%"_s;
    f.surname = u"O'B"_s;
    f.status = u"R"_s;
    return f;
}

} // namespace

// The hotel system runs on SQL Server, which cannot be reached here: what the
// desk sends it is held to the text, statement by statement.
TEST(HotelStatements, SqlServerTextOfEveryStatement)
{
    const DatabaseKind ms = DatabaseKind::SqlServer;
    const QDateTime day(QDate(2024, 5, 13), QTime(0, 0));
    const QDateTime next(QDate(2024, 5, 14), QTime(0, 0));
    GuestFilter onlyDay;
    onlyDay.day = QDate(2024, 5, 13);
    const std::vector<ProfileValue> two{{u"AD", u"Ali"_s}, {u"SOYAD", u"O'Neil"_s}};
    const StatementCase cases[] = {
        {"guest list, day only", hotelsql::guestList(onlyDay, ms),
         u"SELECT RES.ODANO, AD, SOYAD, REZKISI.SIRA, RES.KNO, RES.DURUM, RES.CITARIHI, "
         "RES.COUTTARIHI, REZKISI.REZKISIID, REZKISI.MID FROM REZKISI INNER JOIN RES ON RES.KNO = "
         "REZKISI.KNO WHERE RES.CITARIHI >= ? AND RES.CITARIHI < ? ORDER BY ODANO, AD, SOYAD"_s,
         {day, next}},
        {"guest list, every filter", hotelsql::guestList(everyFilter(), ms),
         u"SELECT RES.ODANO, AD, SOYAD, REZKISI.SIRA, RES.KNO, RES.DURUM, RES.CITARIHI, "
         "RES.COUTTARIHI, REZKISI.REZKISIID, REZKISI.MID FROM REZKISI INNER JOIN RES ON RES.KNO = "
         "REZKISI.KNO WHERE RES.CITARIHI >= ? AND RES.CITARIHI < ? AND ODANO LIKE ? ESCAPE '!' AND "
         "AD LIKE ? ESCAPE '!' AND SOYAD LIKE ? ESCAPE '!' AND DURUM = ? ORDER BY ODANO, AD, SOYAD"_s,
         {day, next, u"1%"_s, u"a!%%"_s, u"O'B%"_s, u"R"_s}},
        {"profile by number", hotelsql::profileByNumber(42, ms),
         u"SELECT * FROM MISAFIR WHERE MID = ?"_s, {qint64(42)}},
        {"counter", hotelsql::takeProfileNumber(ms),
         u"SET NOCOUNT ON; DECLARE @taken TABLE (SIRANO BIGINT); UPDATE SAYACLAR SET SIRANO = "
         "ISNULL(SIRANO,0) + 1 OUTPUT ISNULL(deleted.SIRANO,0) INTO @taken WHERE [TABLENAME] = "
         "'MISAFIR'; SET NOCOUNT OFF; SELECT SIRANO FROM @taken"_s,
         {}},
        {"widen front", hotelsql::widenProfileColumn(u"KIMLIKON", ms),
         u"ALTER TABLE MISAFIR ALTER COLUMN KIMLIKON NVARCHAR(250)"_s, {}},
        {"widen back", hotelsql::widenProfileColumn(u"KIMLIKARKA", ms),
         u"ALTER TABLE MISAFIR ALTER COLUMN KIMLIKARKA NVARCHAR(250)"_s, {}},
        {"new profile", hotelsql::insertProfile(7, two, ms),
         u"INSERT INTO MISAFIR (MID, AD, SOYAD) VALUES (?, ?, ?)"_s,
         {qint64(7), u"Ali"_s, u"O'Neil"_s}},
        {"profile", hotelsql::updateProfile(7, two, ms),
         u"UPDATE MISAFIR SET AD = ?, SOYAD = ? WHERE MID = ?"_s,
         {u"Ali"_s, u"O'Neil"_s, qint64(7)}},
        {"link", hotelsql::linkGuest(55, 7, u"Ali"_s, u"O'Neil"_s, ms),
         u"UPDATE REZKISI SET MID = ?, AD = ?, SOYAD = ? WHERE REZKISIID = ?"_s,
         {qint64(7), u"Ali"_s, u"O'Neil"_s, qint64(55)}},
        {"reservation guests", hotelsql::reservationGuests(1001, ms),
         u"SELECT * FROM REZKISI WHERE KNO = ? ORDER BY REZKISIID"_s, {qint64(1001)}},
        {"reservation name", hotelsql::rewriteReservationName(1001, u"O'NEIL ALI"_s, ms),
         u"UPDATE RES SET MADI1 = ? WHERE KNO = ?"_s, {u"O'NEIL ALI"_s, qint64(1001)}},
        {"working date", hotelsql::workingDate(ms), u"SELECT TARIH FROM PTARIH"_s, {}},
        {"check-in", hotelsql::checkIn(1001, ms),
         u"UPDATE RES SET DURUM='I' WHERE DURUM='R' AND ISNULL(ODANO,'')<>'' AND KNO = ?"_s,
         {qint64(1001)}},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.statement.text, c.sqlServer);
        EXPECT_EQ(c.statement.values, c.values);
    }
}

TEST(HotelStatements, OtherEnginesGetTheirDialect)
{
    EXPECT_EQ(hotelsql::takeProfileNumber(DatabaseKind::PostgreSQL).text,
              u"UPDATE SAYACLAR SET SIRANO = COALESCE(SIRANO,0) + 1 WHERE \"tablename\" = "
              "'MISAFIR' RETURNING SIRANO - 1"_s);
    EXPECT_EQ(hotelsql::widenProfileColumn(u"KIMLIKON", DatabaseKind::PostgreSQL).text,
              u"ALTER TABLE MISAFIR ALTER COLUMN KIMLIKON TYPE VARCHAR(250)"_s);
    EXPECT_EQ(hotelsql::checkIn(5, DatabaseKind::PostgreSQL).text,
              u"UPDATE RES SET DURUM='I' WHERE DURUM='R' AND COALESCE(ODANO,'')<>'' AND KNO = ?"_s);

    // PostgreSQL compares folded text: the clerk's "ibr" finds "İBRAHİM", and
    // a name typed without Turkish letters finds one written with them.
    GuestFilter f;
    f.day = QDate(2024, 5, 13);
    f.name = u"ibr"_s;
    const HotelStatement pg = hotelsql::guestList(f, DatabaseKind::PostgreSQL);
    EXPECT_TRUE(pg.text.contains(u"translate(upper(AD), 'İıÇĞÖŞÜçğöşü', 'IICGOSUCGOSU') LIKE ? ESCAPE '!'"_s)) << pg.text.toStdString();
    EXPECT_TRUE(pg.text.endsWith(u"ORDER BY ODANO NULLS FIRST, AD NULLS FIRST, SOYAD NULLS FIRST"_s));
    EXPECT_EQ(pg.values.last(), u"IBR%"_s);
    // Zone-less timestamps come over as text, to the millisecond.
    EXPECT_TRUE(pg.text.contains(u"to_char(RES.CITARIHI, 'YYYY-MM-DD HH24:MI:SS.MS')"_s));
    EXPECT_EQ(hotelsql::workingDate(DatabaseKind::PostgreSQL).text,
              u"SELECT to_char(TARIH, 'YYYY-MM-DD HH24:MI:SS.MS') FROM PTARIH"_s);
}

// The guest list hands its numbers over as text ("MID=0" + text in the
// hotel's statements): the desk binds the number instead.
TEST(HotelStatements, KeyNumbersFromListText)
{
    const std::pair<const char*, qint64> cases[] = {
        {"", 0}, {"  ", 0}, {"17", 17}, {" 17 ", 17}, {"0017", 17}, {"-3", -3},
        {"12 OR 1=1", 0}, {"1;DROP TABLE RES", 0}, {"abc", 0}, {"9999999999", 9999999999},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(keyNumber(QString::fromUtf8(text)), number) << text;
}

TEST(HotelStatements, ReservationNamesInEitherOrder)
{
    const std::vector<std::pair<QString, QString>> guests{{u"AHMET"_s, u"YILMAZ"_s},
                                                          {u"AYŞE"_s, u"O'BRIEN"_s}};
    EXPECT_EQ(reservationNames(guests, true), u"YILMAZ AHMET / O'BRIEN AYŞE"_s);
    EXPECT_EQ(reservationNames(guests, false), u"AHMET YILMAZ / AYŞE O'BRIEN"_s);
    EXPECT_EQ(reservationNames({}, true), QString());
    EXPECT_EQ(reservationNames({{QString(), QString()}}, true), u" "_s)
        << "a guest without names still stands in the field";
}

TEST(HotelStatements, ProfileValuesFromTheRegisterEntry)
{
    RegisterRow row{};
    auto set = [&](const char16_t* name, QVariant v) {
        row[size_t(kimlikColumnIndex(QStringView(name)))] = std::move(v);
    };
    set(u"ONYUZ", u"/arsiv/on.jpg"_s);
    set(u"ADI", u"SEAN"_s);
    set(u"SOYADI", u"O'BRIEN"_s);
    set(u"SERINO", u"A12"_s);
    set(u"PASS_NO", u"P998877"_s);
    set(u"PASS_UYRUK", u"IRL"_s);
    set(u"PASS_CINSIYET", u"M"_s);
    set(u"DOGUMTARIHI", QDateTime(QDate(1980, 2, 1), QTime(0, 0)));
    const std::vector<ProfileValue> values = profileValues(row);

    QStringList order;
    for (const ProfileValue& v : values)
        order << v.column.toString();
    EXPECT_EQ(order.join(u','),
              u"KIMLIKON,KIMLIKARKA,AD,SOYAD,KIMLIKTURU,KIMLIKNO,VATNO,DOGUMTARIHI,UYRUK,TEL1,"
              "EMAIL,BABAADI,DOGUMYERI,ANNEADI,MHALI,NKOIL,NKOILCE,NKOMAHALLE,NCILT,NAILESIRA,"
              "NSIRANO,ADRES1,ULKE,CINSIYETI"_s);
    auto value = [&](QStringView column) {
        for (const ProfileValue& v : values)
            if (v.column == column)
                return v.value;
        return QVariant();
    };
    EXPECT_EQ(value(u"KIMLIKNO"), u"P998877"_s) << "the passport number wins over the series";
    EXPECT_EQ(value(u"UYRUK"), u"IRL"_s);
    EXPECT_EQ(value(u"ULKE"), u"IRL"_s);
    EXPECT_EQ(value(u"CINSIYETI"), u"E"_s);
    EXPECT_EQ(value(u"SOYAD"), u"O'BRIEN"_s);
    EXPECT_EQ(value(u"DOGUMTARIHI"), QDateTime(QDate(1980, 2, 1), QTime(0, 0)));
    // Empty texts are empty text, not NULL.
    EXPECT_FALSE(value(u"VATNO").toString().isNull());
    EXPECT_TRUE(value(u"VATNO").toString().isEmpty());

    const std::pair<const char16_t*, const char16_t*> sexes[] = {
        {u"M", u"E"}, {u"F", u"K"}, {u"E", u"E"}, {u"K", u"K"}, {u"m", u"m"}, {u"", u""}};
    for (const auto& [read, written] : sexes) {
        set(u"PASS_CINSIYET", QString::fromUtf16(read));
        const auto again = profileValues(row);
        EXPECT_EQ(again.back().value, QVariant(QString::fromUtf16(written)));
    }

    set(u"PASS_NO", QVariant());
    set(u"DOGUMTARIHI", QVariant());
    const auto noPassport = profileValues(row);
    EXPECT_EQ(noPassport[5].value, u"A12"_s);
    EXPECT_TRUE(noPassport[7].value.isNull()) << "no date of birth gives NULL";
    EXPECT_EQ(noPassport[7].value.metaType(), QMetaType::fromType<QDateTime>());
}
