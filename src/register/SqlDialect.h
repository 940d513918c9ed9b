// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringView>

namespace vesikon {

// The database engines behind a connection string.
enum class DatabaseKind {
    SQLite,     // stands in for a Jet (.MDB) file
    SqlServer,  // through ODBC and FreeTDS
    PostgreSQL, // a register shared by several desks
};

// Rewrites a statement written as the program has always written it (Jet SQL
// for the register, T-SQL for the hotel database) for the engine at hand,
// without changing its meaning:
//   [X]                 -> "x" on PostgreSQL (unquoted names fold to lower case)
//   ISNULL(x)           -> (x IS NULL)          (Jet's test for an empty value)
//   ISNULL(a, b)        -> COALESCE(a, b)       (T-SQL's replacement of an empty value)
//   True / False        -> 1 / 0                (yes/no columns are numbers)
//   ALTER COLUMN c type -> ALTER COLUMN c TYPE type on PostgreSQL
//   column types after ADD / ALTER COLUMN (Text (n), NVarChar (n), BIT, ...)
//   SELECT TOP n ...    -> SELECT ... LIMIT n
// Statements for SQL Server pass unchanged: it speaks the dialect itself.
// String literals are never touched.
QString adaptStatement(QStringView statement, DatabaseKind kind);

// The parts of "ALTER TABLE t ALTER COLUMN c type", when `statement` is one;
// SQLite has no such command and the caller handles it itself.
struct AlterColumn {
    QString table;
    QString column;
    QString type;
};
bool parseAlterColumn(QStringView statement, AlterColumn* out);

// The type to use on `kind` for a column type as Jet or SQL Server name it.
// Throws EException for a type the engine cannot add afterwards (an
// auto-number column on SQLite).
QString adaptColumnType(QStringView type, DatabaseKind kind);

} // namespace vesikon
