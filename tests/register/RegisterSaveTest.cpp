// SPDX-License-Identifier: Apache-2.0
// Saving a reading: new entries, the current entry, the duplicate question
// and a failed save.
#include "RegisterFixture.h"
#include "app/Errors.h"

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

using Answer = UserDialogs::Answer;

class RegisterSave : public RegisterTest {
protected:
    qint64 savedId(const Reading& r) const { return r.text(Field::EDIT_KIMLIKID).toLongLong(); }
};

TEST_P(RegisterSave, FrontCreatesTheEntryAndTheBackEditsIt)
{
    Reading reading;
    reading.setText(Field::EDIT_TCNO, u"12345678901"_s);
    reading.setText(Field::EDIT_SOYADI, u"YILMAZ"_s);
    reading.setText(Field::EDIT_ADI, u"ALİ"_s);
    reading.setText(Field::EDIT_DOGUMTARIHI, u"01.02.1980"_s);
    reading.setText(Field::EDIT_BELGETIPI, u"NÜFUS CUZDANI"_s);
    reading.setText(Field::EDIT_PASS_LINE1, u"P<TURYILMAZ<<ALI"_s);
    reading.setText(Field::Edit_ODANO, u"204"_s);
    reading.setText(Field::EDIT_TELEFON, u"05321234567"_s);
    saveAskingTheClerk(*reg, reading);

    const qint64 id = savedId(reading);
    ASSERT_GT(id, 0);
    EXPECT_EQ(entryCount(), 1);
    EXPECT_EQ(reg->currentId(), id) << "the new entry is the current row";
    EXPECT_EQ(stored(id, u"TCNO"_s).toString(), u"12345678901"_s);
    EXPECT_EQ(stored(id, u"ADI"_s).toString(), u"ALİ"_s);
    EXPECT_EQ(stored(id, u"ODANO"_s).toString(), u"204"_s);
    EXPECT_EQ(stored(id, u"TEL"_s).toString(), u"05321234567"_s);
    EXPECT_EQ(stored(id, u"DOGUMTARIHI"_s).toDateTime(), QDateTime(QDate(1980, 2, 1), QTime(0, 0)));
    // The values every new entry starts with.
    EXPECT_EQ(stored(id, u"KAYITZAMANI"_s).toDateTime(), now);
    EXPECT_EQ(stored(id, u"TARIH"_s).toDateTime(), QDateTime(now.date(), QTime(0, 0)));
    EXPECT_EQ(stored(id, u"SAAT"_s).toDateTime().time(), now.time());
    EXPECT_EQ(stored(id, u"SILINDI"_s).toInt(), 0);
    EXPECT_EQ(stored(id, u"AKTARILDI"_s).toInt(), 0);

    // The back side adds to the same reading and saves it again.
    reading.setText(Field::EDIT_NKO_IL, u"ANKARA"_s);
    reading.setText(Field::EDIT_MEDENIHALI, u"Evli"_s);
    reading.setText(Field::EDIT_PASS_EXPIRE, u"02/03/2030"_s); // not a short date: left as stored
    saveAskingTheClerk(*reg, reading);
    EXPECT_EQ(savedId(reading), id);
    EXPECT_EQ(entryCount(), 1);
    EXPECT_EQ(stored(id, u"NKO_IL"_s).toString(), u"ANKARA"_s);
    EXPECT_EQ(stored(id, u"MEDENIHALI"_s).toString(), u"E"_s) << "cut to the column's width";
    EXPECT_TRUE(stored(id, u"PASS_EXPIRE"_s).isNull());
    EXPECT_EQ(stored(id, u"SOYADI"_s).toString(), u"YILMAZ"_s);
}

