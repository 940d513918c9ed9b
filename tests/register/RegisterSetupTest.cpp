// SPDX-License-Identifier: Apache-2.0
// Connecting the register, the built-in connection string, the one-off
// column change and the repair that adds missing columns.
#include "RegisterFixture.h"
#include "app/Errors.h"
#include "app/ProgramFolder.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "register/Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <sys/stat.h>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

QStringList columnsOf(Database& db)
{
    QStringList names = db.columnNames(u"KIMLIK"_s);
    for (QString& n : names)
        n = n.toUpper();
    return names;
}

TEST(RegisterConnection, FirstStartWritesTheBuiltInStringRelativeToTheProgramFolder)
{
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    const QString expected =
        u"Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source="
        u"db/RUVADUZIRIDE.MDB;Mode=Share Deny None;Extended Properties=\"\";Jet OLEDB:System "
        u"database=\"\";"
        u"Jet OLEDB:Registry Path=\"\";Jet OLEDB:Database Password=\"\";Jet OLEDB:Engine Type=5;"
        u"Jet OLEDB:Database Locking Mode=1;Jet OLEDB:Global Partial Bulk Ops=2;"
        u"Jet OLEDB:Global Bulk Transactions=1;Jet OLEDB:New Database Password=\"\";"
        u"Jet OLEDB:Create System Database=False;Jet OLEDB:Encrypt Database=False;"
        u"Jet OLEDB:Don't Copy Locale on Compact=False;Jet OLEDB:Compact Without Replica "
        u"Repair=False;"
        u"Jet OLEDB:SFP=False"_s;
    EXPECT_EQ(composeDefaultKimlikConnectionString(), expected);

    Register reg;
    reg.setOptions(registerOptionsFromSettings());
    reg.open();
    EXPECT_EQ(AyarOku(keys::ConnectionString, u"unset"_s), expected) << "written on first use";
    EXPECT_FALSE(KimlikOnSqlServer());
    // A missing register file becomes a new register with the whole table.
    ASSERT_TRUE(QFile::exists(home.file(u"db/RUVADUZIRIDE.MDB"_s)));
    Database& db = reg.database();
    EXPECT_EQ(db.kind(), DatabaseKind::SQLite);
    // The list's columns and the folded search column.
    EXPECT_EQ(columnsOf(db).size(), kKimlikColumnCount + 1);
    EXPECT_TRUE(columnsOf(db).contains(kSearchColumn.toString(), Qt::CaseInsensitive));
    EXPECT_EQ(reg.rowCount(), 0);
}

// Two desks started at once on one folder: the other desk has made the
// built-in register file and turned it to WAL, and has not made its table
// yet. This desk's start makes the table instead of failing on it.
TEST(RegisterConnection, ABuiltInRegisterMadeByAnotherDeskWithoutItsTableGetsIt)
{
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    QDir().mkpath(home.file(u"db"_s));
    const QString path = home.file(u"db/RUVADUZIRIDE.MDB"_s);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other-desk"_s);
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery(other).exec(u"PRAGMA journal_mode=WAL"_s);
        other.close();
    }
    QSqlDatabase::removeDatabase(u"other-desk"_s);
    ASSERT_GT(QFileInfo(path).size(), 0) << "the other desk's file is no longer empty";
    AyarYaz(keys::ConnectionString, composeDefaultKimlikConnectionString());
    Register reg;
    reg.setOptions(registerOptionsFromSettings());
    reg.open();
    EXPECT_EQ(columnsOf(reg.database()).size(), kKimlikColumnCount + 1);
    EXPECT_EQ(reg.rowCount(), 0);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
}

TEST(RegisterConnection, AFileThatIsNoSqliteDatabaseIsNeitherOpenedNorTouched)
{
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    QDir().mkpath(home.file(u"db"_s));
    const QString path = home.file(u"db/RUVADUZIRIDE.MDB"_s);
    // The start of a Jet 4 file, as an old installation leaves it.
    QFile fixture(QStringLiteral(VESIKON_TEST_DATA_DIR "/broken/not-a-register.mdb"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray access = fixture.readAll();
    ASSERT_TRUE(access.startsWith(QByteArray("\x00\x01\x00\x00Standard Jet DB", 19)));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(access);
    }
    const QDateTime written = QFileInfo(path).lastModified();
    AyarYaz(keys::ConnectionString, composeDefaultKimlikConnectionString());
    Register reg;
    reg.setOptions(registerOptionsFromSettings());
    try {
        reg.open();
        FAIL() << "opened a file that is not a database";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().contains(u"bir SQLite veritabanı değil"_s))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
    // Showing the window reports the same, not a failed table repair.
    EXPECT_THROW(reg.openOrRepair(), EException);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), access) << "the file stays as it was";
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
    EXPECT_FALSE(QFile::exists(path + u"-wal"_s));
}

