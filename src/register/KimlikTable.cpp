#include "KimlikTable.h"

#include "Database.h"
#include "app/Errors.h"

#include <QLoggingCategory>
#include <QSqlQuery>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcKimlik, "vesikon.register")

using K = ColumnKind;

// clang-format off
const std::array<KimlikColumn, kKimlikColumnCount> columns{{
    {u"KIMLIKID",           K::AutoNumber, 0,   u"ID"},
    {u"BELGETIPI",          K::Text,       30,  u"Belge Tipi"},
    {u"SERI",               K::Text,       15,  u"Seri"},
    {u"SERINO",             K::Text,       15,  u"Seri No"},
    {u"TCNO",               K::Text,       25,  u"TC No"},
    {u"SOYADI",             K::Text,       25,  u"Soyadı"},
    {u"ADI",                K::Text,       25,  u"Adı"},
    {u"BABAADI",            K::Text,       25,  u"Baba Adı"},
    {u"ANAADI",             K::Text,       25,  u"Ana Adı"},
    {u"DOGUMYERI",          K::Text,       25,  u"Doğum Yeri"},
    {u"DOGUMTARIHI",        K::DateTime,   0,   u"D. Tarihi"},
    {u"MEDENIHALI",         K::Text,       1,   u"Mhali"},
    {u"DINI",               K::Text,       15,  u"Dini"},
    {u"KANGRUBU",           K::Text,       10,  u"Kan Gurubu"},
    {u"NKO_IL",             K::Text,       15,  u""},
    {u"NKO_ILCE",           K::Text,       20,  u""},
    {u"NKO_MAHALLEKOY",     K::Text,       20,  u""},
    {u"NKO_CILTNO",         K::Text,       8,   u""},
    {u"NKO_AILESIRANO",     K::Text,       8,   u""},
    {u"NKO_SIRANO",         K::Text,       8,   u""},
    {u"C_VERILDIGIYER",     K::Text,       15,  u""},
    {u"C_VERILISNEDENI",    K::Text,       15,  u""},
    {u"C_KAYITNO",          K::Text,       10,  u""},
    {u"C_VERILISTARIHI",    K::DateTime,   0,   u""},
    {u"SB_VERILDIGIILILCE", K::Text,       15,  u""},
    {u"SB_BELGENO",         K::Text,       15,  u""},
    {u"SB_SINIF",           K::Text,       5,   u""},
    {u"SB_DUZENLEYEN",      K::Text,       15,  u""},
    {u"SB_VERILDIGITARIH",  K::DateTime,   0,   u""},
    {u"KAYITZAMANI",        K::DateTime,   0,   u""},
    {u"KAYITEDEN",          K::Text,       30,  u""},
    {u"KAYITNOTU",          K::Text,       255, u""},
    {u"CEP",                K::Text,       20,  u""},
    {u"ONYUZ",              K::Text,       255, u""},
    {u"ARKAYUZ",            K::Text,       255, u""},
    {u"PASS_NO",            K::Text,       50,  u"Pass No"},
    {u"PASS_EXPIRE",        K::DateTime,   0,   u""},
    {u"PASS_UYRUK",         K::Text,       15,  u"Uyruk"},
    {u"PASS_CINSIYET",      K::Text,       15,  u"Cins"},
    {u"TEL",                K::Text,       50,  u""},
    {u"EMAIL",              K::Text,       50,  u""},
    {u"ADRES",              K::Text,       200, u""},
    {u"ODANO",              K::Text,       50,  u""},
    {u"CITARIHI",           K::DateTime,   0,   u""},
    {u"COUTTARIHI",         K::DateTime,   0,   u""},
    {u"YAKINLARI",          K::Text,       200, u""},
    {u"TARIH",              K::DateTime,   0,   u"Tarih"},
    {u"SAAT",               K::DateTime,   0,   u"Saat"},
    {u"SILINDI",            K::Boolean,    0,   u""},
    {u"PASS_NATIONALID",    K::Text,       50,  u""},
    {u"PASS_IDNO",          K::Text,       50,  u""},
    {u"AKTARILDI",          K::Integer,    0,   u""},
}};
// clang-format on