TEST_P(RegisterSave, EmptiedFieldsKeepTheirStoredValue)
{
    Reading reading;
    reading.setText(Field::EDIT_SOYADI, u"DEMİR"_s);
    reading.setText(Field::EDIT_DOGUMYERI, u"İZMİR"_s);
    saveAskingTheClerk(*reg, reading);
    const qint64 id = savedId(reading);

    reading.setText(Field::EDIT_DOGUMYERI, QString());
    reading.setText(Field::EDIT_SOYADI, u"DEMIRCI"_s);
    saveAskingTheClerk(*reg, reading);
    EXPECT_EQ(savedId(reading), id);
    EXPECT_EQ(stored(id, u"DOGUMYERI"_s).toString(), u"İZMİR"_s);
    EXPECT_EQ(stored(id, u"SOYADI"_s).toString(), u"DEMIRCI"_s);
}

TEST_P(RegisterSave, AListMovedToAnotherEntryMakesANewEntry)
{
    const qint64 other = addEntry({{u"SOYADI"_s, u"KAYA"_s}});
    Reading reading;
    reading.setText(Field::EDIT_SOYADI, u"ÖZTÜRK"_s);
    saveAskingTheClerk(*reg, reading);
    const qint64 first = savedId(reading);
    ASSERT_NE(first, other);

    // The clerk clicks another row of the list, then saves the reading again.
    reg->setCurrentRow(0);
    ASSERT_EQ(reg->currentId(), other);
    saveAskingTheClerk(*reg, reading);
    const qint64 second = savedId(reading);
    EXPECT_NE(second, first);
    EXPECT_NE(second, other);
    EXPECT_EQ(entryCount(), 3);
    EXPECT_EQ(stored(other, u"SOYADI"_s).toString(), u"KAYA"_s);
}

TEST_P(RegisterSave, ATypedEntryNumberIsNeverWritten)
{
    Reading reading;
    reading.setText(Field::EDIT_KIMLIKID, u"999"_s);
    reading.setText(Field::EDIT_ADI, u"AYŞE"_s);
    saveAskingTheClerk(*reg, reading);
    EXPECT_NE(savedId(reading), 999);
    EXPECT_EQ(entryCount(), 1);
}

TEST_P(RegisterSave, ClearedReadingAfterShowingAnEntryMakesANewOne)
{
    const qint64 id = addEntry({{u"SOYADI"_s, u"ARSLAN"_s}});
    reg->open();
    Reading reading;
    reg->show(reading);
    EXPECT_EQ(savedId(reading), id);
    reading.clear();
    reading.setText(Field::EDIT_SOYADI, u"KOÇ"_s);
    saveAskingTheClerk(*reg, reading);
    EXPECT_NE(savedId(reading), id);
    EXPECT_EQ(stored(id, u"SOYADI"_s).toString(), u"ARSLAN"_s);
}

TEST_P(RegisterSave, DuplicateQuestionOff)
{
    addEntry({{u"PASS_NO"_s, u"U1234567"_s}});
    Reading reading;
    reading.setText(Field::EDIT_PASS_NO, u"U1234567"_s);
    saveAskingTheClerk(*reg, reading);
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(entryCount(), 2);
}

