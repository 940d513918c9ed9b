// SPDX-License-Identifier: Apache-2.0
// The register list: its query, search, showing an entry, removal and the
// repair of removal marks.
#include "RegisterFixture.h"
#include "app/Errors.h"

#include <QSignalSpy>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

using Answer = UserDialogs::Answer;

class RegisterList : public RegisterTest {};

TEST_P(RegisterList, DefaultListHoldsTodaysEntriesNotRemovedAndStandsOnTheLast)
{
    const qint64 a = addEntry({{u"SOYADI"_s, u"A"_s}});
    addEntry({{u"SOYADI"_s, u"YESTERDAY"_s},
              {u"TARIH"_s, QDateTime(now.date().addDays(-1), QTime(0, 0))}});
    addEntry({{u"SOYADI"_s, u"REMOVED"_s}, {u"SILINDI"_s, 1}});
    const qint64 b = addEntry({{u"SOYADI"_s, u"B"_s}});
    reg->clearSearch();
    reg->open();
    EXPECT_EQ(listed(), (std::vector<qint64>{a, b}));
    EXPECT_EQ(reg->currentId(), b);
    EXPECT_EQ(reg->value(reg->currentRow(), col::SOYADI).toString(), u"B"_s);

    // Earlier days need an earlier first date.
    search([&](SearchCriteria& c) { c.first = now.date().addDays(-1); });
    EXPECT_EQ(listed().size(), 3u);
}

TEST_P(RegisterList, SearchTextsAreMatchedLiterallyAnywhereIgnoringTurkishLetters)
{
    const qint64 ali =
        addEntry({{u"ADI"_s, u"ALİ"_s}, {u"SOYADI"_s, u"YILMAZ"_s}, {u"TCNO"_s, u"31245678901"_s}});
    const qint64 ali2 =
        addEntry({{u"ADI"_s, u"ALI"_s}, {u"SOYADI"_s, u"O'NEIL"_s}, {u"TCNO"_s, u"98765432101"_s}});
    const qint64 veli = addEntry({{u"ADI"_s, u"VELİ"_s},
                                  {u"SOYADI"_s, u"IŞIK"_s},
                                  {u"ODANO"_s, u"100%"_s},
                                  {u"PASS_NO"_s, u"AXB2"_s}});
    const qint64 ayse =
        addEntry({{u"ADI"_s, u"Ayşe"_s}, {u"SOYADI"_s, u"ŞAHİN"_s}, {u"PASS_NO"_s, u"A_B1"_s}});
    const qint64 ozturk = addEntry({{u"ADI"_s, u"MEHMET"_s}, {u"SOYADI"_s, u"ÖZTÜRK"_s}});
    const qint64 passport = addEntry({{u"ADI"_s, u"AYSE"_s}, {u"SOYADI"_s, u"OZTURK"_s}});
    struct Case {
        const char* what;
        std::function<void(SearchCriteria&)> set;
        std::vector<qint64> found;
    };
    const Case cases[] = {
        {"ali finds ALİ and ALI", [](SearchCriteria& c) { c.ad = u"ali"_s; }, {ali, ali2}},
        {"part of a TC number", [](SearchCriteria& c) { c.tcNo = u"12"_s; }, {ali}},
        {"a quote is a letter", [](SearchCriteria& c) { c.soyad = u"o'n"_s; }, {ali2}},
        {"a lone quote", [](SearchCriteria& c) { c.soyad = u"'"_s; }, {ali2}},
        {"a percent sign is no wildcard", [](SearchCriteria& c) { c.odaNo = u"0%"_s; }, {veli}},
        {"nor is the underscore", [](SearchCriteria& c) { c.passNo = u"a_b"_s; }, {ayse}},
        {"dotless I", [](SearchCriteria& c) { c.soyad = u"ışık"_s; }, {veli}},
        {"Turkish letters in lower case", [](SearchCriteria& c) { c.soyad = u"şahin"_s; }, {ayse}},
        {"typed without Turkish letters",
         [](SearchCriteria& c) { c.soyad = u"ozturk"_s; },
         {ozturk, passport}},
        {"ayse finds AYŞE and the zone's AYSE",
         [](SearchCriteria& c) { c.ad = u"ayse"_s; },
         {ayse, passport}},
        {"Turkish letters find a zone name",
         [](SearchCriteria& c) { c.soyad = u"ÖztÜrk"_s; },
         {ozturk, passport}},
        {"a name is not searched in the surname",
         [](SearchCriteria& c) { c.ad = u"öztürk"_s; },
         {}},
        {"nor across two columns",
         [](SearchCriteria& c) { c.ad = u"AYSE"_s + QChar(0x2) + u"OZ"_s; },
         {}},
        {"both fields at once",
         [](SearchCriteria& c) {
             c.ad = u"AL"_s;
             c.soyad = u"maz"_s;
         },
         {ali}},
        {"injection attempt", [](SearchCriteria& c) { c.soyad = u"x' OR '1'='1"_s; }, {}},
        {"bracket", [](SearchCriteria& c) { c.soyad = u"[a-z]"_s; }, {}},
    };
    for (const Case& c : cases) {
        search([&](SearchCriteria& criteria) {
            criteria.ad = criteria.soyad = criteria.tcNo = criteria.passNo = criteria.odaNo =
                QString();
            c.set(criteria);
        });
        EXPECT_EQ(listed(), c.found) << c.what;
    }
    EXPECT_EQ(entryCount(), 6) << "nothing was changed by a search";
}