const std::array<int, 5> searched{col::ADI, col::SOYADI, col::ODANO, col::TCNO, col::PASS_NO};

QString columnType(const KimlikColumn& c, DatabaseKind kind)
{
    switch (c.kind) {
    case K::AutoNumber:
        switch (kind) {
        case DatabaseKind::SQLite:
            return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case DatabaseKind::PostgreSQL:
            return QStringLiteral("SERIAL PRIMARY KEY");
        case DatabaseKind::SqlServer:
            return QStringLiteral("INT IDENTITY(1,1) PRIMARY KEY");
        }
        break;
    case K::Text:
        return (kind == DatabaseKind::SqlServer ? QStringLiteral("NVARCHAR(%1)")
                                                : QStringLiteral("VARCHAR(%1)"))
            .arg(c.size);
    case K::DateTime:
        return kind == DatabaseKind::PostgreSQL ? QStringLiteral("TIMESTAMP")
                                                : QStringLiteral("DATETIME");
    case K::Boolean:
        return kind == DatabaseKind::SqlServer ? QStringLiteral("BIT") : QStringLiteral("SMALLINT");
    case K::Integer:
        return QStringLiteral("INTEGER");
    }
    return {};
}

// Runs index DDL that may be refused; a refusal costs speed, not function.
bool tryExecute(Database& db, const QString& statement)
{
    try {
        db.executeNative(statement);
        return true;
    } catch (const EException& e) {
        qCWarning(lcKimlik).noquote() << "index not made:" << e.message();
        return false;
    }
}

QStringList existingNames(Database& db, const QString& query)
{
    QStringList names;
    QSqlQuery q = db.selectNative(query);
    while (q.next())
        names << q.value(0).toString().toLower();
    return names;
}

void prepareSqlite(Database& db)
{
    const QStringList objects = existingNames(
        db,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('index','table','trigger')"));
    if (!objects.contains(u"kimlik_tarih"))
        tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS KIMLIK_TARIH ON KIMLIK (TARIH)"));
    if (objects.contains(u"kimlik_ara") && objects.contains(u"kimlik_ara_au"))
        return;

    // The trigram index that finds part of a name or number anywhere without
    // reading the whole table. It is an external-content table kept by
    // triggers, so that every writer of the file keeps it right.
    QStringList names;
    QStringList newValues;
    QStringList oldValues;
    for (int c : searched) {
        names << kimlikColumns()[size_t(c)].name.toString();
        newValues << QStringLiteral("new.") + names.last();
        oldValues << QStringLiteral("old.") + names.last();
    }
    const QString list = names.join(u", ");
    const QString statements[] = {
        QStringLiteral(
            "CREATE VIRTUAL TABLE IF NOT EXISTS KIMLIK_ARA USING fts5(%1, content='KIMLIK', "
            "content_rowid='KIMLIKID', tokenize='trigram case_sensitive 0', detail=full)")
            .arg(list),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS KIMLIK_ARA_AI AFTER INSERT ON KIMLIK BEGIN "
                       "INSERT INTO KIMLIK_ARA (rowid, %1) VALUES (new.KIMLIKID, %2); END")
            .arg(list, newValues.join(u", ")),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS KIMLIK_ARA_AD AFTER DELETE ON KIMLIK BEGIN "
                       "INSERT INTO KIMLIK_ARA (KIMLIK_ARA, rowid, %1) VALUES ('delete', "
                       "old.KIMLIKID, %2); END")
            .arg(list, oldValues.join(u", ")),
        QStringLiteral(
            "CREATE TRIGGER IF NOT EXISTS KIMLIK_ARA_AU AFTER UPDATE OF KIMLIKID, %1 ON KIMLIK "
            "BEGIN "
            "INSERT INTO KIMLIK_ARA (KIMLIK_ARA, rowid, %1) VALUES ('delete', old.KIMLIKID, %2); "
            "INSERT INTO KIMLIK_ARA (rowid, %1) VALUES (new.KIMLIKID, %3); END")
            .arg(list, oldValues.join(u", "), newValues.join(u", ")),
        QStringLiteral("INSERT INTO KIMLIK_ARA (KIMLIK_ARA) VALUES ('rebuild')"),
    };
    // All or nothing: a half-made index would hide entries from searches.
    if (!tryExecute(db, QStringLiteral("SAVEPOINT KIMLIK_ARA_KUR")))
        return;
    bool ok = true;
    for (const QString& s : statements)
        ok = ok && tryExecute(db, s);
    tryExecute(db, ok ? QStringLiteral("RELEASE KIMLIK_ARA_KUR")
                      : QStringLiteral("ROLLBACK TO KIMLIK_ARA_KUR"));
    if (!ok)
        tryExecute(db, QStringLiteral("RELEASE KIMLIK_ARA_KUR"));
}

