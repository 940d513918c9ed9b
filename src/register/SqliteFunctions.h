// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace vesikon {

// Replaces LIKE on an open SQLite connection with one that ignores case the
// Turkish way (TurkishText.h) for every letter, not only A-Z, as the desks'
// Jet databases did. Also installs VESIKON_FOLD(text), the folding itself.
// Throws EException when the connection is not SQLite.
void installSqliteFunctions(QSqlDatabase& db);

// True when the file starts with the SQLite header (or is empty, which
// SQLite takes as an empty database).
bool looksLikeSqliteFile(const QString& path, QString* error);

// Copies the SQLite database at `source` into `target` as one consistent
// snapshot, even while other connections write to it (the online backup
// interface, committed WAL content included). `target` is created anew.
// Throws EException on failure.
void snapshotSqliteFile(const QString& source, const QString& target, int busyTimeoutMs);

} // namespace vesikon