TEST_P(RegisterList, WideSearchesGoThroughTheTrigramIndexAndFindTheSame)
{
    // Enough entries in the date range for the list to search through the
    // index; their names differ from the ones searched for.
    Database& db = reg->database();
    db.executeNative(u"BEGIN"_s);
    for (int i = 0; i < 2100; ++i)
        addEntry({{u"SOYADI"_s, u"DOLGU%1"_s.arg(i)},
                  {u"TCNO"_s, u"5%1"_s.arg(i, 10, 10, QChar(u'0'))},
                  {u"TARIH"_s, QDateTime(QDate(2020, 1, 1).addDays(i % 1000), QTime(0, 0))}});
    db.executeNative(u"COMMIT"_s);
    const qint64 a = addEntry({{u"SOYADI"_s, u"ÇELİKTAŞ"_s}, {u"TCNO"_s, u"12312399999"_s}});
    const qint64 b = addEntry(
        {{u"SOYADI"_s, u"celiktas"_s}, {u"TARIH"_s, QDateTime(QDate(2019, 5, 5), QTime(0, 0))}});
    const qint64 c = addEntry({{u"SOYADI"_s, u"ÇELİKTAŞ"_s}, {u"SILINDI"_s, 1}});
    const qint64 percent = addEntry({{u"SOYADI"_s, u"YÜZDE%5"_s}});
    const qint64 underscore = addEntry({{u"SOYADI"_s, u"ALT_ÇİZGİ"_s}});

    struct Case {
        QString soyad;
        QString tcNo;
        std::vector<qint64> found;
    };
    const Case cases[] = {
        {u"çeliktaş"_s, {}, {a, b}}, {u"LİKTAŞ"_s, {}, {a, b}},
        {u"liktas"_s, {}, {a, b}}, // typed without Turkish letters
        {u"ELIK"_s, {}, {a, b}},     {{}, u"2312399"_s, {a}},
        {u"taş"_s, u"1231"_s, {a}},  {u"ta"_s, {}, {a, b}}, // too short for the index
        // Wildcards of LIKE are letters like any other, short or long.
        {u"%"_s, {}, {percent}},     {u"e%"_s, {}, {percent}},
        {u"_"_s, {}, {underscore}},  {u"t_ç"_s, {}, {underscore}},
        {u"%_"_s, {}, {}},
    };
    for (const Case& cs : cases) {
        search([&](SearchCriteria& cr) {
            cr.first = QDate(1999, 1, 1);
            cr.last = QDate(2099, 1, 1);
            cr.soyad = cs.soyad;
            cr.tcNo = cs.tcNo;
        });
        const qint64 counted = reg->countMatchesNow();
        EXPECT_EQ(listed(), cs.found) << cs.soyad.toStdString() << cs.tcNo.toStdString();
        EXPECT_EQ(counted, qint64(cs.found.size())) << cs.soyad.toStdString();
    }
    // The index follows a corrected surname.
    search([](SearchCriteria& cr) {
        cr.soyad.clear();
        cr.tcNo = u"12312399999"_s;
    });
    ASSERT_EQ(reg->currentId(), a);
    Reading corrected;
    corrected.setText(Field::EDIT_KIMLIKID, QString::number(a));
    corrected.setText(Field::EDIT_SOYADI, u"KARATAŞ"_s);
    saveAskingTheClerk(*reg, corrected);
    search([](SearchCriteria& cr) {
        cr.soyad = u"karataş"_s;
        cr.tcNo.clear();
    });
    EXPECT_EQ(listed(), std::vector<qint64>{a});
    search([](SearchCriteria& cr) {
        cr.soyad = u"çeliktaş"_s;
        cr.showRemoved = true;
    });
    EXPECT_EQ(listed(), (std::vector<qint64>{b, c}));
}

