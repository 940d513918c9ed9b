// SPDX-License-Identifier: Apache-2.0
#include "HotelFixture.h"

#include "app/Errors.h"
#include "transfer/hotel/GuestList.h"

#include <QFile>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

class GuestListTest : public HotelTest {
protected:
    void SetUp() override
    {
        HotelTest::SetUp();
        if (IsSkipped())
            return;
        fillDemoHotel(*hotel, day);
        // Room "1" today and an arrival stored with its time of day.
        addReservation(*hotel, {2001, u"1"_s, u"R"_s, at(0, QTime(14, 30)), at(2),
                                {{u"ZEYNEP"_s, u"ARSLAN"_s, {}}}});
        openDesk();
    }

    // "room surname name" of every listed row.
    QStringList listed() const
    {
        QStringList out;
        for (const GuestRow& r : desk->rows())
            out << r.text(GuestColumn::ODANO) + u'|' + r.text(GuestColumn::SOYAD) + u'|' +
                       r.text(GuestColumn::AD);
        return out;
    }
};

} // namespace

TEST_P(GuestListTest, TodaysReservationsOrderedByRoomAndName)
{
    desk->list(today());
    EXPECT_EQ(listed(), QStringList({u"|DEMİR|CAN"_s, u"1|ARSLAN|ZEYNEP"_s, u"10|ŞAHİN|İBRAHİM"_s,
                                     u"101|YILMAZ|AHMET"_s, u"101|YILMAZ|AYŞE"_s,
                                     u"102|O'BRIEN|SEAN"_s, u"103|ÖZTÜRK|MEHMET"_s}));
    EXPECT_EQ(desk->currentRow(), 0);

    // Every field of a row, with its type.
    const GuestRow& r = desk->rows()[3];
    EXPECT_EQ(r.value(GuestColumn::KNO), qint64(1001));
    EXPECT_EQ(r.value(GuestColumn::SIRA), qint64(1));
    EXPECT_EQ(r.text(GuestColumn::DURUM), u"R"_s);
    EXPECT_EQ(r.dateTime(GuestColumn::CITARIHI), at(0));
    EXPECT_EQ(r.dateTime(GuestColumn::COUTTARIHI), at(3));
    EXPECT_TRUE(r.value(GuestColumn::MID).isNull());
    EXPECT_EQ(r.text(GuestColumn::MID), QString());
    EXPECT_GT(r.value(GuestColumn::REZKISIID).toLongLong(), 0);
    EXPECT_EQ(desk->rows()[6].value(GuestColumn::MID), qint64(2));
    EXPECT_EQ(desk->rows()[1].dateTime(GuestColumn::CITARIHI), at(0, QTime(14, 30)));
}

