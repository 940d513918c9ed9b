// SPDX-License-Identifier: Apache-2.0
// The guests' data kept no longer than the period: old entries anonymised,
// their pictures and old backup copies removed, every removal logged; and
// one guest's data erased at once on request.
#include "register/Retention.h"

#include "RegisterFixture.h"
#include "app/Errors.h"
#include "register/Database.h"
#include "register/KimlikTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

using Answer = UserDialogs::Answer;

bool removeFile(const QString& path, QString* why)
{
    if (!QFileInfo::exists(path) || QFile::remove(path))
        return true;
    *why = u"cannot remove"_s;
    return false;
}

class Retention : public RegisterTest {
protected:
    // A file of a few bytes, last written at `when`.
    QString makeFile(const QString& relative, const QDateTime& when)
    {
        const QString path = home.file(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("scan");
        f.flush();
        f.setFileTime(when, QFileDevice::FileModificationTime);
        return path;
    }

    // An entry of a guest read `daysAgo` days before today, with both pictures.
    qint64 guestEntry(int daysAgo, const QString& surname)
    {
        const QDate day = now.date().addDays(-daysAgo);
        const QString tag = surname + QString::number(daysAgo);
        return addEntry({{u"TARIH"_s, QDateTime(day, QTime(0, 0))},
                         {u"SAAT"_s, QDateTime(day, QTime(14, 5))},
                         {u"KAYITZAMANI"_s, QDateTime(day, QTime(14, 5))},
                         {u"SOYADI"_s, surname},
                         {u"ADI"_s, u"AYŞE"_s},
                         {u"TCNO"_s, u"10000000146"_s},
                         {u"BELGETIPI"_s, u"T.C. KİMLİK KARTI"_s},
                         {u"DOGUMTARIHI"_s, QDateTime(QDate(1980, 2, 1), QTime(0, 0))},
                         {u"ADRES"_s, u"Atatürk Cad. 5"_s},
                         {u"ODANO"_s, u"204"_s},
                         {u"AKTARILDI"_s, 2},
                         {u"ONYUZ"_s, makeFile(u"Archive/"_s + tag + u"-on.jpg"_s, now)},
                         {u"ARKAYUZ"_s, makeFile(u"Archive/"_s + tag + u"-arka.jpg"_s, now)}});
    }

    QStringList logLines()
    {
        QFile f(log.path());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    RemovalLog log{home.file(kRemovalLogName.toString())};
};

TEST_P(Retention, EntriesOnBothSidesOfThePeriod)
{
    // A period of 30 days: today and the 29 days before it.
    const qint64 old = guestEntry(30, u"ÖZTÜRK"_s);
    const qint64 kept = guestEntry(29, u"YILMAZ"_s);
    const QString oldFront = stored(old, u"ONYUZ"_s).toString();
    const QString oldBack = stored(old, u"ARKAYUZ"_s).toString();
    const QString keptFront = stored(kept, u"ONYUZ"_s).toString();

    const ErasureResult result = eraseExpiredEntries(reg->database(), 30, &removeFile, log, now);
    EXPECT_EQ(result.entries, std::vector<qint64>{old});
    EXPECT_EQ(result.pictures, 2);
    EXPECT_TRUE(result.failures.isEmpty());
    EXPECT_FALSE(QFile::exists(oldFront));
    EXPECT_FALSE(QFile::exists(oldBack));
    EXPECT_TRUE(QFile::exists(keptFront));

    // The anonymised row: date, time, room and the count, marked; nothing else.
    const QDate day = now.date().addDays(-30);
    EXPECT_EQ(stored(old, u"BELGETIPI"_s).toString(), kAnonymisedMark.toString());
    EXPECT_EQ(stored(old, u"TARIH"_s).toDateTime(), QDateTime(day, QTime(0, 0)));
    EXPECT_EQ(stored(old, u"SAAT"_s).toDateTime().time(), QTime(14, 5));
    EXPECT_EQ(stored(old, u"ODANO"_s).toString(), u"204"_s);
    EXPECT_EQ(stored(old, u"AKTARILDI"_s).toInt(), 2);
    for (const KimlikColumn& c : kimlikColumns()) {
        if (isKeptWhenAnonymised(c.name) || c.name == u"BELGETIPI")
            continue;
        EXPECT_TRUE(stored(old, c.name.toString()).isNull()) << c.name.toString().toStdString();
    }
    EXPECT_EQ(stored(kept, u"SOYADI"_s).toString(), u"YILMAZ"_s);
    EXPECT_EQ(stored(kept, u"TCNO"_s).toString(), u"10000000146"_s);

    // The log says what went, when and from which entry, never whose.
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 3);
    const QString stamp = now.toString(Qt::ISODate);
    EXPECT_EQ(lines[0], stamp + u" kayıt %1: arşiv resmi silindi"_s.arg(old));
    EXPECT_EQ(lines[2],
              stamp + u" kayıt %1: kişisel bilgiler silindi, kayıt anonimleştirildi"_s.arg(old));
    for (const QString& line : lines)
        for (const QString& personal : {u"ÖZTÜRK"_s, u"AYŞE"_s, u"10000000146"_s, u"jpg"_s})
            EXPECT_FALSE(line.contains(personal)) << line.toStdString();

    // A second run finds nothing more; a period of 0 keeps everything.
    EXPECT_TRUE(eraseExpiredEntries(reg->database(), 30, &removeFile, log, now).entries.empty());
    EXPECT_TRUE(
        eraseExpiredEntries(reg->database(), 0, &removeFile, log, now.addYears(5)).entries.empty());
    EXPECT_EQ(logLines().size(), 3);
    // The anonymised entry is still listed and searchable by its day.
    search([&](SearchCriteria& c) { c.first = day; });
    EXPECT_EQ(listed(), (std::vector<qint64>{old, kept}));
}

TEST_P(Retention, APictureThatStaysKeepsItsEntryForTheNextRun)
{
    const qint64 old = guestEntry(40, u"KARA"_s);
    const auto refuse = [](const QString&, QString* why) {
        *why = u"busy"_s;
        return false;
    };
    const ErasureResult result = eraseExpiredEntries(reg->database(), 30, refuse, log, now);
    EXPECT_TRUE(result.entries.empty());
    EXPECT_EQ(result.failures.size(), 2);
    EXPECT_EQ(stored(old, u"SOYADI"_s).toString(), u"KARA"_s)
        << "no entry without its data naming a picture still there";
    EXPECT_EQ(eraseExpiredEntries(reg->database(), 30, &removeFile, log, now).entries,
              std::vector<qint64>{old});
}

TEST_P(Retention, TheSettingAndTheEdge)
{
    for (const auto& [text, days] : {std::pair{u"30"_s, 30},
                                     {u" 7 "_s, 7},
                                     {u"0"_s, 0},
                                     {u"-3"_s, 0},
                                     {u"otuz"_s, 0},
                                     {u""_s, 0}}) {
        AyarYaz(keys::SaklamaSuresi, text);
        EXPECT_EQ(retentionOptionsFromSettings().days, days) << text.toStdString();
    }
    const qint64 old = guestEntry(31, u"ŞAHİN"_s);
    reg->open();
    RetentionOptions options = retentionOptionsFromSettings();
    EXPECT_TRUE(applyRetention(*reg, options, &removeFile, now).entries.empty())
        << "0 keeps everything";
    options.days = 30;
    EXPECT_EQ(applyRetention(*reg, options, &removeFile, now).entries, std::vector<qint64>{old});
    EXPECT_TRUE(QFile::exists(programRemovalLog().path()));
}

// Erasing one guest while a second desk on the same register and program
// folder stores the read of another guest: that read is left alone.
TEST_P(Retention, AnErasureLeavesAnotherDesksReadAlone)
{
    const qint64 erased = guestEntry(0, u"ERASED"_s);
    const QString front = stored(erased, u"ONYUZ"_s).toString();
    Register second;
    second.setOptions(registerOptionsFromSettings());
    second.setClock([this] { return now; });
    second.setCriteria(reg->criteria());
    second.open();
    Reading read;
    read.setText(Field::EDIT_SOYADI, u"SECOND"_s);
    read.setText(Field::EDIT_ADI, u"DESK"_s);
    saveAskingTheClerk(second, read); // the read's first side
    const qint64 other = read.text(Field::EDIT_KIMLIKID).toLongLong();
    // The second desk's working file of its read, and a leftover of a crash.
    const QDateTime wall = QDateTime::currentDateTime();
    const QString live = makeFile(u"temp/lastimage-abcdefghij"_s, wall);
    const QString leftover = makeFile(u"temp/lastimage-klmnopqrst"_s, wall.addSecs(-3600));

    reg->open();
    reg->setCurrentRow(0);
    ASSERT_EQ(reg->currentId(), erased);
    dialogs.queueAnswer(Answer::Yes);
    EXPECT_TRUE(eraseCurrentGuestAskingTheClerk(*reg, &removeFile, wall));
    EXPECT_EQ(dialogs.questions, QStringList{kEraseGuestQuestion.toString()});
    EXPECT_FALSE(QFile::exists(front));
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(live)) << "a read in progress keeps its working file";
    EXPECT_EQ(stored(erased, u"BELGETIPI"_s).toString(), kAnonymisedMark.toString());