void preparePostgres(Database& db)
{
    const QStringList indexes = existingNames(
        db, QStringLiteral("SELECT indexname FROM pg_indexes WHERE tablename = 'kimlik'"));
    if (!indexes.contains(u"kimlik_tarih"))
        tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS KIMLIK_TARIH ON KIMLIK (TARIH)"));
    bool trigram = true;
    for (int c : searched) {
        const QString name = kimlikColumns()[size_t(c)].name.toString();
        const QString index = QStringLiteral("kimlik_ara_") + name.toLower();
        if (indexes.contains(index))
            continue;
        if (trigram && !existingNames(db, QStringLiteral("SELECT extname FROM pg_extension"))
                            .contains(u"pg_trgm"))
            trigram = tryExecute(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
        if (!trigram)
            break;
        tryExecute(db, QStringLiteral(
                           "CREATE INDEX IF NOT EXISTS %1 ON KIMLIK USING gin (%2 gin_trgm_ops)")
                           .arg(index, postgresFold(name)));
    }
}

} // namespace

const std::array<KimlikColumn, kKimlikColumnCount>& kimlikColumns()
{
    return columns;
}

int kimlikColumnIndex(QStringView name)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString kimlikColumnTitle(int column)
{
    const KimlikColumn& c = columns[size_t(column)];
    return (c.label.isEmpty() ? c.name : c.label).toString();
}

const std::array<int, 5>& searchColumns()
{
    return searched;
}

QString postgresFold(QStringView expression)
{
    return QStringLiteral("translate(upper(%1), 'İ', 'I')").arg(expression);
}

QString createKimlikTableStatement(DatabaseKind kind)
{
    QStringList defs;
    for (const KimlikColumn& c : columns)
        defs << c.name.toString() + u' ' + columnType(c, kind);
    const QString create = kind == DatabaseKind::SqlServer
                               ? QStringLiteral("CREATE TABLE KIMLIK (")
                               : QStringLiteral("CREATE TABLE IF NOT EXISTS KIMLIK (");
    return create + defs.join(QStringLiteral(", ")) + u')';
}

QString kimlikSelectList(DatabaseKind kind, QStringView alias)
{
    const QString prefix = alias.isEmpty() ? QString() : alias.toString() + u'.';
    QStringList items;
    for (const KimlikColumn& c : columns) {
        const QString name = prefix + c.name.toString();
        if (c.kind == K::DateTime && kind == DatabaseKind::PostgreSQL) {
            // As text: the driver would otherwise read a zone-less time as UTC.
            items << QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS') AS %2").arg(name, c.name);
        } else {
            items << name;
        }
    }
    return items.join(QStringLiteral(", "));
}

void prepareKimlikTable(Database& db, bool createTable)
{
    if (createTable)
        db.executeNative(createKimlikTableStatement(db.kind()));
    switch (db.kind()) {
    case DatabaseKind::SQLite:
        prepareSqlite(db);
        break;
    case DatabaseKind::PostgreSQL:
        preparePostgres(db);
        break;
    case DatabaseKind::SqlServer:
        break; // the hotel's administrators keep its indexes
    }
}

bool hasSqliteSearchIndex(Database& db)
{
    QSqlQuery q = db.selectNative(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE name IN ('KIMLIK_ARA', 'KIMLIK_ARA_AI', "
        "'KIMLIK_ARA_AD', 'KIMLIK_ARA_AU')"));
    return q.next() && q.value(0).toInt() == 4;
}

} // namespace vesikon