TEST_P(GuestListTest, Filters)
{
    struct Case {
        const char* name;
        GuestFilter filter;
        QStringList rooms;
    };
    auto f = [&](QString room, QString name, QString surname, QString status, int days = 0) {
        GuestFilter g;
        g.day = day.addDays(days);
        g.room = room;
        g.name = name;
        g.surname = surname;
        g.status = status;
        return g;
    };
    const Case cases[] = {
        {"every status", f({}, {}, {}, {}), {{}, u"1"_s, u"10"_s, u"101"_s, u"101"_s, u"102"_s,
                                               u"103"_s, u"201"_s}},
        {"checked in", f({}, {}, {}, u"I"_s), {u"201"_s}},
        {"room prefix", f(u"1"_s, {}, {}, u"R"_s), {u"1"_s, u"10"_s, u"101"_s, u"101"_s, u"102"_s,
                                                     u"103"_s}},
        {"room 10", f(u"10"_s, {}, {}, u"R"_s), {u"10"_s, u"101"_s, u"101"_s, u"102"_s, u"103"_s}},
        {"room 101", f(u"101"_s, {}, {}, u"R"_s), {u"101"_s, u"101"_s}},
        {"apostrophe", f({}, {}, u"O'B"_s, u"R"_s), {u"102"_s}},
        {"Turkish case", f({}, u"ibra"_s, {}, u"R"_s), {u"10"_s}},
        {"Turkish letters", f({}, {}, u"şah"_s, {}), {u"10"_s}},
        {"dotless i", f({}, {}, u"yıl"_s, {}), {u"101"_s, u"101"_s}},
        {"name and surname", f({}, u"ay"_s, u"YIL"_s, u"R"_s), {u"101"_s}},
        {"tomorrow", f({}, {}, {}, u"R"_s, 1), {u"1"_s}},
        {"nothing", f(u"9"_s, {}, {}, {}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desk->list(c.filter);
        QStringList rooms;
        for (const GuestRow& r : desk->rows())
            rooms << r.text(GuestColumn::ODANO);
        EXPECT_EQ(rooms, c.rooms);
        EXPECT_EQ(desk->currentRow(), c.rooms.isEmpty() ? -1 : 0);
    }
}

// What the clerk types is a prefix, literally: "%", "_" and "[" are those
// characters, as in the register's search.
TEST_P(GuestListTest, TypedWildcardsAreLiteral)
{
    addReservation(*hotel, {2002, u"104"_s, u"R"_s, at(0), at(1), {{u"A_ŞE"_s, u"%100[X]"_s, {}}}});
    struct Case {
        const char* name;
        QString given, surname;
        QStringList rooms;
    };
    const Case cases[] = {
        {"typed % alone", u"%"_s, {}, {}},
        {"typed % before a letter", u"%H"_s, {}, {}},
        {"typed _ matches itself only", u"A_Ş"_s, {}, {u"104"_s}},
        {"a letter where _ stands", u"AY"_s, {}, {u"101"_s}},
        {"typed % in a surname", {}, u"%100"_s, {u"104"_s}},
        {"typed [ in a surname", {}, u"%100[X"_s, {u"104"_s}},
        {"the escape character itself", {}, u"!"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuestFilter filter;
        filter.day = day;
        filter.name = c.given;
        filter.surname = c.surname;
        desk->list(filter);
        QStringList rooms;
        for (const GuestRow& r : desk->rows())
            rooms << r.text(GuestColumn::ODANO);
        EXPECT_EQ(rooms, c.rooms);
    }
}

TEST_P(GuestListTest, EnterLocatesWithoutANewQuery)
{
    desk->list(today());
    // Rows the database gains now are not seen until the next listing.
    addReservation(*hotel, {3001, u"100"_s, u"R"_s, at(0), at(1), {{u"A"_s, u"B"_s, {}}}});

    EXPECT_TRUE(desk->locate(GuestColumn::ODANO, u"10"));
    EXPECT_EQ(desk->currentGuest()->text(GuestColumn::ODANO), u"10"_s);
    EXPECT_TRUE(desk->locate(GuestColumn::SOYAD, u"özt"));
    EXPECT_EQ(desk->currentGuest()->text(GuestColumn::SOYAD), u"ÖZTÜRK"_s);
    EXPECT_TRUE(desk->locate(GuestColumn::AD, u"ayşe"));
    EXPECT_EQ(desk->currentGuest()->text(GuestColumn::AD), u"AYŞE"_s);
    EXPECT_TRUE(desk->locate(GuestColumn::SOYAD, u"o'b"));
    EXPECT_EQ(desk->currentGuest()->text(GuestColumn::SOYAD), u"O'BRIEN"_s);
    const int before = desk->currentRow();
    EXPECT_FALSE(desk->locate(GuestColumn::ODANO, u"100"));
    EXPECT_FALSE(desk->locate(GuestColumn::AD, u""));
    EXPECT_EQ(desk->currentRow(), before);
    EXPECT_EQ(desk->rowCount(), 7);
}

TEST_P(GuestListTest, AFailingQueryLeavesTheListClosed)
{
    desk->list(today());
    ASSERT_TRUE(desk->isListOpen());
    hotel->executeNative(u"DROP TABLE REZKISI"_s);
    try {
        desk->list(today());
        FAIL() << "listing without REZKISI";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().contains(u"REZKISI"_s, Qt::CaseInsensitive))
            << e.message().toStdString();
    }
    EXPECT_FALSE(desk->isListOpen());
    EXPECT_EQ(desk->rowCount(), 0);
    EXPECT_EQ(desk->currentGuest(), nullptr);
}

TEST_P(GuestListTest, AnUnreachableOrWrongHotelIsAClearError)
{
    const QString wrong[] = {
        QString(),
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1"_s.arg(home.file(u"yok/otel.db"_s)),
        u"Provider=Oracle;Data Source=x"_s,
        u"Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=x;User ID=u;"
        "Password=gizli-parola"_s,
    };
    for (const QString& cs : wrong) {
        GuestDesk other;
        try {
            other.connect(cs);
            ADD_FAILURE() << "connected with " << cs.toStdString();
        } catch (const EException& e) {
            EXPECT_FALSE(e.message().contains(u"gizli-parola"_s)) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(u"Otel veritabanı"_s)) << e.message().toStdString();
            // The hotel's own setting is named, never the register's.
            EXPECT_FALSE(e.message().contains(u"Kimlik Veritabani"_s)) << e.message().toStdString();
        }
        EXPECT_FALSE(other.isConnected());
    }
    EXPECT_FALSE(QFile::exists(home.file(u"yok/otel.db"_s))) << "no hotel file is made up";
    try {
        GuestDesk other;
        other.connect(wrong[1]);
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().contains(u"[Kavanta Otel] bölümündeki \"ConnectionStr\" ayarını"_s))
            << e.message().toStdString();
    }

    const ConnectionCheck good = checkHotelConnection(hotelConnectionString, 5);
    EXPECT_TRUE(good.ok) << good.message.toStdString();
    hotel->executeNative(u"DROP TABLE PTARIH"_s);
    const ConnectionCheck partial = checkHotelConnection(hotelConnectionString, 5);
    EXPECT_FALSE(partial.ok);
    EXPECT_TRUE(partial.message.contains(u"PTARIH"_s)) << partial.message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, GuestListTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);
