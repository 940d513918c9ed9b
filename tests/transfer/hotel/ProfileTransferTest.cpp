// SPDX-License-Identifier: Apache-2.0
#include "HotelFixture.h"

#include "app/Errors.h"
#include "transfer/hotel/ProfileTransfer.h"

#include <QProcess>
#include <QSet>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

using Answer = UserDialogs::Answer;

class ProfileTransferTest : public HotelTest {
protected:
    void SetUp() override
    {
        HotelTest::SetUp();
        if (IsSkipped())
            return;
        fillDemoHotel(*hotel, day);
        openDesk();
        desk->list(today());
    }

    // The listed guest with this given name.
    GuestRow guest(const QString& ad)
    {
        EXPECT_TRUE(desk->locate(GuestColumn::AD, ad)) << ad.toStdString();
        return *desk->currentGuest();
    }
    qint64 rezkisiid(const QString& ad)
    {
        return guest(ad).value(GuestColumn::REZKISIID).toLongLong();
    }

    // A passport reading as the register stored it.
    static std::map<QString, QVariant> passport()
    {
        return {{u"ADI"_s, u"SEAN PATRICK"_s},
                {u"SOYADI"_s, u"O'BRIEN"_s},
                {u"BELGETIPI"_s, u"PASAPORT"_s},
                {u"SERINO"_s, u"X1"_s},
                {u"PASS_NO"_s, u"PA1234567"_s},
                {u"PASS_UYRUK"_s, u"IRL"_s},
                {u"PASS_CINSIYET"_s, u"M"_s},
                {u"DOGUMTARIHI"_s, QDateTime(QDate(1980, 2, 1), QTime(0, 0))},
                {u"ONYUZ"_s, u"/home/otel/Archive/kimlik58A24F3C.jpg"_s},
                {u"TEL"_s, u"+353 1 555"_s}};
    }

    QString question() const { return dialogs.questions.isEmpty() ? QString() : dialogs.questions.last(); }
    qint64 storedCount()
    {
        QSqlQuery q = reg->database().select(u"SELECT AKTARILDI FROM KIMLIK WHERE KIMLIKID = ?"_s,
                                             {*reg->currentId()});
        return q.next() ? q.value(0).toLongLong() : -1;
    }
};

} // namespace

TEST_P(ProfileTransferTest, AGuestWithoutAProfileGetsANewOne)
{
    Register& r = registerWithEntry(passport());
    const qint64 ahmet = rezkisiid(u"AHMET"_s);
    // A window sees the list read again, on the same guest, before the message.
    QStringList seen;
    desk->setListObserver([&] {
        const GuestRow* g = desk->currentGuest();
        seen << (g ? g->text(GuestColumn::AD) : QString()) + u'|' +
                    QString::number(dialogs.messages.size());
    });
    dialogs.queueAnswer(Answer::Yes);
    EXPECT_EQ(desk->transfer(r, asking()), u"Profil Bilgileri Aktarıldı"_s);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), u"SEAN PATRICK|0"_s);

    EXPECT_EQ(dialogs.questions,
              QStringList{u"Rezervasyon: AHMET YILMAZ — Belge: SEAN PATRICK O'BRIEN. Bu misafire "
                          u"aktarılsın mı?"_s});
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "told by the window, not the desk";
    EXPECT_EQ(counter(), 4) << "the counter moved on by one";
    EXPECT_EQ(profileCount(), 3);
    EXPECT_EQ(profileValue(3, u"AD"_s), u"SEAN PATRICK"_s);
    EXPECT_EQ(profileValue(3, u"SOYAD"_s), u"O'BRIEN"_s);
    EXPECT_EQ(profileValue(3, u"KIMLIKNO"_s), u"PA1234567"_s);
    EXPECT_EQ(profileValue(3, u"KIMLIKTURU"_s), u"PASAPORT"_s);
    EXPECT_EQ(profileValue(3, u"UYRUK"_s), u"IRL"_s);
    EXPECT_EQ(profileValue(3, u"ULKE"_s), u"IRL"_s);
    EXPECT_EQ(profileValue(3, u"CINSIYETI"_s), u"E"_s);
    EXPECT_EQ(profileValue(3, u"TEL1"_s), u"+353 1 555"_s);
    EXPECT_EQ(profileValue(3, u"KIMLIKON"_s), u"/home/otel/Archive/kimlik58A24F3C.jpg"_s);
    EXPECT_EQ(hotel->fromDbDateTime(profileValue(3, u"DOGUMTARIHI"_s)),
              QDateTime(QDate(1980, 2, 1), QTime(0, 0)));
    const QVariant vatno = profileValue(3, u"VATNO"_s);
    EXPECT_FALSE(vatno.isNull()) << "an empty text is stored as empty text";
    EXPECT_EQ(vatno.toString(), QString());

    EXPECT_EQ(guestValue(ahmet, u"MID"_s).toLongLong(), 3);
    EXPECT_EQ(guestValue(ahmet, u"AD"_s), u"SEAN PATRICK"_s);
    EXPECT_EQ(guestValue(ahmet, u"SOYAD"_s), u"O'BRIEN"_s);
    EXPECT_EQ(reservationNames(1001), u"O'BRIEN SEAN PATRICK / YILMAZ AYŞE"_s);

    // The list was read again and stands on the same reservation guest.
    ASSERT_NE(desk->currentGuest(), nullptr);
    EXPECT_EQ(desk->currentGuest()->value(GuestColumn::REZKISIID).toLongLong(), ahmet);
    EXPECT_EQ(desk->currentGuest()->value(GuestColumn::MID), qint64(3));
    EXPECT_EQ(desk->currentGuest()->text(GuestColumn::AD), u"SEAN PATRICK"_s);
    EXPECT_EQ(storedCount(), 1) << "the entry counts one more transfer";
}