TEST_P(RegisterList, SavingKeepsTheFoldedSearchColumnFilled)
{
    Reading reading;
    reading.setText(Field::EDIT_SOYADI, u"ÖZTÜRK"_s);
    reading.setText(Field::EDIT_ADI, u"AYŞE"_s);
    saveAskingTheClerk(*reg, reading);
    const qint64 id = reading.text(Field::EDIT_KIMLIKID).toLongLong();
    QSqlQuery q =
        reg->database().selectNative(u"SELECT ARAMA FROM KIMLIK WHERE KIMLIKID = ?"_s, {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), searchColumnValue({u"AYŞE"_s, u"ÖZTÜRK"_s, {}, {}, {}}));

    // A corrected surname is found by its new spelling only.
    reading.setText(Field::EDIT_SOYADI, u"ÇAĞLAR"_s);
    saveAskingTheClerk(*reg, reading);
    search([](SearchCriteria& c) { c.soyad = u"caglar"_s; });
    EXPECT_EQ(listed(), std::vector<qint64>{id});
    search([](SearchCriteria& c) { c.soyad = u"ozturk"_s; });
    EXPECT_TRUE(listed().empty());
}

TEST_P(RegisterList, AnOlderRegisterGetsTheSearchColumnFilledOnce)
{
    // A register as an earlier version left it: the table without the
    // search column, and more entries in it than one round of filling takes.
    const int entries = 1203;
    {
        std::unique_ptr<Database> old = Database::open(connectionString);
        old->executeNative(createKimlikTableStatement(old->kind()));
        old->executeNative(u"BEGIN"_s);
        for (int i = 0; i < entries; ++i)
            old->executeNative(
                u"INSERT INTO KIMLIK (SOYADI, ADI, TARIH, SILINDI, AKTARILDI) VALUES (?,?,?,0,0)"_s,
                {i % 3 == 0 ? u"ÖZTÜRK"_s : u"KAYA"_s, u"AD%1"_s.arg(i),
                 old->toDbDateTime(now.date().startOfDay())});
        old->executeNative(u"COMMIT"_s);
    }
    search([](SearchCriteria& c) { c.soyad = u"ozturk"_s; });
    EXPECT_EQ(listed().size(), size_t((entries + 2) / 3));
    QSqlQuery unfilled =
        reg->database().selectNative(u"SELECT count(*) FROM KIMLIK WHERE ARAMA IS NULL"_s);
    ASSERT_TRUE(unfilled.next());
    EXPECT_EQ(unfilled.value(0).toInt(), 0);

    // A desk still running the earlier version adds an entry without the
    // column: the next opening finds it.
    const qint64 late = addEntry({{u"SOYADI"_s, u"ÖZTÜRKMEN"_s}});
    reg->reload();
    EXPECT_EQ(listed().back(), late);
    EXPECT_EQ(listed().size(), size_t((entries + 2) / 3 + 1));
}