TEST(RegisterConnection, ARegisterFileThatIsGoneIsReportedNotMadeAgain)
{
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    // A string written by a program folder that has since been moved.
    const QString gone = home.file(u"moved-away/db/RUVADUZIRIDE.MDB"_s);
    AyarYaz(keys::ConnectionString, u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + gone);
    {
        Register reg;
        reg.setOptions(registerOptionsFromSettings());
        try {
            reg.open();
            ADD_FAILURE() << "opened a register that is gone";
        } catch (const EException& e) {
            EXPECT_TRUE(e.message().startsWith(u"Veritabanı dosyası bulunamadı: "_s + gone))
                << e.message().toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(home.file(u"moved-away"_s)));

    // The built-in file, named relative or in full, is made when missing.
    for (const QString& dataSource :
         {u"db/RUVADUZIRIDE.MDB"_s, home.file(u"db/RUVADUZIRIDE.MDB"_s)}) {
        AyarYaz(keys::ConnectionString,
                u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + dataSource);
        {
            Register reg;
            reg.setOptions(registerOptionsFromSettings());
            reg.open();
            EXPECT_EQ(reg.rowCount(), 0);
        }
        EXPECT_TRUE(QFileInfo::exists(home.file(u"db/RUVADUZIRIDE.MDB"_s)));
        QDir(home.file(u"db"_s)).removeRecursively();
    }
}

TEST(RegisterConnection, TheRegisterFileAndItsJournalsAreTheUsersOnly)
{
    const mode_t usual = ::umask(022);
    {
        TempProgramFolder home;
        ScriptedDialogs dialogs;
        Register reg;
        reg.setOptions(registerOptionsFromSettings());
        Reading reading;
        reading.setText(Field::EDIT_SOYADI, u"YILMAZ"_s);
        saveAskingTheClerk(reg, reading);
        // While the connection is open its journal files are there too.
        const QString db = home.file(u"db/RUVADUZIRIDE.MDB"_s);
        EXPECT_EQ(QFileInfo(home.file(u"db"_s)).permissions(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                      QFile::WriteUser | QFile::ExeUser);
        for (const QString& file : {db, db + u"-wal"_s, db + u"-shm"_s}) {
            ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
            EXPECT_EQ(QFileInfo(file).permissions(),
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
                << file.toStdString();
        }
    }
    ::umask(usual);
}

// A register setting that cannot be read is no setting: no default stands
// in for it, and no register file is made in its place.
TEST(RegisterConnection, AnUnreadableConnectionSettingIsRefused)
{
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    QFile ini(home.file(u"Vesikon.Ini"_s));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Kimlik Veritabani]\nConnection String=Provider=PostgreSQL;Data Source=db;Pass" +
              QByteArray(1, '\0') + "word=x\n");
    ini.close();
    Register reg;
    reg.setOptions(registerOptionsFromSettings());
    try {
        reg.open();
        ADD_FAILURE() << "connected without its setting";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().contains(u"[Kimlik Veritabani] bölümünün \"Connection String\""_s))
            << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home.file(u"db"_s)));
    EXPECT_TRUE(reg.connectionString().isEmpty()) << "nothing for the backup either";
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Files that are not this program's register to write: each refused with
// what it is, and left as it was.
TEST(RegisterConnection, ARegisterThatIsNotOursIsNotWrittenInto)
{
    struct Case {
        const char* name;
        std::function<void(QSqlDatabase&)> make;
        mode_t mode; // 0: as made
        QString message;
    };
    const Case cases[] = {
        {"a newer program's register",
         [](QSqlDatabase& db) {
             QSqlQuery(db).exec(u"CREATE TABLE KIMLIK (KIMLIKID INTEGER PRIMARY KEY)"_s);
             QSqlQuery(db).exec(u"CREATE TABLE KIMLIK_CIP (ID INTEGER)"_s);
             QSqlQuery(db).exec(u"PRAGMA user_version = 7"_s);
         },
         0, u"daha yeni bir sürümünün kimlik veritabanı (veritabanı sürümü 7"_s},
        {"another program's database",
         [](QSqlDatabase& db) {
             QSqlQuery(db).exec(u"CREATE TABLE FATURA (NO INTEGER)"_s);
             QSqlQuery(db).exec(u"CREATE TABLE MUSTERI (AD TEXT)"_s);
         },
         0,
         u"bir kimlik veritabanı değil: KIMLIK tablosu yok, başka tablolar var (FATURA, MUSTERI)"_s},
        {"a register no one may write",
         [](QSqlDatabase& db) {
             QSqlQuery(db).exec(u"CREATE TABLE KIMLIK (KIMLIKID INTEGER PRIMARY KEY)"_s);
         },
         0444, u"Kimlik veritabanı dosyası salt okunur"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder home;
        ScriptedDialogs dialogs;
        const QString path = home.file(u"kayit.db"_s);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"maker"_s);
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            c.make(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"maker"_s);
        if (c.mode)
            ::chmod(QFile::encodeName(path).constData(), c.mode);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        RegisterOptions options;
        options.connectionString = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + path;
        Register reg;
        reg.setOptions(options);
        try {
            reg.open();
            ADD_FAILURE() << "opened";
        } catch (const EException& e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << "the file stays as it was";
        EXPECT_FALSE(QFileInfo::exists(path + u"-wal"_s));
    }

    // A file of 0 bytes is a new register all the same, marked as ours.
    TempProgramFolder home;
    const QString empty = home.file(u"yeni.db"_s);
    QFile(empty).open(QIODevice::WriteOnly);
    RegisterOptions options;
    options.connectionString = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source="_s + empty;
    Register reg;
    reg.setOptions(options);
    reg.open();
    EXPECT_EQ(reg.rowCount(), 0);
    QSqlQuery version = reg.database().selectNative(u"PRAGMA user_version"_s);
    ASSERT_TRUE(version.next());
    EXPECT_EQ(version.value(0).toInt(), kRegisterSchemaVersion);
}

QStringList* capturedLog = nullptr;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (capturedLog)
        *capturedLog << text;
}

