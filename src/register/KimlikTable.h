// SPDX-License-Identifier: Apache-2.0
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

// The folded search column of KIMLIK on SQLite and PostgreSQL, written by
// the program beside the list's columns at every save: the searched columns
// folded for searching (TurkishText.h), each between two copies of its own
// tag character (U+0001 for ADI, U+0002 for SOYADI, ... in the order of
// searchColumns()). A tag occurs only twice, so the pattern
// "%<tag>%text%<tag>%" finds `text` inside that column's part and nowhere
// else; one column, one trigram index, and every search field served.
inline constexpr QStringView kSearchColumn = u"ARAMA";

// Name of the SQLite trigram index over the search column (an FTS5 table
// kept by triggers).
inline constexpr QStringView kSearchIndexTable = u"KIMLIK_ARAMA";

// ARAMA for an entry whose searched columns hold `texts`, in the order of
// searchColumns(); an empty text stands for an empty column.
QString searchColumnValue(const std::array<QString, 5>& texts);
// The LIKE pattern (escape character kLikeEscape) on ARAMA that finds the
// entries whose searched column `which` (a position in searchColumns())
// contains `text`, literally and folded.
QString searchColumnPattern(int which, QStringView text);
// The search text as it stands in ARAMA: folded, without tag characters.
QString foldedSearchText(QStringView text);

// Fills ARAMA for the entries that have none (written by a program that does
// not know the column), in batches; returns how many it filled. Throws
// EException when the database refuses.
qint64 fillSearchColumn(Database& db);

// The normalising expression for searching a column on PostgreSQL without
// the search column: upper case, all four i's as one letter and the Turkish
// letters as their base letters. The list query folds both the column and
// the search text with it.
QString postgresFold(QStringView expression);

// Creates the register table when `createTable` is set (a new SQLite file,
// a PostgreSQL database without it); on SQLite and PostgreSQL adds the search
// column when the table lacks it and fills it for the entries that have
// none; then makes the indexes that keep the list and its searches fast.
// Work that the database refuses (no rights, no trigram module) is logged
// and skipped: searching then scans. True when the search column is there
// and filled, so that the list may search through it.
// A new SQLite register is marked with kRegisterSchemaVersion (user_version).
bool prepareKimlikTable(Database& db, bool createTable);

// The SQLite register format this program writes; a file marked with a
// higher user_version belongs to a newer program and is not written into.
inline constexpr int kRegisterSchemaVersion = 1;

// True when the SQLite search index exists and can be used.
bool hasSqliteSearchIndex(Database& db);

} // namespace vesikon