TEST_P(RegisterList, OnlyToTransferAndResetOfTheCriteria)
{
    const qint64 sent = addEntry({{u"SOYADI"_s, u"SENT"_s}, {u"AKTARILDI"_s, 2}});
    const qint64 waiting = addEntry({{u"SOYADI"_s, u"WAITING"_s}});
    reg->open();
    reg->setOnlyToTransfer(true);
    EXPECT_EQ(listed(), std::vector<qint64>{waiting});

    search([&](SearchCriteria& c) {
        c.soyad = u"x"_s;
        c.first = QDate(2000, 1, 1);
    });
    reg->clearSearch();
    const SearchCriteria& c = reg->criteria();
    EXPECT_TRUE(c.soyad.isEmpty());
    EXPECT_FALSE(c.onlyToTransfer);
    EXPECT_EQ(c.first, now.date());
    EXPECT_EQ(c.last, now.date());
    // Clearing the ticked box reloaded the list at once.
    EXPECT_EQ(listed(), (std::vector<qint64>{sent, waiting}));
}

TEST_P(RegisterList, ShowCopiesTheEntryIntoTheBoundFields)
{
    const qint64 id = addEntry({{u"SOYADI"_s, u"KAPLAN"_s},
                                {u"ODANO"_s, u"305"_s},
                                {u"TEL"_s, u"0212"_s},
                                {u"DOGUMTARIHI"_s, QDateTime(QDate(1980, 2, 1), QTime(0, 0))},
                                {u"ONYUZ"_s, u"/yok/on.jpg"_s}});
    reg->open();
    Reading reading;
    reading.setText(Field::EDIT_PASS_LINE1, u"ZONE"_s);
    reading.setText(Field::EDIT_ADI, u"eski"_s);
    int shown = 0;
    QObject::connect(reg.get(), &Register::entryShown, [&] { ++shown; });
    reg->show(reading);
    EXPECT_EQ(reading.text(Field::EDIT_KIMLIKID), QString::number(id));
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"KAPLAN"_s);
    EXPECT_EQ(reading.text(Field::Edit_ODANO), u"305"_s);
    EXPECT_EQ(reading.text(Field::EDIT_TELEFON), u"0212"_s);
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMTARIHI), u"01.02.1980"_s);
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), u"/yok/on.jpg"_s);
    EXPECT_TRUE(reading.text(Field::EDIT_ADI).isEmpty()) << "an empty column empties its field";
    EXPECT_EQ(reading.text(Field::EDIT_PASS_LINE1), u"ZONE"_s) << "zone lines have no column";
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Register::valueText(QDateTime(QDate(1899, 12, 30), QTime(14, 5, 0))), u"14:05:00"_s);
    EXPECT_EQ(Register::valueText(QDateTime(QDate(2024, 5, 13), QTime(14, 5, 0))),
              u"13.05.2024 14:05:00"_s);
}

TEST_P(RegisterList, RemovalAsksHidesAndIsTakenBack)
{
    const qint64 id = addEntry({{u"ADI"_s, u"ALİ"_s}, {u"SOYADI"_s, u"YILMAZ"_s}});
    reg->open();
    ASSERT_EQ(reg->currentId(), id);

    dialogs.queueAnswer(Answer::No);
    removeOrRestoreAskingTheClerk(*reg);
    EXPECT_EQ(dialogs.questions.last(),
              u"ALİ YILMAZ Ait %1ID Nolu Kimlik Kaydını  Silmek  İstiyor musunuz ? "_s.arg(id));
    EXPECT_EQ(listed(), std::vector<qint64>{id}) << "No changes nothing";

    dialogs.queueAnswer(Answer::Yes);
    removeOrRestoreAskingTheClerk(*reg);
    EXPECT_TRUE(listed().empty()) << "hidden after the reload";
    EXPECT_EQ(stored(id, u"SILINDI"_s).toInt(), 1);
    EXPECT_EQ(entryCount(), 1) << "a mark, never a deletion";

    reg->setShowRemoved(true);
    ASSERT_EQ(listed(), std::vector<qint64>{id});
    dialogs.queueAnswer(Answer::Yes);
    removeOrRestoreAskingTheClerk(*reg);
    EXPECT_EQ(dialogs.questions.last(),
              u"ALİ YILMAZ Ait %1ID Nolu Kimlik Kaydını  Geri Almak  İstiyor musunuz ? "_s.arg(id));
    EXPECT_EQ(stored(id, u"SILINDI"_s).toInt(), 0);

    // With no current entry the command does nothing.
    search([](SearchCriteria& c) { c.soyad = u"nobody"_s; });
    removeOrRestoreAskingTheClerk(*reg);
    EXPECT_EQ(dialogs.questions.size(), 3);
}