// A damaged register says so in Turkish and what to do; SQLite's own words
// are in the log.
TEST(RegisterConnection, ADamagedRegisterSaysWhatToDo)
{
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    const QString path = home.file(u"db/RUVADUZIRIDE.MDB"_s);
    {
        Register reg;
        for (int n = 0; n < 300; ++n) {
            Reading reading;
            reading.setText(Field::EDIT_SOYADI, u"KAYIT%1"_s.arg(n));
            reading.setText(Field::EDIT_ADRES, QString(200, QChar(u'a' + n % 26)));
            reg.save(reading);
        }
    }
    {
        // Every page after the first few overwritten, as a failing disk leaves them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 8 * 4096);
        file.seek(4 * 4096);
        file.write(QByteArray(int(file.size()) - 4 * 4096, '\x5A'));
    }
    QFile::remove(path + u"-wal"_s);
    QFile::remove(path + u"-shm"_s);
    QStringList log;
    capturedLog = &log;
    QLoggingCategory::setFilterRules(u"vesikon.*=true"_s);
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    QString message;
    try {
        Register reg;
        reg.open();
        Reading reading;
        reading.setText(Field::EDIT_SOYADI, u"YENI"_s);
        reg.save(reading);
    } catch (const EException& e) {
        message = e.message();
    }
    qInstallMessageHandler(previous);
    capturedLog = nullptr;
    QLoggingCategory::setFilterRules(QString());
    ASSERT_FALSE(message.isEmpty()) << "the damage went unnoticed";
    EXPECT_TRUE(message.contains(u"Veritabanı dosyası bozuk ("_s + path + u")"_s))
        << message.toStdString();
    EXPECT_TRUE(message.contains(u"yedekten"_s)) << message.toStdString();
    EXPECT_FALSE(message.contains(u"malformed"_s)) << message.toStdString();
    EXPECT_TRUE(log.join(u'\n').contains(u"malformed"_s)) << log.join(u'\n').toStdString();
}