TEST_P(ProfileTransferTest, AGuestWithAProfileKeepsItsNumberAndOtherColumns)
{
    Register& r = registerWithEntry(passport());
    const qint64 mehmet = rezkisiid(u"MEHMET"_s);
    dialogs.queueAnswer(Answer::Yes);
    desk->transfer(r, asking());

    EXPECT_EQ(question(), u"Rezervasyon: MEHMET ÖZTÜRK — Belge: SEAN PATRICK O'BRIEN. Bu misafire "
                          u"aktarılsın mı?"_s);
    EXPECT_EQ(counter(), 3) << "no number taken";
    EXPECT_EQ(profileCount(), 2);
    EXPECT_EQ(profileValue(2, u"AD"_s), u"SEAN PATRICK"_s);
    EXPECT_EQ(profileValue(2, u"NOTLAR"_s), u"Sürekli misafir"_s) << "a column of the hotel's own";
    EXPECT_EQ(profileValue(1, u"AD"_s), u"ANNA"_s) << "another profile";
    EXPECT_EQ(guestValue(mehmet, u"MID"_s).toLongLong(), 2);
    EXPECT_EQ(reservationNames(1007), u"O'BRIEN SEAN PATRICK"_s);
    EXPECT_EQ(storedCount(), 1);
}

