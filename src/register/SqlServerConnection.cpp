// SPDX-License-Identifier: Apache-2.0
#include "SqlServerConnection.h"

#include "app/Errors.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QUdpSocket>

namespace vesikon {
namespace {

// An ODBC attribute value, braced where it holds a character that would end
// or split the attribute.
QString odbcValue(const QString& value)
{
    if (!value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') &&
        !value.contains(u'=') && value.trimmed() == value)
        return value;
    QString escaped = value;
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

std::optional<int> portNumber(QStringView text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        return std::nullopt;
    return port;
}

bool isOneOf(const QString& value, std::initializer_list<QStringView> words)
{
    for (QStringView w : words)
        if (value.trimmed().compare(w, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

constexpr QStringView kSystemAuthorities = u"/etc/ssl/certs/ca-certificates.crt";

} // namespace

SqlServerAddress sqlServerAddressOf(const ConnectionString& cs)
{
    SqlServerAddress a;
    a.host = cs.dataSource().trimmed();
    for (const QChar sep : {QChar(u','), QChar(u':')}) {
        const qsizetype at = a.host.lastIndexOf(sep);
        if (at > 0) {
            if (const std::optional<int> port = portNumber(QStringView(a.host).mid(at + 1))) {
                a.port = port;
                a.host = a.host.left(at).trimmed();
                break;
            }
        }
    }
    if (const qsizetype slash = a.host.indexOf(u'\\'); slash > 0) {
        a.instance = a.host.mid(slash + 1).trimmed();
        a.host = a.host.left(slash).trimmed();
    }
    if (cs.contains(u"Port"))
        a.port = portNumber(cs.value(u"Port"));
    return a;
}

std::optional<int> instancePortInBrowserReply(const QByteArray& reply, const QString& instance)
{
    if (reply.size() < 3 || static_cast<unsigned char>(reply[0]) != 0x05)
        return std::nullopt;
    const int length = static_cast<unsigned char>(reply[1]) | (static_cast<unsigned char>(reply[2]) << 8);
    if (length > reply.size() - 3)
        return std::nullopt;
    // One instance after another, each "key;value;" pairs ending in ";;".
    const QString data = QString::fromLatin1(reply.mid(3, length));
    for (const QString& record : data.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QStringList items = record.split(u';');
        QString name;
        std::optional<int> tcp;
        for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
            if (items[i].compare(u"InstanceName", Qt::CaseInsensitive) == 0)
                name = items[i + 1];
            else if (items[i].compare(u"tcp", Qt::CaseInsensitive) == 0)
                tcp = portNumber(items[i + 1]);
        }
        if (name.compare(instance, Qt::CaseInsensitive) == 0)
            return tcp;
    }
    return std::nullopt;
}

int lookUpInstancePort(const QString& host, const QString& instance, int timeoutMs,
                       quint16 browserPort)
{
    const QString named = host + u'\\' + instance;
    const auto notFound = [&](const QString& why) {
        return EException(
            QStringLiteral("SQL Server örneğine ulaşılamadı: %1 (%2). Sunucuda \"SQL Server "
                           "Browser\" hizmetinin çalıştığını ve UDP %3 portunun açık olduğunu "
                           "denetleyiniz, ya da bağlantı dizesinde örneğin portunu yazınız "
                           "(Data Source=%4,PORT).")
                .arg(named, why)
                .arg(browserPort)
                .arg(host));
    };
    QElapsedTimer waited;
    waited.start();
    QHostAddress address(host);
    if (address.isNull()) {
        const QHostInfo info = QHostInfo::fromName(host);
        if (info.addresses().isEmpty())
            throw notFound(QStringLiteral("sunucu adı çözülemedi"));
        address = info.addresses().first();
    }
    QUdpSocket socket;
    // CLNT_UCAST_INST: 0x04, then the instance's name ending in a zero byte.
    const QByteArray request = QByteArray(1, '\x04') + instance.toLocal8Bit() + QByteArray(1, '\0');
    // A lost datagram is asked again once, inside the same time limit.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (socket.writeDatagram(request, address, browserPort) != request.size())
            throw notFound(socket.errorString());
        const qint64 left = timeoutMs - waited.elapsed();
        const int slice = static_cast<int>(attempt == 0 ? left / 2 : left);
        if (slice > 0 && socket.waitForReadyRead(slice)) {
            while (socket.hasPendingDatagrams()) {
                QByteArray reply(static_cast<qsizetype>(socket.pendingDatagramSize()), '\0');
                socket.readDatagram(reply.data(), reply.size());
                if (const std::optional<int> port = instancePortInBrowserReply(reply, instance))
                    return *port;
                if (reply.size() >= 3 && static_cast<unsigned char>(reply[0]) == 0x05)
                    throw notFound(QStringLiteral("bu adla TCP üzerinden dinleyen bir örnek yok"));
            }
        }
        if (waited.elapsed() >= timeoutMs)
            break;
    }
    throw notFound(QStringLiteral("SQL Server Browser %1 ms içinde yanıt vermedi").arg(timeoutMs));
}

QString freeTdsConnectionText(
    const ConnectionString& cs,
    const std::function<int(const QString& host, const QString& instance)>& instancePort)
{
    const SqlServerAddress a = sqlServerAddressOf(cs);
    int port = 1433;
    if (a.port)
        port = *a.port;
    else if (!a.instance.isEmpty())
        port = instancePort(a.host, a.instance);
    QString odbc = QStringLiteral("DRIVER={FreeTDS};SERVER=%1;PORT=%2;").arg(odbcValue(a.host)).arg(port);
    if (!cs.initialCatalog().isEmpty())
        odbc += QStringLiteral("DATABASE=%1;").arg(odbcValue(cs.initialCatalog()));
    if (!cs.userId().isEmpty())
        odbc += QStringLiteral("UID=%1;").arg(odbcValue(cs.userId()));
    if (cs.contains(u"Password"))
        odbc += QStringLiteral("PWD=%1;").arg(odbcValue(cs.password()));
    QString tdsVersion = QStringLiteral("7.4");
    for (QStringView key : {u"TDS_Version", u"TDS Version"})
        if (cs.contains(key) && !cs.value(key).trimmed().isEmpty())
            tdsVersion = cs.value(key).trimmed();
    odbc += QStringLiteral("TDS_Version=%1;ClientCharset=UTF-8;").arg(odbcValue(tdsVersion));
    if (cs.contains(u"Encrypt")) {
        const QString encrypt = cs.value(u"Encrypt");
        const bool required = isOneOf(encrypt, {u"yes", u"true", u"mandatory", u"strict"});
        odbc += required ? QStringLiteral("Encryption=require;") : QStringLiteral("Encryption=request;");
        // FreeTDS checks the server's certificate only against a named list
        // of authorities; trusting the certificate is naming none.
        const bool trusted =
            !cs.contains(u"TrustServerCertificate") ||
            isOneOf(cs.value(u"TrustServerCertificate"), {u"yes", u"true"});
        if (required && !trusted)
            odbc += QStringLiteral("CA File=%1;").arg(kSystemAuthorities);
    }
    return odbc;
}

} // namespace vesikon