TEST(RegisterConnection, UnknownProviderIsAClearError)
{
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    AyarYaz(keys::ConnectionString, u"Provider=MSDAORA;Data Source=x;Password=gizli1"_s);
    Register reg;
    reg.setOptions(registerOptionsFromSettings());
    try {
        reg.open();
        FAIL();
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().contains(u"sağlayıcısı tanınmıyor"_s)) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(u"gizli1"_s));
    }
    EXPECT_TRUE(KimlikOnSqlServer()) << "a string without .Jet. is a server";
}

// Logged lines, to prove that no password reaches the log.

TEST(RegisterConnection, AWrongServerLoginNamesNoPassword)
{
    TestServer server;
    if (!server.present())
        GTEST_SKIP()
            << "VESIKON_TEST_PG_HOST/PORT are not set: no PostgreSQL server to test against";
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    server.password = u"Yanlis-Parola-77"_s;
    QStringList log;
    capturedLog = &log;
    QLoggingCategory::setFilterRules(u"vesikon.*=true"_s);
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    QString message;
    try {
        Database::open(server.connectionString(u"postgres"_s));
    } catch (const EException& e) {
        message = e.message();
    }
    qInstallMessageHandler(previous);
    capturedLog = nullptr;
    QLoggingCategory::setFilterRules(QString());
    ASSERT_FALSE(message.isEmpty()) << "the login must fail";
    EXPECT_TRUE(message.startsWith(u"PostgreSQL veritabanına bağlanılamadı"_s))
        << message.toStdString();
    EXPECT_TRUE(message.contains(u"Password=***"_s)) << message.toStdString();
    EXPECT_FALSE(message.contains(u"Yanlis-Parola-77"_s)) << message.toStdString();
    // What to do, in Turkish; the server's own words in the log only.
    EXPECT_TRUE(message.contains(u"kullanıcı adını ya da parolayı kabul etmedi"_s))
        << message.toStdString();
    EXPECT_FALSE(message.contains(u"authentication"_s)) << message.toStdString();
    EXPECT_TRUE(log.join(u'\n').contains(u"authentication failed"_s))
        << log.join(u'\n').toStdString();
    ASSERT_FALSE(log.isEmpty());
    for (const QString& line : log)
        EXPECT_FALSE(line.contains(u"Yanlis-Parola-77"_s)) << line.toStdString();
}

TEST(RegisterConnection, ASqlServerThatDoesNotAnswerFailsInTimeWithoutThePassword)
{
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    // Nothing listens on port 9 of this machine; FreeTDS gives up at once or
    // at the login timeout.
    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        Database::open(
            u"Provider=SQLOLEDB.1;Data Source=127.0.0.1,9;Initial Catalog=otel;User ID=sa;Password=\"Gizli;Parola-42\";Connect Timeout=3"_s);
    } catch (const EException& e) {
        message = e.message();
    }
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_TRUE(message.startsWith(u"SQL Server veritabanına bağlanılamadı"_s))
        << message.toStdString();
    EXPECT_FALSE(message.contains(u"Parola-42"_s)) << message.toStdString();
    EXPECT_FALSE(message.contains(u"Gizli"_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(u"sunucusuna ulaşılamadı"_s)) << message.toStdString();
    EXPECT_FALSE(message.contains(u"FreeTDS"_s)) << message.toStdString();
}

class RegisterSetup : public RegisterTest {};

TEST_P(RegisterSetup, OneOffColumnChangeRunsOnceAndThenStays)
{
    EXPECT_EQ(AyarOku(keys::VeritabaniGuncellemeleri), u"0"_s);
    runOneOffColumnChange(*reg);
    EXPECT_EQ(AyarOku(keys::VeritabaniGuncellemeleri), u"1"_s);
    // With the flag at "1" nothing runs, even against a table that would refuse it.
    reg->database().executeNative(u"ALTER TABLE KIMLIK DROP COLUMN AKTARILDI"_s);
    EXPECT_NO_THROW(runOneOffColumnChange(*reg));
    // With the flag back at "0" the refused change raises and the flag keeps "0".
    AyarYaz(keys::VeritabaniGuncellemeleri, u"0"_s);
    EXPECT_THROW(runOneOffColumnChange(*reg), EException);
    EXPECT_EQ(AyarOku(keys::VeritabaniGuncellemeleri), u"0"_s);
}