    read.setText(Field::EDIT_BABAADI, u"ALİ"_s); // the read's second side
    saveAskingTheClerk(second, read);
    EXPECT_EQ(read.text(Field::EDIT_KIMLIKID).toLongLong(), other);
    EXPECT_EQ(stored(other, u"SOYADI"_s).toString(), u"SECOND"_s);
    EXPECT_EQ(stored(other, u"BABAADI"_s).toString(), u"ALİ"_s);

    // Declined: nothing erased.
    const qint64 third = guestEntry(0, u"THIRD"_s);
    reg->reload();
    reg->setCurrentRow(reg->rowCount() - 1);
    ASSERT_EQ(reg->currentId(), third);
    dialogs.queueAnswer(Answer::No);
    EXPECT_FALSE(eraseCurrentGuestAskingTheClerk(*reg, &removeFile, wall));
    EXPECT_EQ(stored(third, u"SOYADI"_s).toString(), u"THIRD"_s);
}

TEST_P(Retention, BackupCopiesOlderThanThePeriod)
{
    const QString folder = home.file(u"Yedek/"_s);
    const QString old = makeFile(u"Yedek/Pzt/RUVADUZIRIDE.MDB"_s, now.addDays(-8));
    const QString recent = makeFile(u"Yedek/Sali/RUVADUZIRIDE.MDB"_s, now.addDays(-6));
    const QString other = makeFile(u"Yedek/notes.txt"_s, now.addDays(-30));
    EXPECT_TRUE(removeExpiredBackups(folder, 0, log, now).isEmpty());
    EXPECT_EQ(removeExpiredBackups(folder, 7, log, now), QStringList{old});
    EXPECT_TRUE(QFile::exists(recent));
    EXPECT_TRUE(QFile::exists(other)) << "only the weekday copies";
    EXPECT_EQ(logLines(),
              QStringList{now.toString(Qt::ISODate) + u" yedek kopya silindi: "_s + old});
}

INSTANTIATE_TEST_SUITE_P(Backends, Retention,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

} // namespace
