// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace vesikon {

// The register file of the built-in connection string, relative to the
// program folder.
inline constexpr QStringView builtInRegisterFile()
{
    return u"db/RUVADUZIRIDE.MDB";
}

// The built-in connection string of the register: a Jet-style string with
// the properties the program has always composed, naming the file
// "db/RUVADUZIRIDE.MDB" relative to the program folder, so that a program
// folder that is moved or copied keeps its own register; the data-access
// layer opens it as an SQLite file below the program folder.
QString composeDefaultKimlikConnectionString();

// True when `connectionString` names the built-in register file below the
// program folder of this run (relative or not). Only that file is created
// when it is missing; any other file that is gone is reported.
bool isBuiltInRegister(const QString& connectionString);

// True when the register's connection string does not contain ".Jet."
// (case-sensitive): the SQL Server behaviour of the list, the column repair
// and the backup. Refreshed at every connection and every backup.
bool KimlikOnSqlServer();
void setKimlikOnSqlServer(bool onSqlServer);
bool isSqlServerConnectionString(const QString& connectionString);

} // namespace vesikon