// The question names both guests only when the document is another guest's.
TEST_P(ProfileTransferTest, TheQuestionNamesBothWhenTheDocumentIsAnotherGuests)
{
    const QString created = u" ait misafir kartı yaratılıp kimlik bilgileri aktarılacak ?"_s;
    const QString found = u" ait misafir kartı bulundu ; Kimlik Bilgilieri Üzerine yazılacak ?"_s;
    struct Case {
        const char* what;
        QString guest;       // given name of the listed reservation guest
        QString adi, soyadi; // the document's
        QString question;
    };
    const Case cases[] = {
        {"same name", u"MEHMET"_s, u"MEHMET"_s, u"ÖZTÜRK"_s, u"MEHMET ÖZTÜRK"_s + found},
        {"letters folded", u"MEHMET"_s, u"mehmet"_s, u"OZTURK"_s, u"MEHMET ÖZTÜRK"_s + found},
        {"dotted and dotless i, ş", u"AYŞE"_s, u"ayse"_s, u"yılmaz"_s, u"AYŞE YILMAZ"_s + created},
        {"swapped order", u"AYŞE"_s, u"YILMAZ"_s, u"AYŞE"_s, u"AYŞE YILMAZ"_s + created},
        {"zone without apostrophe", u"SEAN"_s, u"SEAN"_s, u"OBRIEN"_s, u"SEAN O'BRIEN"_s + created},
        {"zone with a gap", u"SEAN"_s, u"SEAN"_s, u"O BRIEN"_s, u"SEAN O'BRIEN"_s + created},
        {"another guest", u"SEAN"_s, u"ANNA LENA"_s, u"SCHMIDT"_s,
         u"Rezervasyon: SEAN O'BRIEN — Belge: ANNA LENA SCHMIDT. Bu misafire aktarılsın mı?"_s},
        {"a second given name", u"MEHMET"_s, u"MEHMET ALİ"_s, u"ÖZTÜRK"_s,
         u"Rezervasyon: MEHMET ÖZTÜRK — Belge: MEHMET ALİ ÖZTÜRK. Bu misafire aktarılsın mı?"_s},
        {"no name read", u"AHMET"_s, QString(), QString(),
         u"Rezervasyon: AHMET YILMAZ — Belge: . Bu misafire aktarılsın mı?"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.questions.clear();
        dialogs.queueAnswer(Answer::No);
        const RegisterRow e = entry({{u"ADI"_s, c.adi}, {u"SOYADI"_s, c.soyadi}});
        EXPECT_THROW(transferProfile(desk->database(), guest(c.guest), e, asking()), EException);
        EXPECT_EQ(dialogs.questions, QStringList{c.question});
    }
    EXPECT_EQ(counter(), 3) << "declined: nothing taken";
}

TEST(GuestNames, SameGuestName)
{
    EXPECT_TRUE(sameGuestName(u"İSMAİL IŞIK", u"ismail isik"));
    EXPECT_TRUE(sameGuestName(u"ŞÜKRÜ ÇAĞLAR", u"CAGLAR SUKRU"));
    EXPECT_TRUE(sameGuestName(u"ANNA-LENA  SCHMIDT", u"SCHMIDT ANNA LENA"));
    EXPECT_TRUE(sameGuestName(u"JEAN D'ARC", u"JEAN DARC"));
    EXPECT_FALSE(sameGuestName(u"ANNA SCHMIDT", u"ANNA LENA SCHMIDT"));
    EXPECT_FALSE(sameGuestName(u"ALİ KARA", u"ALİ KARACA"));
    EXPECT_FALSE(sameGuestName(u"", u"ALİ"));
}

TEST_P(ProfileTransferTest, ReservationNameSwitches)
{
    const RegisterRow e = entry({{u"ADI"_s, u"ALİ"_s}, {u"SOYADI"_s, u"KARA"_s}});
    dialogs.queueAnswer(Answer::Yes);
    transferProfile(desk->database(), guest(u"AYŞE"_s), e, asking({true, false}));
    EXPECT_EQ(reservationNames(1001), u"AHMET YILMAZ / ALİ KARA"_s) << "given names first";

    dialogs.queueAnswer(Answer::Yes);
    transferProfile(desk->database(), guest(u"AHMET"_s), e, asking({false, true}));
    EXPECT_EQ(reservationNames(1001), u"AHMET YILMAZ / ALİ KARA"_s) << "switched off: left alone";
    EXPECT_EQ(counter(), 5);
}

TEST_P(ProfileTransferTest, AnythingButYesWritesNothing)
{
    Register& r = registerWithEntry(passport());
    for (const QString& ad : {u"AHMET"_s, u"MEHMET"_s}) {
        for (Answer a : {Answer::No, Answer::Cancel}) {
            SCOPED_TRACE(ad.toStdString());
            dialogs.queueAnswer(a);
            guest(ad);
            try {
                desk->transfer(r, asking());
                FAIL() << "transferred";
            } catch (const EException& e) {
                EXPECT_EQ(e.message(), u"Aktarım İptal Edildi"_s);
            }
        }
    }
    EXPECT_EQ(dialogs.questions.size(), 4);
    EXPECT_EQ(counter(), 3);
    EXPECT_EQ(profileCount(), 2);
    EXPECT_EQ(profileValue(2, u"AD"_s), u"MEHMET"_s);
    EXPECT_TRUE(guestValue(rezkisiid(u"AHMET"_s), u"MID"_s).isNull());
    EXPECT_EQ(reservationNames(1001), u"YILMAZ AHMET / YILMAZ AYŞE"_s);
    EXPECT_EQ(storedCount(), 0);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_P(ProfileTransferTest, NothingToTransferFromOrTo)
{
    // No register entry: the profile would be overwritten with nothing.
    AyarYaz(keys::ConnectionString, composeDefaultKimlikConnectionString());
    Register empty;
    empty.open();
    ASSERT_FALSE(empty.hasCurrent());
    EXPECT_THROW(desk->transfer(empty, asking()), EException);

    // An empty guest list.
    Register& r = registerWithEntry(passport());
    GuestFilter nobody = today();
    nobody.room = u"999"_s;
    desk->list(nobody);
    try {
        desk->transfer(r, asking());
        FAIL() << "transferred from an empty list";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().startsWith(u"Misafir listesi boş"_s)) << e.message().toStdString();
    }
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(counter(), 3);
    EXPECT_EQ(profileCount(), 2);
    EXPECT_EQ(storedCount(), 0);
}

TEST_P(ProfileTransferTest, NoDateOfBirthGivesNull)
{
    dialogs.queueAnswer(Answer::Yes);
    const auto result = transferProfile(desk->database(), guest(u"SEAN"_s),
                                        entry({{u"ADI"_s, u"SEAN"_s}}), asking());
    EXPECT_TRUE(result.created);
    EXPECT_TRUE(profileValue(result.profileNumber, u"DOGUMTARIHI"_s).isNull());
    EXPECT_EQ(profileValue(result.profileNumber, u"SOYAD"_s).toString(), QString());
}

TEST_P(ProfileTransferTest, AFailureAfterTheProfileLeavesNothingHalfDone)
{
    // The hotel refuses the link of the reservation guest.
    if (onPostgres()) {
        hotel->executeNative(u"CREATE FUNCTION refuse_link() RETURNS trigger AS $$ BEGIN RAISE "
                             "EXCEPTION 'REZKISI kilitli'; END $$ LANGUAGE plpgsql"_s);
        hotel->executeNative(u"CREATE TRIGGER refuse_link BEFORE UPDATE ON REZKISI FOR EACH ROW "
                             "EXECUTE FUNCTION refuse_link()"_s);
    } else {
        hotel->executeNative(u"CREATE TRIGGER refuse_link BEFORE UPDATE ON REZKISI BEGIN SELECT "
                             "RAISE(ABORT, 'REZKISI kilitli'); END"_s);
    }
    Register& r = registerWithEntry(passport());
    const qint64 ahmet = rezkisiid(u"AHMET"_s);
    dialogs.queueAnswer(Answer::Yes);
    try {
        desk->transfer(r, asking());
        FAIL() << "transferred";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().contains(u"REZKISI kilitli"_s)) << e.message().toStdString();
    }
    EXPECT_EQ(profileCount(), 2) << "the profile stored before the failure is taken back";
    EXPECT_TRUE(guestValue(ahmet, u"MID"_s).isNull());
    EXPECT_EQ(counter(), 4) << "the number taken stays taken, as another desk may follow";
    EXPECT_EQ(storedCount(), 0);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The connection is usable afterwards.
    desk->list(today());
    EXPECT_EQ(desk->rowCount(), 6);
}