TEST_P(RegisterSave, DuplicateQuestionUpdatesTheStoredEntryWithTheReading)
{
    AyarYaz(keys::AyniKimlikNoUyar, u"1"_s);
    reg->setOptions(registerOptionsFromSettings());
    const qint64 old = addEntry({{u"PASS_NO"_s, u"XU12345678"_s}, // merely contains the number
                                 {u"SOYADI"_s, u"MÜLLER"_s},
                                 {u"ODANO"_s, u"12"_s},
                                 {u"ONYUZ"_s, u"/arsiv/eski.jpg"_s},
                                 {u"TARIH"_s, QDateTime(QDate(2001, 3, 4), QTime(0, 0))}});
    addEntry({{u"PASS_NO"_s, u"U12345678"_s}, {u"SILINDI"_s, 1}}); // removed: does not count
    addEntry({{u"TCNO"_s, u"U12345678"_s}}); // passport number searched, not TC

    Reading reading;
    reading.setText(Field::EDIT_PASS_NO, u"U12345678"_s);
    reading.setText(Field::EDIT_TCNO, u"99999999999"_s);
    reading.setText(Field::EDIT_SOYADI, u"MUELLER"_s);
    reading.setText(Field::EDIT_ONYUZ, u"/arsiv/yeni.jpg"_s);
    int shown = 0;
    QObject::connect(reg.get(), &Register::entryShown, [&] { ++shown; });
    dialogs.queueAnswer(Answer::Yes);
    saveAskingTheClerk(*reg, reading);

    EXPECT_EQ(dialogs.questions,
              QStringList{u"Bu TCKimlik Nosunda Bir Kayıt Zaten Var Güncellensin mi ?"_s});
    EXPECT_EQ(savedId(reading), old);
    EXPECT_EQ(entryCount(), 3);
    EXPECT_EQ(stored(old, u"SOYADI"_s).toString(), u"MUELLER"_s) << "what was just read wins";
    EXPECT_EQ(stored(old, u"ONYUZ"_s).toString(), u"/arsiv/yeni.jpg"_s);
    EXPECT_EQ(stored(old, u"ODANO"_s).toString(), u"12"_s);
    EXPECT_EQ(reading.text(Field::Edit_ODANO), u"12"_s) << "stored values fill the empty fields";
    EXPECT_EQ(shown, 1) << "the window loads the entry's images";

    // The list is left filtered by the number over the wide date range.
    const SearchCriteria& c = reg->criteria();
    EXPECT_EQ(c.passNo, u"U12345678"_s);
    EXPECT_TRUE(c.tcNo.isEmpty());
    EXPECT_EQ(c.first, QDate(1999, 1, 1));
    EXPECT_EQ(c.last, QDate(2099, 1, 1));
    EXPECT_EQ(listed(), std::vector<qint64>{old});
}

TEST_P(RegisterSave, DuplicateQuestionAnsweredNoOrNothingFoundMakesANewEntry)
{
    AyarYaz(keys::AyniKimlikNoUyar, u"1"_s);
    reg->setOptions(registerOptionsFromSettings());
    const qint64 old = addEntry({{u"TCNO"_s, u"11111111110"_s}, {u"SOYADI"_s, u"ESKİ"_s}});
    Reading reading;
    reading.setText(Field::EDIT_TCNO, u"11111111110"_s);
    reading.setText(Field::EDIT_SOYADI, u"YENİ"_s);
    dialogs.queueAnswer(Answer::No);
    saveAskingTheClerk(*reg, reading);
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_NE(savedId(reading), old);
    EXPECT_EQ(stored(old, u"SOYADI"_s).toString(), u"ESKİ"_s);
    EXPECT_EQ(reg->criteria().tcNo, u"11111111110"_s);

    // A reading without either number asks nothing.
    Reading other;
    other.setText(Field::EDIT_SOYADI, u"BAŞKA"_s);
    saveAskingTheClerk(*reg, other);
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(entryCount(), 3);
}

TEST_P(RegisterSave, AFailedSaveReopensTheListAndKeepsTheReading)
{
    Reading reading;
    reading.setText(Field::EDIT_SOYADI, u"AKSOY"_s);
    saveAskingTheClerk(*reg, reading);
    const qint64 id = savedId(reading);
    // Another desk's administrator makes the table refuse the next change.
    if (onPostgres())
        reg->database().executeNative(
            u"ALTER TABLE KIMLIK ADD CONSTRAINT soyadi_kisa CHECK (length(SOYADI) < 6)"_s);
    else
        reg->database().executeNative(
            u"CREATE TRIGGER red BEFORE UPDATE ON KIMLIK BEGIN SELECT RAISE(ABORT, 'kayit kilitli'); END"_s);

    reading.setText(Field::EDIT_SOYADI, u"AKSOYLU"_s);
    EXPECT_THROW(reg->save(reading), EException);
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "the register asks nothing";
    EXPECT_EQ(savedId(reading), id) << "EDIT_KIMLIKID is not changed";
    EXPECT_EQ(stored(id, u"SOYADI"_s).toString(), u"AKSOY"_s);
    EXPECT_TRUE(reg->isOpen()) << "reopened";
}