TEST_P(RegisterSetup, MissingColumnsAreAddedAndTheListOpens)
{
    const qint64 id = addEntry({{u"SOYADI"_s, u"YILMAZ"_s}});
    reg->database().executeNative(u"ALTER TABLE KIMLIK DROP COLUMN PASS_NATIONALID"_s);
    reg->database().executeNative(u"ALTER TABLE KIMLIK DROP COLUMN PASS_IDNO"_s);
    reg->close();

    EXPECT_THROW(reg->open(), EException) << "the list's columns are fixed";
    reg->openOrRepair();
    ASSERT_TRUE(reg->isOpen());
    EXPECT_EQ(listed(), std::vector<qint64>{id});
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    const QStringList names = columnsOf(reg->database());
    EXPECT_TRUE(names.contains(u"PASS_NATIONALID"_s));
    EXPECT_TRUE(names.contains(u"PASS_IDNO"_s));

    // Text (50) on a Jet register, NVarChar (50) on a server: 50 characters either way.
    Reading reading;
    reading.setText(Field::EDIT_PASS_IDNO, QString(60, u'7'));
    saveAskingTheClerk(*reg, reading);
    EXPECT_EQ(stored(reading.text(Field::EDIT_KIMLIKID).toLongLong(), u"PASS_IDNO"_s).toString(),
              QString(50, u'7'));
}

TEST_P(RegisterSetup, AnUnreadableTableIsReportedAndChangesNothing)
{
    reg->database().executeNative(u"DROP TABLE KIMLIK"_s);
    try {
        reg->repairTable();
        ADD_FAILURE() << "repaired a table that cannot be read";
    } catch (const EException& e) {
        EXPECT_EQ(e.message(), u"Alter table yapılamadı !"_s);
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "the register shows nothing itself";
    EXPECT_FALSE(reg->isOpen());
}

INSTANTIATE_TEST_SUITE_P(Backends, RegisterSetup,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

TEST(RegisterSetupServer, AServerTableWithoutItsAutoNumberColumnIsNamedAndStaysClosed)
{
    TestServer server;
    if (!server.present())
        GTEST_SKIP()
            << "VESIKON_TEST_PG_HOST/PORT are not set: no PostgreSQL server to test against";
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    ScratchDatabase scratch(server);
    AyarYaz(keys::ConnectionString, server.connectionString(scratch.name()));
    Register reg;
    reg.setOptions(registerOptionsFromSettings());
    reg.database().executeNative(u"ALTER TABLE KIMLIK DROP COLUMN KIMLIKID"_s);
    reg.close();
    try {
        reg.repairTable();
        ADD_FAILURE() << "the final opening fails";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().startsWith(u"Bu Alan Tipi Bulunamadı; Field Name :KIMLIKID\n"_s))
            << e.message().toStdString();
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(reg.isOpen());
    EXPECT_TRUE(KimlikOnSqlServer());
}

} // namespace

namespace {

TEST(RegisterValues, DateTimesAsSqliteKeepsThemAndOtherWritersLeaveThem)
{
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    auto db = Database::open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=t.db"_s);
    struct Case {
        QString text;
        QDateTime value;
    };
    const Case cases[] = {
        {u"2024-05-13 14:37:52"_s, QDateTime(QDate(2024, 5, 13), QTime(14, 37, 52))},
        {u"2024-05-13"_s, QDateTime(QDate(2024, 5, 13), QTime(0, 0))},
        {u"2024-05-13 14:37"_s, QDateTime(QDate(2024, 5, 13), QTime(14, 37))},
        {u"2024-05-13T14:37:52.5"_s, QDateTime(QDate(2024, 5, 13), QTime(14, 37, 52, 500))},
        {u"1899-12-30 09:05:07"_s, QDateTime(QDate(1899, 12, 30), QTime(9, 5, 7))},
        {u"2024-02-30"_s, QDateTime()},
        {u"13.05.2024"_s, QDateTime()},
        {u"yarın"_s, QDateTime()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db->fromDbDateTime(c.text), c.value) << c.text.toStdString();
    EXPECT_EQ(db->toDbDateTime(cases[0].value).toString(), cases[0].text);
}

} // namespace