TEST_P(ProfileTransferTest, ACounterWithoutItsRowOrWithoutAValue)
{
    hotel->executeNative(u"DELETE FROM SAYACLAR"_s);
    dialogs.queueAnswer(Answer::Yes);
    EXPECT_THROW(transferProfile(desk->database(), guest(u"AHMET"_s), entry({}), asking()),
                 EException);
    EXPECT_EQ(profileCount(), 2);

    // A counter without a value counts as 0; profile 0 would stand for "no
    // profile", so the desk takes the next number.
    hotel->executeNative(u"DELETE FROM MISAFIR"_s);
    hotel->executeNative(u"INSERT INTO SAYACLAR (TABLENAME, SIRANO) VALUES ('MISAFIR', NULL)"_s);
    dialogs.queueAnswer(Answer::Yes);
    const auto result =
        transferProfile(desk->database(), guest(u"AHMET"_s), entry({}), asking());
    EXPECT_EQ(result.profileNumber, 1) << "the counter's 0 skipped";
    EXPECT_EQ(counter(), 2);
}

TEST_P(ProfileTransferTest, ALongFrontImagePathWidensTheColumnsOnRequest)
{
    std::map<QString, QVariant> values = passport();
    values[u"ONYUZ"_s] = u"/home/otel/"_s + QString(140, u'a') + u".jpg"_s;
    const RegisterRow e = entry(values);
    Database& db = desk->database();
    if (!onPostgres()) {
        // SQLite keeps any length: nothing to ask.
        dialogs.queueAnswer(Answer::Yes);
        transferProfile(db, guest(u"AHMET"_s), e, asking());
        EXPECT_EQ(dialogs.questions.size(), 1);
        EXPECT_EQ(profileValue(3, u"KIMLIKON"_s), values[u"ONYUZ"_s]);
        return;
    }
    EXPECT_EQ(profileColumnWidth(db, u"KIMLIKON"), 100);

    // Declined: the transfer goes on, and the server refuses the long value
    // with nothing stored.
    dialogs.queueAnswer(Answer::Yes);
    dialogs.queueAnswer(Answer::No);
    EXPECT_THROW(transferProfile(db, guest(u"AHMET"_s), e, asking()), EException);
    EXPECT_EQ(dialogs.questions.last(),
              u"Misafir Tablosunda KIMLIKON alanı kısa geldi ;uzunluğu artırılsın mı  ? "_s);
    EXPECT_EQ(profileCount(), 2);
    EXPECT_EQ(counter(), 4);

    // Accepted: both columns widened, the transfer stops and asks for another try.
    dialogs.queueAnswer(Answer::Yes);
    dialogs.queueAnswer(Answer::Yes);
    try {
        transferProfile(db, guest(u"AHMET"_s), e, asking());
        FAIL() << "went on after widening";
    } catch (const EException& ex) {
        EXPECT_EQ(ex.message(), u"Misafir Tablosu Update Edildi Aktarma İşlemini Tekrar Deneyiniz"_s);
    }
    EXPECT_EQ(profileColumnWidth(db, u"KIMLIKON"), 250);
    EXPECT_EQ(profileColumnWidth(db, u"KIMLIKARKA"), 250);
    EXPECT_EQ(profileCount(), 2);
    EXPECT_EQ(counter(), 5) << "the number taken is skipped";

    dialogs.questions.clear();
    dialogs.queueAnswer(Answer::Yes);
    const auto result = transferProfile(db, guest(u"AHMET"_s), e, asking());
    EXPECT_EQ(dialogs.questions.size(), 1) << "no widening question any more";
    EXPECT_EQ(result.profileNumber, 5);
    EXPECT_EQ(profileValue(5, u"KIMLIKON"_s), values[u"ONYUZ"_s]);
}

