// SPDX-License-Identifier: Apache-2.0
// The daily backup into weekday folders.
#include "register/Backup.h"

#include "RegisterFixture.h"
#include "register/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

using Answer = UserDialogs::Answer;

class Backup : public ::testing::Test {
protected:
    void SetUp() override
    {
        statusSink = [this](const QString& text) { status << text; };
        setStatusSink(statusSink);
        backupFolder = home.file(u"Yedek/"_s);
        AyarYaz(keys::OtomatikYedeklemeDizini, backupFolder);
        AyarYaz(keys::ConnectionString, composeDefaultKimlikConnectionString());
        reg = std::make_unique<Register>();
        reg->setClock([] { return testNow(); });
    }
    void TearDown() override { setStatusSink({}); }

    QString dbPath() const { return home.file(u"db/RUVADUZIRIDE.MDB"_s); }

    qint64 save(const QString& surname)
    {
        Reading r;
        r.setText(Field::EDIT_SOYADI, surname);
        saveAskingTheClerk(*reg, r);
        return r.text(Field::EDIT_KIMLIKID).toLongLong();
    }

    // The surnames stored in a copy, read with a connection of its own.
    QStringList surnamesIn(const QString& file)
    {
        auto db = Database::open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + file,
                                 Database::Options{.createMissingFile = false});
        QSqlQuery check = db->selectNative(u"PRAGMA integrity_check"_s);
        EXPECT_TRUE(check.next());
        EXPECT_EQ(check.value(0).toString(), u"ok"_s);
        QStringList names;
        QSqlQuery q = db->selectNative(u"SELECT SOYADI FROM KIMLIK ORDER BY KIMLIKID"_s);
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

    TempProgramFolder home;
    ScriptedDialogs dialogs;
    QStringList status;
    std::function<void(const QString&)> statusSink;
    QString backupFolder;
    std::unique_ptr<Register> reg;
    DialogsBackupClerk clerk;
    const QDate monday{2024, 5, 13};
};

TEST_F(Backup, WeekdayFolders)
{
    const QStringList names{u"Pzt"_s,  u"Sali"_s, u"Cars"_s, u"Pers"_s,
                            u"Cuma"_s, u"Cmts"_s, u"Pazar"_s};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(weekdayFolderName(monday.addDays(i)), names[i]);
}

TEST_F(Backup, DueOnceADayIntoTheWeekdayFolderWithASnapshotOfTheOpenRegister)
{
    save(u"BİRİNCİ"_s);
    save(u"İKİNCİ"_s); // both still in the WAL of the open connection
    reg->open();

    dialogs.queueAnswer(Answer::Yes);
    OtomatikYedekle(reg.get(), backupOptionsFromSettings(), clerk, monday);
    const QString copy = backupFolder + u"Pzt/RUVADUZIRIDE.MDB"_s;
    EXPECT_EQ(dialogs.questions,
              QStringList{u"Bu Gün Yedek Alınması Gerekiyor; Onaylıyor musunuz ?"_s});
    ASSERT_TRUE(QFile::exists(copy));
    EXPECT_EQ(surnamesIn(copy), (QStringList{u"BİRİNCİ"_s, u"İKİNCİ"_s}));
    EXPECT_FALSE(reg->isOpen()) << "the register is closed for the copy";
    ASSERT_GE(status.size(), 2);
    EXPECT_EQ(status[status.size() - 2], u"Yedekleniyor : "_s + dbPath() + u" --> "_s + copy);
    EXPECT_EQ(status.last(), u"Yedeklendi : "_s + dbPath() + u" --> "_s + copy);
    EXPECT_TRUE(QDir(backupFolder + u"Pzt"_s).entryList(QDir::Files).size() == 1)
        << "no temporary left";
    // The copy holds every guest of the register: for the user only.
    EXPECT_EQ(QFileInfo(copy).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(backupFolder + u"Pzt"_s).permissions() &
                  (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
              QFileDevice::Permissions());

    // The second start of the day asks nothing.
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(monday.startOfDay().addSecs(3600), QFileDevice::FileModificationTime));
    f.close();
    OtomatikYedekle(reg.get(), backupOptionsFromSettings(), clerk, monday);
    EXPECT_EQ(dialogs.questions.size(), 1);

    // The next Monday asks again and replaces the copy.
    reg->reload();
    save(u"ÜÇÜNCÜ"_s);
    dialogs.queueAnswer(Answer::Yes);
    OtomatikYedekle(reg.get(), backupOptionsFromSettings(), clerk, monday.addDays(7));
    EXPECT_EQ(dialogs.questions.size(), 2);
    EXPECT_EQ(surnamesIn(copy).size(), 3);
}

TEST_F(Backup, AnsweringNoCopiesNothingAndAsksAgain)
{
    save(u"X"_s);
    dialogs.queueAnswer(Answer::No);
    OtomatikYedekle(reg.get(), backupOptionsFromSettings(), clerk, monday);
    EXPECT_FALSE(QDir(backupFolder).exists());
    dialogs.queueAnswer(Answer::Cancel);
    OtomatikYedekle(reg.get(), backupOptionsFromSettings(), clerk, monday);
    EXPECT_EQ(dialogs.questions.size(), 2);
}

