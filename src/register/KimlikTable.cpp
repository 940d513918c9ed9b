// SPDX-License-Identifier: Apache-2.0
#include "KimlikTable.h"

#include "Database.h"
#include "TurkishText.h"
#include "app/Errors.h"

#include <QLoggingCategory>
#include <QSqlQuery>
#include <algorithm>
#include <limits>
#include <vector>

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

// Entries read for each round of filling the search column, and written by
// each statement.
constexpr int kFillChunk = 10000;
constexpr int kFillBatch = 500;

// The tag around the part of searched column `which` in the search column.
QChar searchTag(int which)
{
    return QChar(char16_t(1 + which));
}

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

bool hasColumn(Database& db, QStringView name)
{
    const QStringList names = db.columnNames(kKimlikTable.toString());
    return std::any_of(names.cbegin(), names.cend(),
                       [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

// The search column, added when the table lacks it. Another desk adding it
// at the same moment makes our statement fail and the column appear all the
// same.
bool ensureSearchColumn(Database& db)
{
    if (hasColumn(db, kSearchColumn))
        return true;
    tryExecute(db, QStringLiteral("ALTER TABLE KIMLIK ADD COLUMN %1 TEXT").arg(kSearchColumn));
    return hasColumn(db, kSearchColumn);
}

// Fills the search column; a refusal leaves the list searching the columns
// themselves until the next connection tries again.
bool tryFill(Database& db)
{
    try {
        const qint64 filled = fillSearchColumn(db);
        if (filled > 0)
            qCInfo(lcKimlik) << "search column filled for" << filled << "entries";
        return true;
    } catch (const EException& e) {
        qCWarning(lcKimlik).noquote() << "search column not filled:" << e.message();
        return false;
    }
}

// Finds the entries without a search column value at once, however large the
// table; it holds nothing once every entry has one.
void makeUnfilledIndex(Database& db)
{
    tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS KIMLIK_ARAMA_BOS ON KIMLIK "
                                  "(KIMLIKID) WHERE %1 IS NULL")
                       .arg(kSearchColumn));
}

bool prepareSqlite(Database& db)
{
    const QStringList objects = existingNames(
        db,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('index','table','trigger')"));
    if (!objects.contains(u"kimlik_tarih"))
        tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS KIMLIK_TARIH ON KIMLIK (TARIH)"));
    // The earlier trigram index over the searched columns themselves could
    // not see past Turkish letters; the search column's index replaces it.
    if (objects.contains(u"kimlik_ara")) {
        for (const char* drop :
             {"DROP TRIGGER IF EXISTS KIMLIK_ARA_AI", "DROP TRIGGER IF EXISTS KIMLIK_ARA_AD",
              "DROP TRIGGER IF EXISTS KIMLIK_ARA_AU", "DROP TABLE IF EXISTS KIMLIK_ARA"})
            tryExecute(db, QString::fromLatin1(drop));
    }
    if (!ensureSearchColumn(db) || !tryFill(db))
        return false;
    makeUnfilledIndex(db);
    if (objects.contains(u"kimlik_arama") && objects.contains(u"kimlik_arama_au"))
        return true;

    // The trigram index that finds part of a search column anywhere without
    // reading the whole table. It is an external-content table kept by
    // triggers, so that every writer of the file keeps it right.
    const QString column = kSearchColumn.toString();
    const QString statements[] = {
        QStringLiteral(
            "CREATE VIRTUAL TABLE IF NOT EXISTS KIMLIK_ARAMA USING fts5(%1, content='KIMLIK', "
            "content_rowid='KIMLIKID', tokenize='trigram case_sensitive 0', detail=full)")
            .arg(column),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS KIMLIK_ARAMA_AI AFTER INSERT ON KIMLIK BEGIN "
                       "INSERT INTO KIMLIK_ARAMA (rowid, %1) VALUES (new.KIMLIKID, new.%1); END")
            .arg(column),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS KIMLIK_ARAMA_AD AFTER DELETE ON KIMLIK BEGIN "
                       "INSERT INTO KIMLIK_ARAMA (KIMLIK_ARAMA, rowid, %1) VALUES ('delete', "
                       "old.KIMLIKID, old.%1); END")
            .arg(column),
        QStringLiteral(
            "CREATE TRIGGER IF NOT EXISTS KIMLIK_ARAMA_AU AFTER UPDATE OF KIMLIKID, %1 ON KIMLIK "
            "BEGIN "
            "INSERT INTO KIMLIK_ARAMA (KIMLIK_ARAMA, rowid, %1) VALUES ('delete', old.KIMLIKID, "
            "old.%1); "
            "INSERT INTO KIMLIK_ARAMA (rowid, %1) VALUES (new.KIMLIKID, new.%1); END")
            .arg(column),
        QStringLiteral("INSERT INTO KIMLIK_ARAMA (KIMLIK_ARAMA) VALUES ('rebuild')"),
    };
    // All or nothing: a half-made index would hide entries from searches.
    if (!tryExecute(db, QStringLiteral("SAVEPOINT KIMLIK_ARAMA_KUR")))
        return true;
    bool ok = true;
    for (const QString& statement : statements)
        ok = ok && tryExecute(db, statement);
    tryExecute(db, ok ? QStringLiteral("RELEASE KIMLIK_ARAMA_KUR")
                      : QStringLiteral("ROLLBACK TO KIMLIK_ARAMA_KUR"));
    if (!ok)
        tryExecute(db, QStringLiteral("RELEASE KIMLIK_ARAMA_KUR"));
    return true;
}

