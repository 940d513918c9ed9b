// SPDX-License-Identifier: Apache-2.0
// Reaching a hotel's SQL Server through FreeTDS: the connection text made of
// an ADO connection string, a named instance's port asked of the SQL Server
// Browser (a stand-in of our own on UDP, speaking the documented replies),
// and a login that a mute server never answers ending within its time.
#include "app/Errors.h"
#include "register/Database.h"
#include "register/SqlServerConnection.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace vesikon;

namespace {

// A socket on 127.0.0.1 with a port the system picked.
class LoopbackSocket {
public:
    explicit LoopbackSocket(int type) : fd_(::socket(AF_INET, type, 0))
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            ADD_FAILURE() << "bind";
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        timeval t{0, 200000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    }
    ~LoopbackSocket() { ::close(fd_); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;
    int fd() const { return fd_; }
    quint16 port() const { return port_; }

private:
    int fd_;
    quint16 port_ = 0;
};

QByteArray browserReply(const QByteArray& data)
{
    QByteArray r(1, '\x05');
    r += char(data.size() & 0xff);
    r += char((data.size() >> 8) & 0xff);
    return r + data;
}

// The SQL Server Browser of a machine with the given instances: answers a
// CLNT_UCAST_INST request with the instances' records, or keeps silent.
class BrowserStandIn {
public:
    explicit BrowserStandIn(QByteArray records, bool mute = false)
        : socket_(SOCK_DGRAM), records_(std::move(records)), mute_(mute),
          thread_([this] { serve(); })
    {
    }
    ~BrowserStandIn()
    {
        stop_ = true;
        thread_.join();
    }
    quint16 port() const { return socket_.port(); }
    QByteArray lastRequest() const
    {
        std::lock_guard lock(mutex_);
        return request_;
    }

private:
    void serve()
    {
        while (!stop_) {
            char buf[512];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(socket_.fd(), buf, sizeof buf, 0,
                                         reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0)
                continue;
            {
                std::lock_guard lock(mutex_);
                request_ = QByteArray(buf, n);
            }
            if (mute_)
                continue;
            const QByteArray reply = browserReply(records_);
            ::sendto(socket_.fd(), reply.constData(), reply.size(), 0,
                     reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    LoopbackSocket socket_;
    QByteArray records_;
    bool mute_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    QByteArray request_;
    std::thread thread_;
};

// A server that takes connections and never says a word.
class MuteServer {
public:
    MuteServer() : socket_(SOCK_STREAM), thread_([this] { serve(); })
    {
    }
    ~MuteServer()
    {
        stop_ = true;
        thread_.join();
        for (int fd : accepted_)
            ::close(fd);
    }
    quint16 port() const { return socket_.port(); }
    int connections() const { return count_; }

private:
    void serve()
    {
        ::listen(socket_.fd(), 8);
        while (!stop_) {
            const int fd = ::accept(socket_.fd(), nullptr, nullptr);
            if (fd >= 0) {
                accepted_.push_back(fd);
                ++count_;
            }
        }
    }

    LoopbackSocket socket_;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    std::vector<int> accepted_;
    std::thread thread_;
};

const QByteArray kExpressRecords =
    "ServerName;OTEL;InstanceName;MSSQLSERVER;IsClustered;No;Version;15.0.2000.5;tcp;1433;;"
    "ServerName;OTEL;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;49172;np;"
    "\\\\OTEL\\pipe\\MSSQL$SQLEXPRESS\\sql\\query;;";

int noLookUp(const QString&, const QString&)
{
    ADD_FAILURE() << "no instance should be looked up";
    return 0;
}

} // namespace

TEST(SqlServerConnection, ConnectionStringsBecomeFreeTdsTexts)
{
    struct Case {
        const char* connection;
        const char* odbc;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=otel;Initial Catalog=kavanta;User ID=u;Password=p",
         "DRIVER={FreeTDS};SERVER=otel;PORT=1433;DATABASE=kavanta;UID=u;PWD=p;TDS_Version=7.4;"
         "ClientCharset=UTF-8;"},
        {"Provider=SQLOLEDB.1;Data Source=otel,1500;Initial Catalog=k",
         "DRIVER={FreeTDS};SERVER=otel;PORT=1500;DATABASE=k;TDS_Version=7.4;ClientCharset=UTF-8;"},
        {"Provider=SQLOLEDB.1;Data Source=otel\\SQLEXPRESS,1600;Initial Catalog=k",
         "DRIVER={FreeTDS};SERVER=otel;PORT=1600;DATABASE=k;TDS_Version=7.4;ClientCharset=UTF-8;"},
        {"Provider=SQLOLEDB.1;Server=otel;Port=1700;Database=k;TDS Version=7.2",
         "DRIVER={FreeTDS};SERVER=otel;PORT=1700;DATABASE=k;TDS_Version=7.2;ClientCharset=UTF-8;"},
        {"Provider=MSOLEDBSQL;Data Source=otel;Encrypt=yes;TrustServerCertificate=yes",
         "DRIVER={FreeTDS};SERVER=otel;PORT=1433;TDS_Version=7.4;ClientCharset=UTF-8;"
         "Encryption=require;"},
        {"Provider=MSOLEDBSQL;Data Source=otel;Encrypt=Mandatory;TrustServerCertificate=False",
         "DRIVER={FreeTDS};SERVER=otel;PORT=1433;TDS_Version=7.4;ClientCharset=UTF-8;"
         "Encryption=require;CA File=/etc/ssl/certs/ca-certificates.crt;"},
        {"Provider=MSOLEDBSQL;Data Source=otel;Encrypt=Optional",
         "DRIVER={FreeTDS};SERVER=otel;PORT=1433;TDS_Version=7.4;ClientCharset=UTF-8;"
         "Encryption=request;"},
        // A password with the characters that would end the attribute.
        {"Provider=SQLOLEDB.1;Data Source=otel;User ID=u;Password=\"a;b}=c\"",
         "DRIVER={FreeTDS};SERVER=otel;PORT=1433;UID=u;PWD={a;b}}=c};TDS_Version=7.4;"
         "ClientCharset=UTF-8;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(freeTdsConnectionText(ConnectionString::parse(QString::fromUtf8(c.connection)),
                                        noLookUp),
                  QString::fromUtf8(c.odbc))
            << c.connection;
}

TEST(SqlServerConnection, ANamedInstanceTakesThePortItsBrowserNames)
{
    QString askedHost, askedInstance;
    const QString odbc = freeTdsConnectionText(
        ConnectionString::parse(u"Provider=SQLOLEDB.1;Data Source=otel\\SQLEXPRESS;Initial Catalog=k"_s),
        [&](const QString& host, const QString& instance) {
            askedHost = host;
            askedInstance = instance;
            return 49172;
        });
    EXPECT_EQ(askedHost, u"otel");
    EXPECT_EQ(askedInstance, u"SQLEXPRESS");
    EXPECT_TRUE(odbc.startsWith(u"DRIVER={FreeTDS};SERVER=otel;PORT=49172;"_s)) << odbc.toStdString();
}

TEST(SqlServerConnection, BrowserRepliesAreReadForTheirInstanceAlone)
{
    struct Case {
        QByteArray reply;
        const char* instance;
        std::optional<int> port;
    } cases[] = {
        {browserReply(kExpressRecords), "SQLEXPRESS", 49172},
        {browserReply(kExpressRecords), "sqlexpress", 49172},
        {browserReply(kExpressRecords), "MSSQLSERVER", 1433},
        {browserReply(kExpressRecords), "OTHER", std::nullopt},
        // Only named pipes: nothing to reach over TCP.
        {browserReply("ServerName;OTEL;InstanceName;PIPES;IsClustered;No;np;\\\\OTEL\\pipe;;"),
         "PIPES", std::nullopt},
        // A length past the datagram's end, another reply type, nothing at all.
        {browserReply(kExpressRecords).left(40), "SQLEXPRESS", std::nullopt},
        {QByteArray("\x04SQLEXPRESS"), "SQLEXPRESS", std::nullopt},
        {QByteArray(), "SQLEXPRESS", std::nullopt},
        {browserReply("ServerName;OTEL;InstanceName;BAD;tcp;99999;;"), "BAD", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(instancePortInBrowserReply(c.reply, QString::fromUtf8(c.instance)), c.port)
            << c.instance << " " << c.reply.toHex().constData();
}

TEST(SqlServerConnection, TheBrowserIsAskedForTheInstanceByName)
{
    BrowserStandIn browser(kExpressRecords);
    EXPECT_EQ(lookUpInstancePort(u"127.0.0.1"_s, u"SQLEXPRESS"_s, 3000, browser.port()), 49172);
    EXPECT_EQ(browser.lastRequest(), QByteArray("\x04SQLEXPRESS\0", 12));
}

TEST(SqlServerConnection, AMuteOrUnknownInstanceIsReportedWithinItsTime)
{
    {
        BrowserStandIn browser(kExpressRecords, /*mute=*/true);
        QElapsedTimer t;
        t.start();
        try {
            lookUpInstancePort(u"127.0.0.1"_s, u"SQLEXPRESS"_s, 600, browser.port());
            FAIL() << "a mute browser gave a port";
        } catch (const EException& e) {
            EXPECT_LT(t.elapsed(), 3000);
            EXPECT_TRUE(e.message().contains(u"127.0.0.1\\SQLEXPRESS"_s)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u"SQL Server Browser"_s));
        }
    }
    BrowserStandIn browser(kExpressRecords);
    try {
        lookUpInstancePort(u"127.0.0.1"_s, u"MUHASEBE"_s, 2000, browser.port());
        FAIL() << "an instance the server does not have gave a port";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().contains(u"127.0.0.1\\MUHASEBE"_s)) << e.message().toStdString();
    }
}

// Through the real ODBC driver and FreeTDS: the instance's port is the one
// the connection goes to, and a server that takes the connection and never
// answers costs the login time, not a frozen desk.
TEST(SqlServerConnection, ALoginToAMuteInstanceEndsWithinTheLoginTime)
{
    if (!QSqlDatabase::isDriverAvailable(u"QODBC"_s))
        GTEST_SKIP() << "no Qt ODBC driver";
    MuteServer server;
    BrowserStandIn browser("ServerName;OTEL;InstanceName;SQLEXPRESS;IsClustered;No;tcp;" +
                           QByteArray::number(server.port()) + ";;");
    Database::Options options;
    options.loginTimeoutSeconds = 2;
    options.sqlServerBrowserPort = browser.port();
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(Database::open(u"Provider=SQLOLEDB.1;Data Source=127.0.0.1\\SQLEXPRESS;"
                                "Initial Catalog=kavanta;User ID=u;Password=p"_s,
                                options),
                 EException);
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_GE(server.connections(), 1) << "FreeTDS went to the instance's port";
}
