// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ConnectionString.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace vesikon {

// Where a SQL Server is reached: "host", "host,port" (the SQL Server form),
// "host:port", or "host\INSTANCE" (a named instance, as SQL Server Express
// installs itself), with a "Port" key naming the port instead.
struct SqlServerAddress {
    QString host;
    QString instance;        // empty for the default instance
    std::optional<int> port; // named in the connection string
};
SqlServerAddress sqlServerAddressOf(const ConnectionString& cs);

// The port of `instance` in a reply of the SQL Server Browser (SVR_RESP:
// 0x05, the data's length in two bytes, little-endian, then
// "ServerName;S;InstanceName;I;IsClustered;No;Version;V;tcp;PORT;;" for one
// instance or more); nothing when the reply is malformed, names another
// instance, or the instance does not listen on TCP.
std::optional<int> instancePortInBrowserReply(const QByteArray& reply, const QString& instance);

// Asks the SQL Server Browser on `host` (UDP `browserPort`) for the TCP port
// of `instance`, waiting at most `timeoutMs`. Throws EException with what the
// clerk can do when no answer comes or the instance is not there.
int lookUpInstancePort(const QString& host, const QString& instance, int timeoutMs,
                       quint16 browserPort = 1434);

// The FreeTDS ODBC connection text for `cs`: server and port (a named
// instance's port from `instancePort`, the default instance's 1433), database,
// login, the TDS version ("TDS_Version", default 7.4) and encryption
// ("Encrypt": yes/true/mandatory/strict → required, no/false/optional →
// asked for; "TrustServerCertificate" false with encryption required checks
// the server's certificate against the system's authorities).
QString freeTdsConnectionText(
    const ConnectionString& cs,
    const std::function<int(const QString& host, const QString& instance)>& instancePort);

} // namespace vesikon
