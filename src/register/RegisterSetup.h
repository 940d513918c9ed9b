#pragma once

#include <QString>

namespace vesikon {

// The built-in connection string of the register: a Jet-style string naming
// the file "db/RUVADUZIRIDE.MDB" below the program folder, kept exactly as the
// program has always composed it so that stored settings and peers reading
// them see the same text; the data-access layer opens it as an SQLite file.
QString composeDefaultKimlikConnectionString();

// Creation step 1 of the main window: composes the built-in string once for
// the run (into the program state).
void initDefaultKimlikConnectionString();

// The string composed for this run (composed now when creation has not).
QString DefaultKimlikConnectionString();

// DBBeforeConnect: the setting "Connection String" of section "Kimlik
// Veritabani" (the built-in string as its default, written on first use);
// sets KimlikOnSqlServer from it. Returns the string to connect with.
QString DBBeforeConnect();

// True when the register's connection string does not contain ".Jet."
// (case-sensitive): the SQL Server behaviour of the list, the column repair
// and the backup. Refreshed by every DBBeforeConnect and every backup.
bool KimlikOnSqlServer();
void setKimlikOnSqlServer(bool onSqlServer);
bool isSqlServerConnectionString(const QString& connectionString);

} // namespace vesikon