TEST_P(RegisterList, EmptyRemovalMarksAndTheirRepair)
{
    const qint64 id = addEntry({{u"SOYADI"_s, u"BOŞ"_s}, {u"SILINDI"_s, QVariant()}});
    reg->open();
    if (onPostgres()) {
        // On a server an empty mark counts as not removed.
        EXPECT_EQ(listed(), std::vector<qint64>{id});
    } else {
        // A Jet register lists only a false mark.
        EXPECT_TRUE(listed().empty());
    }
    reg->repairRemovalMarks();
    EXPECT_EQ(stored(id, u"SILINDI"_s).toInt(), 0);
    EXPECT_FALSE(stored(id, u"SILINDI"_s).isNull());
    reg->reload();
    EXPECT_EQ(listed(), std::vector<qint64>{id});
}

TEST_P(RegisterList, TransferCountRisesOnTheCurrentEntry)
{
    const qint64 id = addEntry({{u"SOYADI"_s, u"AKTAR"_s}, {u"AKTARILDI"_s, QVariant()}});
    reg->open();
    int changed = -1;
    QObject::connect(reg.get(), &Register::rowChanged, [&](int row) { changed = row; });
    reg->countTransfer();
    reg->countTransfer();
    EXPECT_EQ(stored(id, u"AKTARILDI"_s).toInt(), 2);
    EXPECT_EQ(reg->value(reg->currentRow(), col::AKTARILDI).toInt(), 2);
    EXPECT_EQ(changed, reg->currentRow());
}

TEST_P(RegisterList, TransferCountWithoutACurrentEntryStartsAnEntryOfItsOwn)
{
    reg->open();
    ASSERT_FALSE(reg->hasCurrent());
    reg->countTransfer();
    ASSERT_TRUE(reg->hasCurrent());
    const qint64 id = *reg->currentId();
    EXPECT_EQ(stored(id, u"AKTARILDI"_s).toInt(), 1);
    EXPECT_TRUE(stored(id, u"SOYADI"_s).isNull());
    EXPECT_EQ(stored(id, u"SILINDI"_s).toInt(), 0);
}

TEST_P(RegisterList, ManyRowsAreFetchedAsTheyAreNeeded)
{
    Database& db = reg->database();
    db.executeNative(u"BEGIN"_s);
    std::vector<qint64> ids;
    for (int i = 0; i < 300; ++i)
        ids.push_back(addEntry({{u"SOYADI"_s, u"S%1"_s.arg(i)}}));
    db.executeNative(u"COMMIT"_s);
    reg->open();
    ASSERT_EQ(listed(), ids);
    for (int row : {0, 150, 299, 1, 298})
        EXPECT_EQ(reg->value(row, col::SOYADI).toString(), u"S%1"_s.arg(row));
}