bool preparePostgres(Database& db)
{
    const QStringList indexes = existingNames(
        db, QStringLiteral("SELECT indexname FROM pg_indexes WHERE tablename = 'kimlik'"));
    if (!indexes.contains(u"kimlik_tarih"))
        tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS KIMLIK_TARIH ON KIMLIK (TARIH)"));
    // The earlier trigram indexes over each searched column folded in SQL;
    // the search column's one index replaces them.
    for (int c : searched) {
        const QString index =
            QStringLiteral("kimlik_ara_") + kimlikColumns()[size_t(c)].name.toString().toLower();
        if (indexes.contains(index))
            tryExecute(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(index));
    }
    if (!ensureSearchColumn(db) || !tryFill(db))
        return false;
    if (!indexes.contains(u"kimlik_arama_bos"))
        makeUnfilledIndex(db);
    if (indexes.contains(u"kimlik_arama"))
        return true;
    if (!existingNames(db, QStringLiteral("SELECT extname FROM pg_extension"))
             .contains(u"pg_trgm") &&
        !tryExecute(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm")))
        return true;
    tryExecute(db, QStringLiteral("CREATE INDEX IF NOT EXISTS KIMLIK_ARAMA ON KIMLIK USING gin "
                                  "(%1 gin_trgm_ops)")
                       .arg(kSearchColumn));
    return true;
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
    // upper() knows only the letters of the database's own locale: the
    // Turkish ones are translated in both cases.
    return QStringLiteral("translate(upper(%1), 'İıÇĞÖŞÜçğöşü', 'IICGOSUCGOSU')").arg(expression);
}

QString foldedSearchText(QStringView text)
{
    QString folded = foldForSearch(text);
    // Control characters are no letters a clerk searches for; the tags use them.
    for (QChar& ch : folded) {
        if (ch.unicode() < 0x20)
            ch = QChar(u' ');
    }
    return folded;
}

QString searchColumnValue(const std::array<QString, 5>& texts)
{
    QString value;
    for (size_t i = 0; i < texts.size(); ++i) {
        const QChar tag = searchTag(int(i));
        value += tag;
        value += foldedSearchText(texts[i]);
        value += tag;
    }
    return value;
}

QString searchColumnPattern(int which, QStringView text)
{
    const QChar tag = searchTag(which);
    QString pattern = QStringLiteral("%");
    pattern += tag;
    pattern += containsPattern(foldedSearchText(text));
    pattern += tag;
    pattern += u'%';
    return pattern;
}

qint64 fillSearchColumn(Database& db)
{
    QStringList columns;
    for (int c : searched)
        columns << kimlikColumns()[size_t(c)].name.toString();
    const QString select =
        QStringLiteral(
            "SELECT KIMLIKID, %1 FROM KIMLIK WHERE %2 IS NULL AND KIMLIKID > CAST(? AS BIGINT) "
            "ORDER BY KIMLIKID LIMIT %3")
            .arg(columns.join(QStringLiteral(", ")), kSearchColumn)
            .arg(kFillChunk);
    qint64 filled = 0;
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        std::vector<std::pair<qint64, QString>> rows;
        {
            QSqlQuery q = db.selectNative(select, {after});
            while (q.next()) {
                std::array<QString, 5> texts;
                for (size_t i = 0; i < texts.size(); ++i)
                    texts[i] = q.value(int(i) + 1).toString();
                rows.emplace_back(q.value(0).toLongLong(), searchColumnValue(texts));
            }
        }
        if (rows.empty())
            break;
        // One transaction for each chunk, a few hundred entries for each
        // statement: a million entries are filled in seconds, not hours.
        db.executeNative(QStringLiteral("BEGIN"));
        try {
            for (size_t at = 0; at < rows.size(); at += kFillBatch) {
                const size_t n = std::min(rows.size() - at, size_t(kFillBatch));
                QStringList tuples;
                QVariantList values;
                for (size_t i = at; i < at + n; ++i) {
                    tuples << QStringLiteral("(CAST(? AS INTEGER), ?)");
                    values << rows[i].first << rows[i].second;
                }
                db.executeNative(QStringLiteral("UPDATE KIMLIK SET %1 = V.column2 FROM (VALUES %2) "
                                                "AS V WHERE KIMLIK.KIMLIKID = V.column1")
                                     .arg(kSearchColumn, tuples.join(u',')),
                                 values);
            }
            db.executeNative(QStringLiteral("COMMIT"));
        } catch (...) {
            try {
                db.executeNative(QStringLiteral("ROLLBACK"));
            } catch (const EException& e) {
                qCWarning(lcKimlik).noquote() << "rollback failed:" << e.message();
            }
            throw;
        }
        filled += qint64(rows.size());
        after = rows.back().first;
        if (rows.size() < size_t(kFillChunk))
            break;
    }
    return filled;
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

bool prepareKimlikTable(Database& db, bool createTable)
{
    if (createTable) {
        db.executeNative(createKimlikTableStatement(db.kind()));
        if (db.kind() == DatabaseKind::SQLite)
            db.executeNative(
                QStringLiteral("PRAGMA user_version = %1").arg(kRegisterSchemaVersion));
    }
    switch (db.kind()) {
    case DatabaseKind::SQLite:
        return prepareSqlite(db);
    case DatabaseKind::PostgreSQL:
        return preparePostgres(db);
    case DatabaseKind::SqlServer:
        break; // the hotel's administrators keep its table and indexes
    }
    return false;
}

bool hasSqliteSearchIndex(Database& db)
{
    QSqlQuery q = db.selectNative(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE name IN ('KIMLIK_ARAMA', 'KIMLIK_ARAMA_AI', "
        "'KIMLIK_ARAMA_AD', 'KIMLIK_ARAMA_AU')"));
    return q.next() && q.value(0).toInt() == 4;
}

} // namespace vesikon