// Four desks take profile numbers at the same time: every profile gets its
// own number and the counter has moved by exactly as many.
TEST_P(ProfileTransferTest, FourDesksRacingTakeNoNumberTwice)
{
    constexpr int desks = 4;
    constexpr int perDesk = 50;
    addBulkReservations(*hotel, day.addDays(7), desks * perDesk, 10000);
    const qint64 before = counter();
    std::vector<std::unique_ptr<QProcess>> runners;
    for (int i = 0; i < desks; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(VESIKON_HOTEL_RUNNER),
                 {hotelConnectionString, day.addDays(7).toString(Qt::ISODate), QString::number(i),
                  QString::number(perDesk)});
        runners.push_back(std::move(p));
    }
    QSet<qint64> numbers;
    int taken = 0;
    for (auto& p : runners) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0);
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            numbers.insert(line.trimmed().toLongLong());
            ++taken;
        }
    }
    EXPECT_EQ(taken, desks * perDesk);
    EXPECT_EQ(numbers.size(), desks * perDesk) << "a number was taken twice";
    EXPECT_EQ(counter(), before + desks * perDesk);
    EXPECT_EQ(number(u"SELECT COUNT(DISTINCT MID) FROM MISAFIR WHERE MID >= ?"_s, {before}),
              desks * perDesk);
    EXPECT_EQ(number(u"SELECT COUNT(DISTINCT MID) FROM REZKISI WHERE KNO >= 10000"_s),
              desks * perDesk);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProfileTransferTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);
