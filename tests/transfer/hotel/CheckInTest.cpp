// SPDX-License-Identifier: Apache-2.0
#include "HotelFixture.h"

#include "app/Errors.h"
#include "transfer/hotel/CheckIn.h"

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

class CheckInTest : public HotelTest {
protected:
    void SetUp() override
    {
        HotelTest::SetUp();
        if (IsSkipped())
            return;
        fillDemoHotel(*hotel, day);
        openDesk();
    }

    QString status(qint64 kno)
    {
        return scalar(u"SELECT DURUM FROM RES WHERE KNO = ?"_s, {kno}).toString();
    }

    // Selects the guest `ad` in a list of every status (tomorrow's when asked).
    void select(GuestDesk& d, const QString& ad, int days = 0)
    {
        GuestFilter f = today(QString());
        f.day = day.addDays(days);
        d.list(f);
        ASSERT_TRUE(d.locate(GuestColumn::AD, ad)) << ad.toStdString();
    }

    QString refusal(GuestDesk& d)
    {
        try {
            d.checkIn();
        } catch (const EException& e) {
            return e.message();
        }
        return QString();
    }
};

} // namespace

TEST_P(CheckInTest, TheReservationOfTheSelectedGuestIsCheckedIn)
{
    select(*desk, u"AYŞE"_s);
    EXPECT_EQ(desk->checkIn(), u"Oda CheckIn Yapıldı"_s);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(status(1001), u"I"_s);
    EXPECT_EQ(status(1002), u"R"_s);
    // The list is not read again: the row still shows "R".
    EXPECT_EQ(desk->currentGuest()->text(GuestColumn::DURUM), u"R"_s);
}

TEST_P(CheckInTest, Guards)
{
    struct Case {
        const char* name;
        QString ad;
        int days;
        QString message;
    };
    const Case cases[] = {
        {"no room", u"CAN"_s, 0, u"Oda Tanımlı Olmadığı İçin CheckIn Yapılamaz !"_s},
        {"checked in", u"ANNA"_s, 0, u"Rezervasyon Durumu R Olmadan CheckIn Yapılamaz  !"_s},
        {"arrives tomorrow", u"ELİF"_s, 1, u"Program Tarihi CheckIn Tarihinden Farklıdır !"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(*desk, c.ad, c.days);
        const qint64 kno = desk->currentGuest()->value(GuestColumn::KNO).toLongLong();
        const QString before = status(kno);
        EXPECT_EQ(refusal(*desk), c.message);
        EXPECT_EQ(status(kno), before);
    }

    // The working date compares with the time of day.
    setWorkingDate(*hotel, at(0, QTime(8, 0)));
    select(*desk, u"SEAN"_s);
    EXPECT_EQ(refusal(*desk), u"Program Tarihi CheckIn Tarihinden Farklıdır !"_s);
    // No working date at all.
    hotel->executeNative(u"DELETE FROM PTARIH"_s);
    EXPECT_EQ(refusal(*desk), u"Program Tarihi CheckIn Tarihinden Farklıdır !"_s);
    EXPECT_EQ(status(1002), u"R"_s);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // An empty list: nothing happens.
    GuestFilter nobody = today();
    nobody.room = u"999"_s;
    desk->list(nobody);
    EXPECT_NO_THROW(desk->checkIn());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_P(CheckInTest, AReservationAnotherDeskCheckedInIsLeftAlone)
{
    GuestDesk other;
    other.connect(hotelConnectionString);
    select(*desk, u"SEAN"_s);
    select(other, u"SEAN"_s);

    EXPECT_EQ(other.checkIn(), u"Oda CheckIn Yapıldı"_s);
    EXPECT_EQ(desk->checkIn(), QString()) << "no message for a reservation no longer waiting";
    EXPECT_EQ(status(1002), u"I"_s);

    // A room taken away meanwhile: nothing changes either.
    select(*desk, u"İBRAHİM"_s);
    hotel->executeNative(u"UPDATE RES SET ODANO = '' WHERE KNO = 1003"_s);
    EXPECT_EQ(desk->checkIn(), QString());
    EXPECT_EQ(status(1003), u"R"_s);
}

INSTANTIATE_TEST_SUITE_P(Engines, CheckInTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);
