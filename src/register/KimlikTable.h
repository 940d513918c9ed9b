#pragma once

#include "SqlDialect.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>

namespace vesikon {

class Database;

inline constexpr QStringView kKimlikTable = u"KIMLIK";

enum class ColumnKind { AutoNumber, Text, DateTime, Boolean, Integer };

// One column of the register table KIMLIK: one persistent field of the list
// dataset, with its kind, its width in characters (text), and the title of
// its grid column (empty: the column's own name).
struct KimlikColumn {
    QStringView name;
    ColumnKind kind;
    int size;
    QStringView label;
};

inline constexpr int kKimlikColumnCount = 52;

// The columns in table order.
const std::array<KimlikColumn, kKimlikColumnCount>& kimlikColumns();
// Index of the column named `name` (without regard to case), or -1.
int kimlikColumnIndex(QStringView name);
inline bool isKimlikColumn(QStringView name)
{
    return kimlikColumnIndex(name) >= 0;
}
// The grid title: the label, or the name when there is none.
QString kimlikColumnTitle(int column);

// Indexes of columns used by name throughout the register code.
namespace col {
inline constexpr int KIMLIKID = 0;
inline constexpr int TCNO = 4;
inline constexpr int SOYADI = 5;
inline constexpr int ADI = 6;
inline constexpr int KAYITZAMANI = 29;
inline constexpr int ONYUZ = 33;
inline constexpr int ARKAYUZ = 34;
inline constexpr int PASS_NO = 35;
inline constexpr int ODANO = 42;
inline constexpr int TARIH = 46;
inline constexpr int SAAT = 47;
inline constexpr int SILINDI = 48;
inline constexpr int AKTARILDI = 51;
} // namespace col

// CREATE TABLE KIMLIK for `kind`: the auto-number key, texts of their width,
// date-times, the removal mark as a number (SMALLINT / BIT) and the transfer
// count as an integer.
QString createKimlikTableStatement(DatabaseKind kind);

// The select list of all columns, in table order, written so that every
// engine hands date-times back the same way (`alias.` prefixes each column).
QString kimlikSelectList(DatabaseKind kind, QStringView alias = {});

// The columns searched from the list's search fields, in the order of the
// search panel: ADI, SOYADI, ODANO, TCNO, PASS_NO.
const std::array<int, 5>& searchColumns();

// Name of the SQLite search index over the searched columns (an FTS5
// trigram table kept by triggers).
inline constexpr QStringView kSearchIndexTable = u"KIMLIK_ARA";

// The normalising expression for searching a column on PostgreSQL: upper case
// with all four i's as one letter. Used both by the trigram indexes and by the
// list query, which must spell it the same way.
QString postgresFold(QStringView expression);

// Creates the register table when `createTable` is set (a new SQLite file,
// a PostgreSQL database without it), then the indexes that make the list and
// its searches fast. Index work that the database refuses (no rights, no
// trigram module) is logged and skipped: searching then scans.
void prepareKimlikTable(Database& db, bool createTable);

// True when the SQLite search index exists and can be used.
bool hasSqliteSearchIndex(Database& db);

} // namespace vesikon