// A register SQLite will not write into says so in Turkish, with what to
// do, and asks nothing ("... Close & Open ?" was the driver's text).
TEST_P(RegisterSave, AReadOnlyRegisterSaysWhatToDo)
{
    if (onPostgres())
        GTEST_SKIP() << "a read-only file is SQLite's";
    Reading reading;
    reading.setText(Field::EDIT_SOYADI, u"AKSOY"_s);
    reg->save(reading);
    // The connection refuses writes as a file it may not write would.
    reg->database().executeNative(u"PRAGMA query_only = 1"_s);
    reading.setText(Field::EDIT_KIMLIKID, QString());
    try {
        reg->save(reading);
        ADD_FAILURE() << "saved into a read-only register";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().contains(u"Veritabanı dosyası salt okunur"_s))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u"yazma iznini"_s)) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(u"readonly"_s)) << e.message().toStdString();
    }
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(entryCount(), 1);
}

// The register asks nothing: a save that needs the clerk's answer returns
// the question, stores nothing, and is made by the call with the answer.
TEST_P(RegisterSave, AQuestionComesBackAsAValueAndTheAnswerSaves)
{
    RegisterOptions options = reg->options();
    options.askWhenNumberStored = true;
    reg->setOptions(options);
    const qint64 old = addEntry({{u"TCNO"_s, u"22222222220"_s}, {u"SOYADI"_s, u"ESKİ"_s}});
    Reading reading;
    reading.setText(Field::EDIT_TCNO, u"22222222220"_s);
    reading.setText(Field::EDIT_SOYADI, u"YENİ"_s);

    const SaveResult asked = reg->save(reading);
    EXPECT_TRUE(asked.needsAnswer());
    EXPECT_EQ(asked.question, u"Bu TCKimlik Nosunda Bir Kayıt Zaten Var Güncellensin mi ?"_s);
    EXPECT_EQ(asked.id, 0);
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(entryCount(), 1) << "nothing stored while the question waits";
    EXPECT_TRUE(reading.text(Field::EDIT_KIMLIKID).isEmpty());

    const SaveResult updated = reg->save(reading, StoredNumberAnswer::UpdateStored);
    EXPECT_FALSE(updated.needsAnswer());
    EXPECT_EQ(updated.id, old);
    EXPECT_EQ(stored(old, u"SOYADI"_s).toString(), u"YENİ"_s);

    reading.setText(Field::EDIT_KIMLIKID, QString());
    const SaveResult added = reg->save(reading, StoredNumberAnswer::AddNew);
    EXPECT_NE(added.id, old);
    EXPECT_EQ(savedId(reading), added.id);
    EXPECT_EQ(entryCount(), 2);
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

TEST(RegisterDates, ShortDatesAsTheDesksTypeThem)
{
    const QDate today(2024, 5, 13);
    struct Case {
        QString text;
        QDate date;
    };
    const Case cases[] = {
        {u"01.02.1980"_s, QDate(1980, 2, 1)},     {u"1.2.1980"_s, QDate(1980, 2, 1)},
        {u"01.02.80"_s, QDate(1980, 2, 1)},       {u"01.02.20"_s, QDate(2020, 2, 1)},
        {u" 31.12.2030 "_s, QDate(2030, 12, 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Register::parseShortDate(c.text, today), c.date) << c.text.toStdString();
    for (const QString& bad :
         {u"31.02.1980"_s, u"1980-02-01"_s, u"01/02/1980"_s, u"01.02.1980 10:00"_s, u""_s})
        EXPECT_FALSE(Register::parseShortDate(bad, today)) << bad.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, RegisterSave,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

} // namespace
