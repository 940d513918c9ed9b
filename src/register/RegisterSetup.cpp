// SPDX-License-Identifier: Apache-2.0
#include "RegisterSetup.h"

#include "Database.h"
#include "app/Errors.h"
#include "app/ProgramFolder.h"

#include <QStringList>
#include <atomic>

namespace vesikon {
namespace {

std::atomic<bool> onSqlServer{false};

} // namespace

QString composeDefaultKimlikConnectionString()
{
    const QString empty = QStringLiteral("\"\"");
    const std::pair<QString, QString> properties[] = {
        {QStringLiteral("Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0")},
        {QStringLiteral("User ID"), QStringLiteral("Admin")},
        {QStringLiteral("Data Source"), builtInRegisterFile().toString()},
        {QStringLiteral("Mode"), QStringLiteral("Share Deny None")},
        {QStringLiteral("Extended Properties"), empty},
        {QStringLiteral("Jet OLEDB:System database"), empty},
        {QStringLiteral("Jet OLEDB:Registry Path"), empty},
        {QStringLiteral("Jet OLEDB:Database Password"), empty},
        {QStringLiteral("Jet OLEDB:Engine Type"), QStringLiteral("5")},
        {QStringLiteral("Jet OLEDB:Database Locking Mode"), QStringLiteral("1")},
        {QStringLiteral("Jet OLEDB:Global Partial Bulk Ops"), QStringLiteral("2")},
        {QStringLiteral("Jet OLEDB:Global Bulk Transactions"), QStringLiteral("1")},
        {QStringLiteral("Jet OLEDB:New Database Password"), empty},
        {QStringLiteral("Jet OLEDB:Create System Database"), QStringLiteral("False")},
        {QStringLiteral("Jet OLEDB:Encrypt Database"), QStringLiteral("False")},
        {QStringLiteral("Jet OLEDB:Don't Copy Locale on Compact"), QStringLiteral("False")},
        {QStringLiteral("Jet OLEDB:Compact Without Replica Repair"), QStringLiteral("False")},
        {QStringLiteral("Jet OLEDB:SFP"), QStringLiteral("False")},
    };
    QStringList parts;
    for (const auto& [name, value] : properties)
        parts << name + u'=' + value;
    return parts.join(u';');
}

bool isSqlServerConnectionString(const QString& connectionString)
{
    return !connectionString.contains(u".Jet.", Qt::CaseSensitive);
}

bool isBuiltInRegister(const QString& connectionString)
{
    const ConnectionString cs = ConnectionString::parse(connectionString);
    try {
        if (databaseKindOf(cs) != DatabaseKind::SQLite)
            return false;
    } catch (const EException&) {
        return false;
    }
    const QString file = sqliteFilePath(cs.dataSource());
    return !file.isEmpty() && file == sqliteFilePath(builtInRegisterFile().toString());
}

bool KimlikOnSqlServer()
{
    return onSqlServer.load();
}

void setKimlikOnSqlServer(bool value)
{
    onSqlServer.store(value);
}

} // namespace vesikon