TEST_F(Backup, AnEmptyRegisterIsNotOffered)
{
    // The first start: the register file exists and holds no entry.
    reg->open();
    ASSERT_TRUE(QFile::exists(dbPath()));
    EXPECT_EQ(OtomatikYedekle(reg.get(), backupOptionsFromSettings(), clerk, monday),
              BackupResult::Nothing);
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_FALSE(QDir(backupFolder).exists());

    // The first entry makes it worth a copy, also when it is removed again.
    reg->reload();
    const qint64 id = save(u"X"_s);
    reg->reload();
    reg->remove(id);
    dialogs.queueAnswer(Answer::Yes);
    EXPECT_EQ(OtomatikYedekle(reg.get(), backupOptionsFromSettings(), clerk, monday),
              BackupResult::Copied);
    EXPECT_EQ(dialogs.questions.size(), 1);
}

TEST_F(Backup, FolderWithoutTrailingSlashIsJoinedDirectly)
{
    save(u"X"_s);
    AyarYaz(keys::OtomatikYedeklemeDizini, home.file(u"Yedek"_s));
    dialogs.queueAnswer(Answer::Yes);
    OtomatikYedekle(reg.get(), backupOptionsFromSettings(), clerk, monday.addDays(1));
    EXPECT_TRUE(QFile::exists(home.file(u"YedekSali/RUVADUZIRIDE.MDB"_s)));
}

TEST_F(Backup, StringsThatNameNoFileOrAServer)
{
    struct Case {
        QString connectionString;
        QString status;
    };
    const Case cases[] = {
        {u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + home.file(u"db/ruvaduziride.mdb"_s),
         u"Yedeklenecek Dosya Bulunamadı : "_s},
        {u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + home.file(u"db/YOK.MDB"_s),
         u"Yedeklenecek Dosya Bulunamadı : "_s + home.file(u"db/YOK.MDB"_s)},
        {u"Provider=SQLOLEDB.1;Data Source=otel;Password=x"_s,
         u"SQL Serverda Otomatk Yedekleme Yapılamaz"_s},
        {u"Provider=PostgreSQL;Data Source=otel"_s, u"SQL Serverda Otomatk Yedekleme Yapılamaz"_s},
    };
    save(u"X"_s); // the register file exists, in lower case it is not found all the same
    for (const Case& c : cases) {
        RegisterOptions options;
        options.connectionString = c.connectionString;
        Register named;
        named.setOptions(options);
        status.clear();
        OtomatikYedekle(&named, backupOptionsFromSettings(), clerk, monday);
        EXPECT_EQ(status, QStringList{c.status}) << c.connectionString.toStdString();
    }
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_FALSE(QDir(backupFolder).exists());
}

TEST_F(Backup, AFailedCopyIsShownAndKeepsTheOldCopy)
{
    save(u"X"_s);
    const QString day = backupFolder + u"Pzt/"_s;
    QDir().mkpath(day);
    {
        QFile old(day + u"RUVADUZIRIDE.MDB"_s);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("last week");
        old.setFileTime(monday.addDays(-7).startOfDay(), QFileDevice::FileModificationTime);
    }
    // A folder where the copy would be made under its temporary name: the
    // copy fails, whoever runs the test.
    const QString temp = day + u"RUVADUZIRIDE.MDB.%1.tmp"_s.arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(temp + u"/x"_s));
    dialogs.queueAnswer(Answer::Yes);
    OtomatikYedekle(reg.get(), backupOptionsFromSettings(), clerk, monday);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_FALSE(status.last().startsWith(u"Yedeklendi"_s))
        << "a failed copy is not reported as made";
    EXPECT_TRUE(status.last().startsWith(u"Yedekleniyor : "_s));
    QFile old(day + u"RUVADUZIRIDE.MDB"_s);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("last week"));
}

TEST_F(Backup, AnyOtherFileIsCopiedByteForByte)
{
    const QString source = home.file(u"data.bin"_s);
    QByteArray bytes(100000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ASSERT_TRUE(DosyaKopyala(source, home.file(u"copy.bin"_s)));
    QFile c(home.file(u"copy.bin"_s));
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), bytes);
    QString error;
    EXPECT_FALSE(DosyaKopyala(home.file(u"missing.bin"_s), home.file(u"copy2.bin"_s), &error));
    EXPECT_TRUE(error.contains(u"missing.bin"_s)) << error.toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "the copy shows nothing itself";
    EXPECT_FALSE(QFile::exists(home.file(u"copy2.bin"_s)));
}

TEST_F(Backup, SwitchedOffOnShowDoesNothing)
{
    save(u"X"_s);
    AyarYaz(keys::OtomatikYedekleme, u"0"_s);
    backupOnShow(reg.get(), backupOptionsFromSettings(), clerk);
    EXPECT_TRUE(dialogs.questions.isEmpty());
    AyarYaz(keys::OtomatikYedekleme, u"1"_s);
    backupOnShow(reg.get(), backupOptionsFromSettings(), clerk);
    EXPECT_EQ(dialogs.questions.size(), 1);
}

} // namespace
