// SPDX-License-Identifier: Apache-2.0
#include "HotelFixture.h"

#include "transfer/hotel/CardData.h"

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

// The registration card's values for a guest of the demo hotel: the guest's
// profile and the register entry, when it is the guest's.
class CardDataTest : public HotelTest {
protected:
    void SetUp() override
    {
        HotelTest::SetUp();
        if (IsSkipped())
            return;
        fillDemoHotel(*hotel, day);
        hotel->executeNative(u"UPDATE MISAFIR SET DOGUMYERI = ?, DOGUMTARIHI = ? WHERE MID = 1"_s,
                             {u"MÜNCHEN"_s, hotel->toDbDateTime(QDateTime(QDate(1975, 3, 9), QTime()))});
        openDesk().list(today(QString()));
    }

    const GuestRow& guest(const QString& ad)
    {
        EXPECT_TRUE(desk->locate(GuestColumn::AD, ad)) << ad.toStdString();
        return *desk->currentGuest();
    }

    QStringList printed(const GuestRow& g, const RegisterRow* e)
    {
        const QHash<QString, QString> values = cardValues(g, readProfile(*hotel, g), e);
        QStringList out;
        for (const char* column : {"KIMLIKTURU", "SERINO", "SOYADI", "ADI", "DOGUMYERI", "DOGUMTARIHI"})
            out << values.value(QString::fromLatin1(column));
        return out;
    }
};

} // namespace

TEST_P(CardDataTest, GuestsProfileAndOwnEntry)
{
    const RegisterRow anna = entry({{u"SOYADI"_s, u"Müller"_s},
                                    {u"ADI"_s, u"anna"_s},
                                    {u"SERINO"_s, u"C01X00T47"_s},
                                    {u"DOGUMYERI"_s, u"BERLIN"_s},
                                    {u"DOGUMTARIHI"_s, QDateTime(QDate(1975, 3, 9), QTime())}});
    const RegisterRow ahmet = entry({{u"SOYADI"_s, u"YILMAZ"_s},
                                     {u"ADI"_s, u"AHMET"_s},
                                     {u"SERINO"_s, u"A12B34567"_s},
                                     {u"DOGUMYERI"_s, u"İZMİR"_s},
                                     {u"DOGUMTARIHI"_s, QDateTime(QDate(1980, 2, 1), QTime())}});
    struct Case {
        const char* name;
        QString guest;
        const RegisterRow* entry;
        QStringList printed;
    };
    const Case cases[] = {
        // The profile's place and date of birth go before the document's.
        {"profile and own entry", u"ANNA"_s, &anna,
         {u"NUFUS CUZDANI"_s, u"C01X00T47"_s, u"Müller"_s, u"anna"_s, u"MÜNCHEN"_s, u"09.03.1975"_s}},
        // Another guest's document is not printed on this card.
        {"another guest's entry", u"ANNA"_s, &ahmet,
         {u"NUFUS CUZDANI"_s, QString(), u"MÜLLER"_s, u"ANNA"_s, u"MÜNCHEN"_s, u"09.03.1975"_s}},
        {"no profile", u"AHMET"_s, &ahmet,
         {QString(), u"A12B34567"_s, u"YILMAZ"_s, u"AHMET"_s, u"İZMİR"_s, u"01.02.1980"_s}},
        {"nothing but the list", u"AHMET"_s, nullptr,
         {QString(), QString(), u"YILMAZ"_s, u"AHMET"_s, QString(), QString()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printed(guest(c.guest), c.entry).join(u'|').toStdString(),
                  c.printed.join(u'|').toStdString())
            << c.name;
}

TEST_P(CardDataTest, EveryProfileColumnCanBePrinted)
{
    const GuestRow& g = guest(u"MEHMET"_s);
    const QHash<QString, QString> values = cardValues(g, readProfile(*hotel, g), nullptr);
    EXPECT_EQ(values.value(u"NOTLAR"_s), u"Sürekli misafir"_s);
    EXPECT_EQ(values.value(u"MID"_s), u"2"_s);
    EXPECT_TRUE(values.contains(u"KIMLIKON"_s));
}

// The designer offers every column a card is filled from: the built-in
// card's six, the register's and those the profile transfer writes.
TEST(CardColumns, RegisterAndProfileColumnsOnceSorted)
{
    const QStringList columns = cardColumns();
    for (const char16_t* c : {u"KIMLIKTURU", u"SERINO", u"SOYADI", u"ADI", u"DOGUMYERI",
                              u"DOGUMTARIHI", u"PASS_NO", u"TCNO", u"VATNO", u"ULKE", u"CINSIYETI", u"NKOMAHALLE"})
        EXPECT_TRUE(columns.contains(QString::fromUtf16(c))) << QString::fromUtf16(c).toStdString();
    QStringList sorted = columns;
    sorted.removeDuplicates();
    sorted.sort();
    EXPECT_EQ(columns, sorted);
}

INSTANTIATE_TEST_SUITE_P(Engines, CardDataTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);