// A long list opens on its newest entries; the older ones come a page at a
// time before them, the current entry staying where it is, and the count of
// all of them follows.
TEST_P(RegisterList, ALongListFindsItsOlderRowsAsAskedAndCountsThemAll)
{
    Database& db = reg->database();
    db.executeNative(u"BEGIN"_s);
    std::vector<qint64> ids;
    for (int i = 0; i < 1500; ++i)
        ids.push_back(addEntry({{u"SOYADI"_s, i % 3 == 0 ? u"KAYA%1"_s.arg(i) : u"DEMİR"_s},
                                {u"TARIH"_s, QDateTime(now.date().addDays(-i / 500), QTime(0, 0))}}));
    db.executeNative(u"COMMIT"_s);
    std::vector<qint64> kaya;
    for (size_t i = 0; i < ids.size(); i += 3)
        kaya.push_back(ids[i]);

    struct Case {
        const char* what;
        std::function<void(SearchCriteria&)> set;
        std::vector<qint64> found;
    };
    const Case cases[] = {
        {"all dates", [](SearchCriteria& c) { c.first = QDate(1999, 1, 1); }, ids},
        {"a two-letter part over all dates",
         [](SearchCriteria& c) {
             c.first = QDate(1999, 1, 1);
             c.soyad = u"ka"_s;
         },
         kaya},
        {"a part long enough for the index",
         [](SearchCriteria& c) {
             c.first = QDate(1999, 1, 1);
             c.soyad = u"kaya"_s;
         },
         kaya},
        {"today's", [](SearchCriteria&) {}, std::vector<qint64>(ids.begin(), ids.begin() + 500)},
    };
    for (const Case& c : cases) {
        search([&](SearchCriteria& criteria) {
            criteria.first = criteria.last = now.date();
            criteria.soyad.clear();
            c.set(criteria);
        });
        const int first = reg->rowCount();
        ASSERT_GT(first, 0) << c.what;
        ASSERT_LT(size_t(first), c.found.size()) << c.what << ": a page, not the whole list";
        EXPECT_TRUE(reg->hasOlderRows()) << c.what;
        EXPECT_FALSE(reg->matchCount().has_value()) << c.what << ": not counted yet";
        EXPECT_EQ(reg->idAt(0), c.found[c.found.size() - size_t(first)]) << c.what;
        EXPECT_EQ(reg->currentId(), c.found.back()) << c.what << ": stands on the newest";

        QSignalSpy counted(reg.get(), &Register::matchesCounted);
        reg->countMatches();
        ASSERT_TRUE(counted.count() == 1 || counted.wait(10000)) << c.what;
        EXPECT_EQ(counted.takeFirst().at(0).toLongLong(), qint64(c.found.size())) << c.what;

        // The clerk stands on an entry and scrolls up.
        reg->setCurrentRow(reg->rowCount() - 3);
        const qint64 current = *reg->currentId();
        QSignalSpy prepended(reg.get(), &Register::rowsPrepended);
        const int added = reg->fetchOlderRows();
        ASSERT_GT(added, 0) << c.what;
        ASSERT_EQ(prepended.count(), 1);
        EXPECT_EQ(prepended.takeFirst().at(0).toInt(), added);
        EXPECT_EQ(reg->rowCount(), first + added);
        EXPECT_EQ(reg->currentId(), current) << c.what << ": the current entry stays";
        EXPECT_EQ(reg->value(reg->currentRow(), col::KIMLIKID).toLongLong(), current);
        EXPECT_EQ(listed(), c.found) << c.what;
        EXPECT_FALSE(reg->hasOlderRows());
        EXPECT_EQ(reg->matchCount().value_or(-1), qint64(c.found.size())) << c.what;
    }

    // An entry saved after the count is in it; a reload forgets a count.
    search([](SearchCriteria& c) {
        c.first = QDate(1999, 1, 1);
        c.soyad.clear();
    });
    EXPECT_EQ(reg->countMatchesNow(), 1500);
    Reading reading;
    reading.setText(Field::EDIT_SOYADI, u"YENİ"_s);
    reg->save(reading);
    EXPECT_EQ(reg->matchCount().value_or(-1), 1501);
    EXPECT_EQ(reg->currentId(), reading.text(Field::EDIT_KIMLIKID).toLongLong());
    reg->reload();
    EXPECT_FALSE(reg->matchCount().has_value());
    EXPECT_EQ(reg->countMatchesNow(), 1501);
}

INSTANTIATE_TEST_SUITE_P(Backends, RegisterList,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

} // namespace
