// SPDX-License-Identifier: Apache-2.0
// vesikon-bench-register: times the register on a large table.
//
//   vesikon-bench-register [--entries N] [--folder DIR] [--runs R]
//                          [--connection "Provider=PostgreSQL;..."]
//
// Fills the register (once; a register that already holds N entries is
// reused) with entries spread over the days up to today, about a thousand a
// day, then times, as the clerk meets them: the default list (today's
// entries), a search by part of a surname and by part of a TC number over all
// dates (as the duplicate question searches) and over today, searches typed
// without Turkish letters, and one save. Entries are filled in as a program
// without the folded search column would write them, so the first run also
// times filling that column for all of them, once, as an upgraded register
// does. Each figure is the median of R runs; a list run includes connecting.
// A list shows its newest rows first; the count of all its matches, which
// follows them, is timed apart.
#include "ToolCommandLine.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "app/Settings.h"
#include "register/KimlikTable.h"
#include "register/Register.h"
#include "register/RegisterSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vesikon;

namespace {

// The common surnames. surname() draws from them for 40 of 100 entries, so with 35 names each
// stands in about 1.1 % of the table.
const char16_t* const surnames[] = {
    u"YILMAZ",  u"KAYA",      u"DEMİR",   u"ŞAHİN",  u"ÇELİK",   u"YILDIZ",   u"YILDIRIM",
    u"ÖZTÜRK",  u"AYDIN",     u"ÖZDEMİR", u"ARSLAN", u"DOĞAN",   u"KILIÇ",    u"ASLAN",
    u"ÇETİN",   u"KARA",      u"KOÇ",     u"KURT",   u"ÖZKAN",   u"ŞİMŞEK",   u"MÜLLER",
    u"SCHMIDT", u"SCHNEIDER", u"FISCHER", u"WEBER",  u"PEETERS", u"JANSSENS", u"SMITH",
    u"IVANOV",  u"PETROVA",   u"GARCIA",  u"ROSSI",  u"DUBOIS",  u"NOWAK",    u"HANSEN"};
// Used for both the given name and the father's name.
const char16_t* const names[] = {u"MEHMET", u"MUSTAFA", u"AHMET", u"ALİ",  u"HÜSEYİN",
                                 u"HASAN",  u"İBRAHİM", u"FATMA", u"AYŞE", u"EMİNE",
                                 u"HATİCE", u"ZEYNEP",  u"ELİF",  u"HANS", u"ANNA",
                                 u"PETER",  u"MARIA",   u"JOHN",  u"OLGA", u"LUCAS"};

// Surnames as a register meets them: a few very common ones and a long tail.
QString surname(QRandomGenerator& rng)
{
    // bounded(100) gives 0 to 99, so values 0 to 39 take a common name and the other 60 fall
    // through to the made-up ones.
    if (rng.bounded(100) < 40)
        return QString::fromUtf16(surnames[rng.bounded(int(std::size(surnames)))]);
    // The one empty entry among 20 lets a syllable begin with its vowel.
    static const char16_t* const onsets[] = {u"B", u"C", u"Ç", u"D", u"G", u"K", u"L",
                                             u"M", u"N", u"P", u"R", u"S", u"Ş", u"T",
                                             u"V", u"Y", u"Z", u"H", u"F", u""};
    static const char16_t* const vowels[] = {u"A", u"E", u"I", u"İ", u"O", u"Ö", u"U", u"Ü"};
    // The empty string stands here twice, which leaves two syllables in ten open.
    static const char16_t* const codas[] = {u"",  u"",  u"N", u"R", u"L",
                                            u"K", u"Z", u"Ş", u"T", u"M"};
    QString name;
    // Two or three syllables of one to three letters each, so the made-up names have 2 to 9
    // letters.
    const int syllables = 2 + int(rng.bounded(2));
    for (int i = 0; i < syllables; ++i) {
        name += QString::fromUtf16(onsets[rng.bounded(int(std::size(onsets)))]);
        name += QString::fromUtf16(vowels[rng.bounded(int(std::size(vowels)))]);
        name += QString::fromUtf16(codas[rng.bounded(int(std::size(codas)))]);
    }
    return name;
}

// Needs at least one value. For an even count it takes the upper of the two middle ones, not their
// mean: {1, 2, 3, 4} gives 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Calls f runs times and returns the median in milliseconds; runs must be at least 1. There is no
// warm-up call, so the first and often slower one is among the values, where the median keeps it
// from weighing much.
double timeIt(int runs, const std::function<void()>& f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

// Counts all rows, whatever their SILINDI value, and gives 0 if the query returns no row.
qint64 entryCount(Register& reg)
{
    QSqlQuery q = reg.database().selectNative(QStringLiteral("SELECT count(*) FROM KIMLIK"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Adds the rows numbered have to wanted - 1, so a register that is partly filled is topped up and
// not started again. Expects have to be smaller than wanted.
void fill(Register& reg, qint64 have, qint64 wanted)
{
    Database& db = reg.database();
    // A fixed seed, so that filling from the same start gives the same names and numbers each
    // time. The dates still depend on today.
    QRandomGenerator rng(20240513);
    const QDate today = QDate::currentDate();
    // About a thousand entries a day: 1,000,000 are spread over 1000 days. Fewer than 2000 all
    // fall on one day, today.
    const qint64 days = std::max<qint64>(1, wanted / 1000);
    QElapsedTimer t;
    t.start();
    // The placeholders are filled by position, so the bound values below must keep the order of
    // these 16 columns. The folded search column is left out on purpose; main() has it filled
    // afterwards.
    const QString sql = QStringLiteral("INSERT INTO KIMLIK (BELGETIPI, TCNO, SOYADI, ADI, BABAADI, "
                                       "DOGUMYERI, DOGUMTARIHI, PASS_NO, PASS_UYRUK, "
                                       "ODANO, ONYUZ, KAYITZAMANI, TARIH, SAAT, SILINDI, "
                                       "AKTARILDI) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const int batch = 20000;
    // One transaction for each 20,000 rows, as a commit per row would take far longer. 50,000 rows
    // go in as 20,000, 20,000 and 10,000.
    for (qint64 i = have; i < wanted; i += batch) {
        db.executeNative(QStringLiteral("BEGIN"));
        QSqlQuery q(db.handle());
        q.prepare(sql);
        for (qint64 n = i; n < std::min(wanted, i + batch); ++n) {
            const bool turkish = rng.bounded(100) < 70;
            // Maps the row number evenly onto the days, oldest first. With 1,000,000 rows, n = 0
            // falls 999 days back, and from n = 999,000 on the offset is -999 + 999, which is
            // today.
            const QDate day = today.addDays(-(days - 1) + n * days / wanted);
            // From 08:00:00 to 19:59:59, as the added seconds run from 0 to 43,199.
            const QDateTime at(day, QTime(8, 0).addSecs(int(rng.bounded(12 * 3600))));
            q.addBindValue(turkish ? QStringLiteral("NÜFUS CUZDANI") : QStringLiteral("PASAPORT"));
            // Always 11 digits: the smallest is 10000000000 and the largest 99999998999. The cast
            // comes before the multiplication because the product does not fit an int. The last
            // three digits follow the row number.
            q.addBindValue(turkish ? QStringLiteral("%1").arg(10000000000LL +
                                                              qint64(rng.bounded(89999999)) * 1000 +
                                                              n % 1000)
                                   : QString());
            q.addBindValue(surname(rng));
            q.addBindValue(QString::fromUtf16(names[rng.bounded(int(std::size(names)))]));
            q.addBindValue(QString::fromUtf16(names[rng.bounded(int(std::size(names)))]));
            q.addBindValue(QStringLiteral("ANKARA"));
            // Days stop at 28 so that each month gives a valid date; the years run from 1950 to
            // 2004.
            q.addBindValue(db.toDbDateTime(QDate(1950 + int(rng.bounded(55)),
                                                 1 + int(rng.bounded(12)), 1 + int(rng.bounded(28)))
                                               .startOfDay()));
            // U and eight digits, filled with zeros on the left: 42 becomes U00000042.
            q.addBindValue(
                turkish ? QString()
                        : QStringLiteral("U%1").arg(rng.bounded(99999999), 8, 10, QChar(u'0')));
            q.addBindValue(turkish ? QStringLiteral("TC") : QStringLiteral("D"));
            q.addBindValue(QString::number(100 + rng.bounded(400)));
            q.addBindValue(QStringLiteral("/srv/vesikon/Archive/kimlik%1.jpg").arg(n));
            q.addBindValue(db.toDbDateTime(at));
            // The moment of the entry is stored three ways: KAYITZAMANI has day and time, TARIH
            // the day at midnight, and SAAT the time on the fixed day 30.12.1899.
            q.addBindValue(db.toDbDateTime(day.startOfDay()));
            q.addBindValue(db.toDbDateTime(QDateTime(QDate(1899, 12, 30), at.time())));
            q.addBindValue(0);
            // AKTARILDI is 0 for about one entry in three.
            q.addBindValue(rng.bounded(3) == 0 ? 0 : 1);
            if (!q.exec()) {
                std::fprintf(stderr, "insert failed\n");
                // The current batch is not committed then. Batches before it stay, and the next
                // run counts them and goes on from there.
                std::exit(1);
            }
        }
        // Ends the prepared statement before the transaction is committed.
        q.finish();
        db.executeNative(QStringLiteral("COMMIT"));
        std::fprintf(stderr, "\r%lld entries", static_cast<long long>(std::min(wanted, i + batch)));
    }
    // After a bulk load PostgreSQL's planner needs fresh statistics to choose its plans well;
    // without them the searches could be timed on a poor plan.
    if (db.kind() == DatabaseKind::PostgreSQL)
        db.executeNative(QStringLiteral("ANALYZE KIMLIK"));
    std::fprintf(stderr, "\nfilled in %.1f s\n", double(t.elapsed()) / 1000.0);
}

// Parts of stored entries to search for, so that a search finds rows.
struct SearchParts {
    QString tc;      // six digits of a stored identity number
    QString surname; // five letters from the second of a long stored surname
};

SearchParts partsOfStoredEntries(Register& reg, qint64 total)
{
    SearchParts parts;
    QSqlQuery sample =
        reg.database().selectNative(QStringLiteral("SELECT TCNO FROM KIMLIK WHERE TCNO IS NOT "
                                                   "NULL AND KIMLIKID > ? ORDER BY KIMLIKID"),
                                    {total / 2});
    sample.next();
    parts.tc = sample.value(0).toString().mid(3, 6);
    sample.finish();
    QSqlQuery tail = reg.database().selectNative(
        QStringLiteral("SELECT SOYADI FROM KIMLIK WHERE KIMLIKID > ? AND length(SOYADI) >= 7 "
                       "ORDER BY KIMLIKID"),
        {total / 3});
    tail.next();
    parts.surname = tail.value(0).toString().mid(1, 5).toLower();
    tail.finish();
    return parts;
}

// The list as the clerk's searches load it, each timed over `runs` loads.
void benchSearches(Register& reg, int runs, const SearchParts& parts)
{
    const QDate today = QDate::currentDate();
    // The list as the clerk first sees it (its newest rows, the current one
    // read), then the count of all its matches that follows.
    struct Figures {
        double ms = 0;
        int rows = 0;
        double countMs = 0;
        qint64 count = 0;
    };
    auto list = [&](const std::function<void(SearchCriteria&)>& set) {
        SearchCriteria c;
        c.first = c.last = today;
        set(c);
        reg.setCriteria(c);
        Figures f;
        f.ms = timeIt(runs, [&] {
            reg.reload();
            f.rows = reg.rowCount();
            if (reg.hasCurrent())
                reg.rowAt(reg.currentRow());
        });
        std::vector<double> counts;
        for (int i = 0; i < runs; ++i) {
            reg.reload();
            QElapsedTimer t;
            t.start();
            f.count = reg.countMatchesNow();
            counts.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        f.countMs = median(counts);
        return f;
    };
    const auto wide = [](SearchCriteria& c) {
        c.first = QDate(1999, 1, 1);
        c.last = QDate(2099, 1, 1);
    };
    auto report = [](const char* what, const Figures& f) {
        std::printf("%-58s %8.2f ms  (%d rows shown; count %lld follows in %.2f ms)\n", what, f.ms,
                    f.rows, static_cast<long long>(f.count), f.countMs);
    };
    const QString& surnamePart = parts.surname;
    const QString& tcPart = parts.tc;
    report("default list (today)", list([](SearchCriteria&) {}));
    report(qPrintable(QStringLiteral("surname part \"%1\", all dates").arg(surnamePart)),
           list([&](SearchCriteria& c) {
               wide(c);
               c.soyad = surnamePart;
           }));
    report("common surname part \"ztürk\", all dates", list([&](SearchCriteria& c) {
               wide(c);
               c.soyad = QStringLiteral("ztürk");
           }));
    report("surname \"ozturk\" typed without Turkish letters, all dates",
           list([&](SearchCriteria& c) {
               wide(c);
               c.soyad = QStringLiteral("ozturk");
           }));
    report("given name \"ayse\" and surname \"kaya\", all dates", list([&](SearchCriteria& c) {
               wide(c);
               c.ad = QStringLiteral("ayse");
               c.soyad = QStringLiteral("kaya");
           }));
    report("surname \"ozturk\", today",
           list([&](SearchCriteria& c) { c.soyad = QStringLiteral("ozturk"); }));
    report(qPrintable(QStringLiteral("TC part \"%1\", all dates").arg(tcPart)),
           list([&](SearchCriteria& c) {
               wide(c);
               c.tcNo = tcPart;
           }));
    report(qPrintable(QStringLiteral("surname part \"%1\", today").arg(surnamePart)),
           list([&](SearchCriteria& c) { c.soyad = surnamePart; }));
    report(qPrintable(QStringLiteral("TC part \"%1\", today").arg(tcPart)),
           list([&](SearchCriteria& c) { c.tcNo = tcPart; }));
    report("surname part \"ka\" (too short for the index), all dates", list([&](SearchCriteria& c) {
               wide(c);
               c.soyad = QStringLiteral("ka");
           }));
}

// One save, as a read or "&Kaydet" does it: a new entry, then the same
// reading again (an edit of that entry); then a save with the search for an
// entry of the same identity number.
void benchSaves(Register& reg, int runs)
{
    SearchCriteria c;
    c.first = c.last = QDate::currentDate();
    reg.setCriteria(c);
    reg.reload();
    std::vector<double> inserts;
    std::vector<double> edits;
    for (int i = 0; i < runs; ++i) {
        Reading r;
        r.setText(Field::EDIT_TCNO, QStringLiteral("%1").arg(20000000000LL + i));
        r.setText(Field::EDIT_SOYADI, QStringLiteral("ÖLÇÜM"));
        r.setText(Field::EDIT_ADI, QStringLiteral("İLKNUR"));
        r.setText(Field::EDIT_DOGUMTARIHI, QStringLiteral("01.02.1980"));
        r.setText(Field::EDIT_BELGETIPI, QStringLiteral("NÜFUS CUZDANI"));
        QElapsedTimer t;
        t.start();
        reg.save(r);
        inserts.push_back(double(t.nsecsElapsed()) / 1e6);
        r.setText(Field::EDIT_NKO_IL, QStringLiteral("ANKARA"));
        t.restart();
        reg.save(r);
        edits.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%-48s %8.2f ms\n", "save, new entry", median(inserts));
    std::printf("%-48s %8.2f ms\n", "save, same entry again", median(edits));

    AyarYaz(keys::AyniKimlikNoUyar, QStringLiteral("1"));
    std::vector<double> duplicates;
    for (int i = 0; i < runs; ++i) {
        Reading r;
        r.setText(Field::EDIT_TCNO, QStringLiteral("%1").arg(30000000000LL + i));
        r.setText(Field::EDIT_SOYADI, QStringLiteral("ÖLÇÜM"));
        QElapsedTimer t;
        t.start();
        reg.save(r);
        duplicates.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    AyarYaz(keys::AyniKimlikNoUyar, QStringLiteral("0"));
    std::printf("%-48s %8.2f ms\n", "save with the duplicate search", median(duplicates));
}

constexpr const char* kUsage =
    "usage: vesikon-bench-register [--entries N] [--folder DIR] [--runs N] [--connection STRING]\n";

} // namespace

int main(int argc, char** argv)
{
    if (const auto done = vesikon::tools::answerToolCommandLine(
            argc, argv, {"vesikon-bench-register", kUsage, {"--entries", "--folder", "--runs", "--connection"}, {}}))
        return *done;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    qint64 entries = 1000000;
    QString folder = QDir::tempPath() + QStringLiteral("/vesikon-bench-register");
    QString connection;
    int runs = 9;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--entries")
            entries = args[i + 1].toLongLong();
        else if (args[i] == u"--folder")
            folder = args[i + 1];
        else if (args[i] == u"--runs")
            runs = args[i + 1].toInt();
        else if (args[i] == u"--connection")
            connection = args[i + 1];
    }
    QDir().mkpath(folder);
    setProgramFolderOverride(folder);
    RegisterOptions options;
    options.connectionString = connection;

    try {
        Register reg;
        reg.setOptions(options);
        const qint64 have = entryCount(reg);
        if (have < entries)
            fill(reg, have, entries);
        {
            QElapsedTimer t;
            t.start();
            const qint64 filled = fillSearchColumn(reg.database());
            if (filled > 0)
                std::printf("search column filled for %lld entries in %.1f s\n",
                            static_cast<long long>(filled), double(t.elapsed()) / 1000.0);
        }
        const qint64 total = entryCount(reg);
        std::printf("register: %lld entries (%s)\n", static_cast<long long>(total),
                    reg.database().kind() == DatabaseKind::SQLite ? "SQLite" : "server");
        benchSearches(reg, runs, partsOfStoredEntries(reg, total));
        benchSaves(reg, runs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
