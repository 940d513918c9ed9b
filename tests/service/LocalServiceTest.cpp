// SPDX-License-Identifier: Apache-2.0
// The local service as a caller meets it: curl over loopback against the
// service running in this process, a test desk behind it.
#include "service/LocalService.h"

#include "ServiceTestSupport.h"
#include "TestDesk.h"
#include "acquire/SaneTestConfig.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "ocr/EngineHost.h"
#include "recognize/ReadSide.h"
#include "service/ServiceSettings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kToken = "test-token-0123456789abcdefghijklmnop";
const QString kAllowed = u"http://otel.example:8080"_s;

class ServiceTest : public ::testing::Test {
protected:
    void start(LocalServiceOptions options = {})
    {
        options.port = 0;
        if (options.token.isEmpty())
            options.token = kToken;
        if (options.allowedOrigins.isEmpty())
            options.allowedOrigins = {kAllowed};
        service = std::make_unique<LocalService>(desk, options);
        ASSERT_EQ(service->start(), QString());
        ASSERT_NE(service->port(), 0);
    }

    QString url(const QString& path) const
    {
        return u"http://127.0.0.1:%1%2"_s.arg(service->port()).arg(path);
    }
    static QStringList auth()
    {
        return {u"-H"_s, u"Authorization: Bearer "_s + QString::fromLatin1(kToken)};
    }
    HttpReply get(const QString& path, const QStringList& more = auth())
    {
        return curl(more + QStringList{url(path)});
    }
    HttpReply post(const QString& path, const QStringList& more = auth())
    {
        return curl(more + QStringList{u"-X"_s, u"POST"_s, url(path)});
    }

    TempProgramFolder home;
    TestDesk desk;
    std::unique_ptr<LocalService> service;
};

struct Endpoint {
    const char* method;
    const char* path;
};

constexpr Endpoint kEndpoints[] = {
    {"GET", "/v1/status"},
    {"POST", "/v1/scan"},
    {"POST", "/v1/read"},
    {"GET", "/v1/readings/latest"},
    {"GET", "/v1/events"},
    {"POST", "/v1/events/ticket"},
    {"POST", "/v1/readings/7/transferred"},
};

TEST_F(ServiceTest, EveryEndpointRefusesAMissingOrWrongToken)
{
    start();
    desk.last = desk.scanReading;
    const QStringList wrongs[] = {
        {},
        {u"-H"_s, u"Authorization: Bearer wrong"_s},
        {u"-H"_s,
         u"Authorization: Bearer "_s + QString::fromLatin1(kToken.left(kToken.size() - 1))},
        {u"-H"_s, u"Authorization: Basic "_s + QString::fromLatin1(kToken)},
        {u"-H"_s, u"Authorization: "_s + QString::fromLatin1(kToken)},
    };
    for (const Endpoint& e : kEndpoints)
        for (const QStringList& wrong : wrongs) {
            SCOPED_TRACE(std::string(e.method) + " " + e.path + " " +
                         wrong.join(u' ').toStdString());
            const HttpReply r =
                curl(wrong + QStringList{u"-X"_s, QString::fromLatin1(e.method), u"--data-binary"_s,
                                         u"x"_s, url(QString::fromLatin1(e.path))});
            EXPECT_EQ(r.status, 401);
            EXPECT_TRUE(r.errorMessage().contains(u"Anahtar eksik veya yanlış"_s) ||
                        r.errorMessage().contains(u"anahtar ya da geçerli bir bilet"_s))
                << r.body.toStdString();
        }
    EXPECT_EQ(desk.scans, 0);
    EXPECT_EQ(desk.reads, 0);
    EXPECT_EQ(desk.transferCount, 0);
}

TEST_F(ServiceTest, EndpointsAnswerInTheReadingFormat)
{
    start();
    QList<QJsonObject> readings;

    const HttpReply none = get(u"/v1/readings/latest"_s);
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.errorMessage(), u"Henüz okuma yapılmadı."_s);

    const HttpReply status = get(u"/v1/status"_s);
    ASSERT_EQ(status.status, 200) << status.body.toStdString();
    EXPECT_EQ(status.json().value(u"format"_s).toInt(), 1);
    EXPECT_TRUE(status.json().value(u"scanner"_s).toBool());
    EXPECT_FALSE(status.json().value(u"chip_reader"_s).toBool());
    EXPECT_EQ(status.json().value(u"program"_s).toObject().value(u"version"_s).toString(),
              QStringLiteral(VESIKON_PROGRAM_VERSION));

    const HttpReply scan = post(u"/v1/scan"_s);
    ASSERT_EQ(scan.status, 200) << scan.body.toStdString();
    EXPECT_EQ(scan.headers.value("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(
        scan.json().value(u"guest"_s).toObject().value(u"surname"_s).toObject().value(u"value"_s),
        u"ÇAĞLAYAN"_s);
    EXPECT_EQ(scan.json().value(u"entry_id"_s).toInteger(), 7);
    readings << scan.json();

    const HttpReply read =
        curl(auth() + QStringList{u"--data-binary"_s, u"image bytes"_s, url(u"/v1/read"_s)});
    EXPECT_EQ(read.status, 200);
    EXPECT_EQ(desk.reads, 1);
    readings << read.json();

    const HttpReply latest = get(u"/v1/readings/latest"_s);
    EXPECT_EQ(latest.status, 200);
    EXPECT_EQ(latest.json(), scan.json());
    readings << latest.json();

    const HttpReply sent = post(u"/v1/readings/7/transferred"_s);
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    EXPECT_EQ(sent.json().value(u"transfer_count"_s).toInt(), 1);
    EXPECT_EQ(post(u"/v1/readings/7/transferred"_s).json().value(u"transfer_count"_s).toInt(), 2);
    readings << sent.json();

    const HttpReply other = post(u"/v1/readings/8/transferred"_s);
    EXPECT_EQ(other.status, 404);
    EXPECT_EQ(other.errorMessage(), u"8 numaralı kayıt bulunamadı."_s);
    EXPECT_EQ(desk.transferCount, 2);

    EXPECT_EQ(checkReadings(readings), QString());
}

TEST_F(ServiceTest, WrongRequestsGetTurkishErrors)
{
    start();
    const struct {
        QStringList args;
        QString path;
        int status;
        QString message;
    } cases[] = {
        {{u"-X"_s, u"POST"_s}, u"/v1/read"_s, 400, u"İstekte resim yok"_s},
        {{}, u"/v1/scan"_s, 405, u"Bu adres bu yöntemle çağrılamaz."_s},
        {{u"-X"_s, u"POST"_s}, u"/v1/status"_s, 405, u"Bu adres bu yöntemle çağrılamaz."_s},
        {{u"-X"_s, u"DELETE"_s}, u"/v1/readings/7/transferred"_s, 405, u"yöntemle"_s},
        {{}, u"/v1/readings/abc/transferred"_s, 404, u"Böyle bir adres yok"_s},
        {{}, u"/"_s, 404, u"Böyle bir adres yok"_s},
        {{u"-H"_s, u"Host: vesikon.attacker.example"_s},
         u"/v1/status"_s,
         400,
         u"bu bilgisayarın adresine"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const HttpReply r = curl(auth() + c.args + QStringList{url(c.path)});
        EXPECT_EQ(r.status, c.status) << r.body.toStdString();
        EXPECT_TRUE(r.errorMessage().contains(c.message)) << r.errorMessage().toStdString();
        EXPECT_EQ(r.json().value(u"format"_s).toInt(), 1);
    }
    // A WebSocket (which no browser checks by CORS) is not taken up.
    const HttpReply upgrade = curl(QStringList{
        u"-H"_s, u"Connection: Upgrade"_s, u"-H"_s, u"Upgrade: websocket"_s, u"-H"_s,
        u"Sec-WebSocket-Version: 13"_s, u"-H"_s, u"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="_s,
        u"-H"_s, u"Origin: http://elsewhere.example"_s, url(u"/v1/events"_s)});
    EXPECT_NE(upgrade.status, 101);
    desk.scannerPresent = false;
    const HttpReply noScanner = post(u"/v1/scan"_s);
    EXPECT_EQ(noScanner.status, 503);
    EXPECT_EQ(noScanner.errorMessage(), u"Bağlı Tarayıcı Bulunamadı!"_s);
}

TEST_F(ServiceTest, CorsAnswersTheAllowedOriginAlone)
{
    start();
    const QStringList origin{u"-H"_s, u"Origin: "_s + kAllowed};
    const QStringList otherOrigin{u"-H"_s, u"Origin: http://otel.example:8081"_s};
    const QStringList preflight{u"-X"_s, u"OPTIONS"_s,
                                u"-H"_s, u"Access-Control-Request-Method: POST"_s,
                                u"-H"_s, u"Access-Control-Request-Headers: authorization"_s};

    // Allowed origin: its preflight passes without the token, its request
    // with it, both naming the origin.
    const HttpReply allowedPre = curl(origin + preflight + QStringList{url(u"/v1/scan"_s)});
    EXPECT_EQ(allowedPre.status, 204);
    EXPECT_EQ(allowedPre.headers.value("access-control-allow-origin"), kAllowed.toLatin1());
    EXPECT_TRUE(allowedPre.headers.value("access-control-allow-headers").contains("Authorization"));
    EXPECT_TRUE(allowedPre.headers.value("access-control-allow-methods").contains("POST"));
    const HttpReply allowed = get(u"/v1/status"_s, auth() + origin);
    EXPECT_EQ(allowed.status, 200);
    EXPECT_EQ(allowed.headers.value("access-control-allow-origin"), kAllowed.toLatin1());
    // Its errors carry the header too, so that the page can read them.
    const HttpReply allowedNoToken = get(u"/v1/status"_s, origin);
    EXPECT_EQ(allowedNoToken.status, 401);
    EXPECT_EQ(allowedNoToken.headers.value("access-control-allow-origin"), kAllowed.toLatin1());

    // Any other origin: 403, token or not, preflight or not, no CORS header.
    for (const QStringList& args : {otherOrigin + preflight, otherOrigin + auth(), otherOrigin,
                                    QStringList{u"-H"_s, u"Origin: null"_s} + auth()}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const HttpReply r = curl(args + QStringList{u"-X"_s, u"POST"_s, url(u"/v1/scan"_s)});
        EXPECT_EQ(r.status, 403);
        EXPECT_FALSE(r.headers.contains("access-control-allow-origin"));
        EXPECT_TRUE(r.errorMessage().contains(u"erişim izni yok"_s)) << r.body.toStdString();
    }
    EXPECT_EQ(desk.scans, 0);

    // No origin (curl, a program): the token alone, no CORS header.
    const HttpReply plain = get(u"/v1/status"_s);
    EXPECT_EQ(plain.status, 200);
    EXPECT_FALSE(plain.headers.contains("access-control-allow-origin"));
}

TEST_F(ServiceTest, BodiesBeyondTheLimitAreRefusedUnread)
{
    LocalServiceOptions options;
    options.maxBodyBytes = 64 * 1024;
    start(options);
    QTemporaryDir dir;
    const auto file = [&](qint64 size) {
        const QString path = dir.filePath(QString::number(size));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
        return u"@"_s + path;
    };
    const HttpReply small =
        curl(auth() + QStringList{u"--data-binary"_s, file(32 * 1024), url(u"/v1/read"_s)});
    EXPECT_EQ(small.status, 200);
    for (const QStringList& how : {QStringList{}, QStringList{u"-H"_s, u"Expect: 100-continue"_s},
                                   QStringList{u"-H"_s, u"Transfer-Encoding: chunked"_s}}) {
        SCOPED_TRACE(how.join(u' ').toStdString());
        const HttpReply big =
            curl(how + auth() +
                 QStringList{u"--data-binary"_s, file(4 * 1024 * 1024), url(u"/v1/read"_s)});
        EXPECT_EQ(big.status, 413) << big.curlError.toStdString();
        EXPECT_TRUE(big.errorMessage().contains(u"İstek çok büyük"_s)) << big.body.toStdString();
    }
    EXPECT_EQ(desk.reads, 1);
    // A caller that waits to be told to go on is told (curl would wait a
    // second before sending the body untold).
    const HttpReply waiting =
        curl(QStringList{u"-H"_s, u"Expect: 100-continue"_s} + auth() +
             QStringList{u"--data-binary"_s, file(60 * 1024), url(u"/v1/read"_s)});
    EXPECT_EQ(waiting.status, 200);
    EXPECT_TRUE(waiting.continued);
    EXPECT_EQ(desk.reads, 2);
    // The service goes on serving.
    EXPECT_EQ(get(u"/v1/status"_s).status, 200);
}

// A request written in pieces, as a slow or hostile caller sends it.
HttpReply sendRaw(quint16 port, const QList<QByteArray>& pieces)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        return {};
    for (const QByteArray& piece : pieces) {
        socket.write(piece);
        waitUntil([&] { return socket.bytesToWrite() == 0; }, 5000);
        waitUntil([] { return false; }, 30);
    }
    // Until the answer is whole: its headers and the body they announce.
    QByteArray out;
    const auto whole = [&out] {
        const qsizetype end = out.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QRegularExpressionMatch m =
            QRegularExpression(u"content-length:\\s*(\\d+)"_s,
                               QRegularExpression::CaseInsensitiveOption)
                .match(QString::fromLatin1(out.left(end)));
        return m.hasMatch() && out.size() - end - 4 >= m.captured(1).toLongLong();
    };
    waitUntil(
        [&] {
            out += socket.readAll();
            return whole() || socket.state() != QAbstractSocket::ConnectedState;
        },
        5000);
    out += socket.readAll();
    HttpReply reply;
    const QList<QByteArray> status = out.left(out.indexOf("\r\n")).split(' ');
    reply.status = status.value(1).toInt();
    reply.body = out.mid(out.indexOf("\r\n\r\n") + 4);
    return reply;
}

TEST_F(ServiceTest, HeadersComingInPiecesAreLimitedToo)
{
    LocalServiceOptions options;
    options.maxBodyBytes = 64 * 1024;
    start(options);
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(service->port()) + "\r\n";
    // The announced length arrives after the first piece of the headers.
    const HttpReply announced = sendRaw(
        service->port(), {"POST /v1/read HTTP/1.1\r\n" + host, "Content-Length: 999999999\r\n",
                          "Authorization: Bearer " + kToken + "\r\n\r\n", "xxxx"});
    EXPECT_EQ(announced.status, 413);
    // Headers that never end.
    QList<QByteArray> flood{"GET /v1/status HTTP/1.1\r\n" + host};
    for (int i = 0; i < 40; ++i)
        flood << "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(4000, 'a') + "\r\n";
    const HttpReply endless = sendRaw(service->port(), flood);
    EXPECT_EQ(endless.status, 431);
    EXPECT_TRUE(QString::fromUtf8(endless.body).contains(u"başlıkları çok büyük"_s));
    EXPECT_EQ(desk.reads, 0);
    // Within the limits, a request arrives whole however it is cut, even
    // inside the blank line that ends its headers.
    const QByteArray body(20000, 'b');
    const QByteArray request = "POST /v1/read HTTP/1.1\r\n" + host + "Authorization: Bearer " +
                               kToken + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body;
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    for (const qsizetype cut : {qsizetype(1), qsizetype(20), headEnd + 1, headEnd + 2, headEnd + 3,
                                headEnd + 4, headEnd + 5000}) {
        SCOPED_TRACE(cut);
        const int readsBefore = desk.reads;
        const HttpReply r = sendRaw(service->port(), {request.left(cut), request.mid(cut)});
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        EXPECT_EQ(desk.reads, readsBefore + 1);
    }
    // Within the limits, pieces are fine.
    const HttpReply fine = sendRaw(service->port(), {"GET /v1/status HTTP/1.1\r\n" + host,
                                                     "Authorization: Bearer " + kToken,
                                                     "\r\nConnection: close\r\n\r\n"});
    EXPECT_EQ(fine.status, 200);
}

TEST_F(ServiceTest, IdleConnectionsAreClosedButNotDuringAScan)
{
    LocalServiceOptions options;
    options.idleTimeout = std::chrono::milliseconds(400);
    start(options);
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, service->port());
    ASSERT_TRUE(waitUntil([&] { return silent.state() == QAbstractSocket::ConnectedState; }, 5000));
    EXPECT_TRUE(
        waitUntil([&] { return silent.state() == QAbstractSocket::UnconnectedState; }, 5000));
    desk.scanMillis = 1200;
    EXPECT_EQ(post(u"/v1/scan"_s).status, 200);
}

TEST_F(ServiceTest, RequestsBeyondTheRateAreRefused)
{
    LocalServiceOptions options;
    options.requestsPerMinute = 5;
    start(options);
    QList<int> statuses;
    for (int i = 0; i < 8; ++i)
        statuses << get(u"/v1/status"_s).status;
    EXPECT_EQ(statuses.mid(0, 5), QList<int>(5, 200));
    EXPECT_EQ(statuses.last(), 429);
    const HttpReply r = get(u"/v1/status"_s);
    EXPECT_EQ(r.status, 429);
    // Refused before the origin is looked at, it still names no other origin.
    const HttpReply other =
        get(u"/v1/status"_s, QStringList{u"-H"_s, u"Origin: http://x.example"_s});
    EXPECT_EQ(other.status, 429);
    EXPECT_FALSE(other.headers.contains("access-control-allow-origin"));
    EXPECT_TRUE(r.errorMessage().contains(u"Çok fazla istek"_s));
    EXPECT_EQ(r.headers.value("retry-after"), "1");
}

TEST_F(ServiceTest, ASecondScanDuringAScanGets409)
{
    start();
    desk.scanMillis = 2000;
    // Sent while the first scan waits, as a second page or a second click
    // would.
    std::unique_ptr<CurlRun> second, read, status;
    desk.onScan = [&] {
        second =
            std::make_unique<CurlRun>(auth() + QStringList{u"-X"_s, u"POST"_s, url(u"/v1/scan"_s)});
        read = std::make_unique<CurlRun>(
            auth() + QStringList{u"--data-binary"_s, u"x"_s, url(u"/v1/read"_s)});
        status = std::make_unique<CurlRun>(auth() + QStringList{url(u"/v1/status"_s)});
    };
    const HttpReply done = curl(auth() + QStringList{u"-X"_s, u"POST"_s, url(u"/v1/scan"_s)});
    ASSERT_TRUE(second && read && status);
    const HttpReply secondReply = second->wait();
    const HttpReply readReply = read->wait();
    const HttpReply statusReply = status->wait();
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(secondReply.status, 409);
    EXPECT_TRUE(secondReply.errorMessage().contains(u"başka bir okuma sürüyor"_s));
    EXPECT_EQ(readReply.status, 409);
    EXPECT_EQ(statusReply.status, 200);
    EXPECT_TRUE(statusReply.json().value(u"busy"_s).toBool());
    EXPECT_EQ(desk.scans, 1);
    EXPECT_EQ(desk.reads, 0);
    // Afterwards a scan goes through again.
    desk.scanMillis = 0;
    EXPECT_EQ(post(u"/v1/scan"_s).status, 200);
}

TEST_F(ServiceTest, ACallerThatLeavesDuringAScanLeavesTheServiceWhole)
{
    start();
    desk.scanMillis = 2500;
    const HttpReply gone =
        curl(auth() + QStringList{u"--max-time"_s, u"1"_s, u"-X"_s, u"POST"_s, url(u"/v1/scan"_s)});
    EXPECT_EQ(gone.curlExit, 28) << "curl gave up waiting";
    // The scan ends with nobody to answer; its reading is still the latest.
    ASSERT_TRUE(waitUntil([&] { return desk.last.has_value(); }, 10000));
    waitUntil([] { return false; }, 200);
    desk.scanMillis = 0;
    EXPECT_EQ(get(u"/v1/readings/latest"_s).status, 200);
    EXPECT_EQ(post(u"/v1/scan"_s).status, 200);
}

TEST_F(ServiceTest, EventsCarryReadingsToTokenAndTicketHolders)
{
    start();
    // A ticket from an authenticated POST opens one stream, once.
    const HttpReply ticket = post(u"/v1/events/ticket"_s);
    ASSERT_EQ(ticket.status, 200);
    const QString t = ticket.json().value(u"ticket"_s).toString();
    EXPECT_GE(t.size(), 40);
    EXPECT_EQ(ticket.json().value(u"expires_in"_s).toInt(), 60);

    CurlRun withToken(auth() + QStringList{u"-N"_s, u"--max-time"_s, u"3"_s, url(u"/v1/events"_s)});
    CurlRun withTicket(
        QStringList{u"-N"_s, u"--max-time"_s, u"3"_s, url(u"/v1/events?ticket="_s + t)});
    ASSERT_TRUE(waitUntil([&] { return service->openEventStreams() == 2; }, 10000));
    const HttpReply reused = get(u"/v1/events?ticket="_s + t, {});
    EXPECT_EQ(reused.status, 401);

    ReadingRecord record = turkishCardReading();
    record.entryId = 12;
    service->publishReading(record);
    EXPECT_EQ(post(u"/v1/scan"_s).status, 200); // a scan through the service is sent too

    for (CurlRun* run : {&withToken, &withTicket}) {
        const HttpReply r = run->wait();
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.headers.value("content-type"), "text/event-stream; charset=utf-8");
        const QStringList events = QString::fromUtf8(r.body).split(u"\n\n"_s, Qt::SkipEmptyParts);
        QList<QJsonObject> readings;
        for (const QString& event : events)
            if (event.contains(u"event: reading"_s))
                readings
                    << QJsonDocument::fromJson(event.section(u"data: "_s, 1).toUtf8()).object();
        ASSERT_EQ(readings.size(), 2) << r.body.toStdString();
        EXPECT_EQ(readings[0].value(u"entry_id"_s).toInteger(), 12);
        EXPECT_EQ(readings[1].value(u"entry_id"_s).toInteger(), 7);
        EXPECT_EQ(checkReadings(readings), QString());
    }
    EXPECT_TRUE(waitUntil([&] { return service->openEventStreams() == 0; }, 5000));
}

TEST_F(ServiceTest, ExpiredTicketsOpenNothing)
{
    LocalServiceOptions options;
    options.ticketLifetime = std::chrono::seconds(0);
    start(options);
    const QString t = post(u"/v1/events/ticket"_s).json().value(u"ticket"_s).toString();
    ASSERT_FALSE(t.isEmpty());
    waitUntil([] { return false; }, 20);
    EXPECT_EQ(get(u"/v1/events?ticket="_s + t, {}).status, 401);
    EXPECT_EQ(get(u"/v1/events?ticket=made-up"_s, {}).status, 401);
}

TEST_F(ServiceTest, ListensOnLoopbackAlone)
{
    start();
    // A machine without IPv6 has no ::1; the service serves on 127.0.0.1.
    const bool ipv6 = QTcpServer().listen(QHostAddress::LocalHostIPv6, 0);
    QProcess ss;
    ss.start(u"ss"_s, {u"-ltnH"_s});
    ASSERT_TRUE(ss.waitForFinished(10000));
    QSet<QString> local;
    const QString port = u":"_s + QString::number(service->port());
    for (const QString& line : QString::fromUtf8(ss.readAllStandardOutput()).split(u'\n')) {
        const QStringList columns = line.simplified().split(u' ');
        if (columns.size() >= 4 && columns[3].endsWith(port))
            local << columns[3];
    }
    QSet<QString> expected{u"127.0.0.1"_s + port};
    if (ipv6)
        expected << u"[::1]"_s + port;
    EXPECT_EQ(local, expected);
    // Reachable on each.
    EXPECT_EQ(get(u"/v1/status"_s).status, 200);
    if (ipv6)
        EXPECT_EQ(curl(auth() + QStringList{u"http://[::1]"_s + port + u"/v1/status"_s}).status,
                  200);
}

TEST_F(ServiceTest, ATakenPortIsSaidInTurkish)
{
    start();
    LocalServiceOptions options;
    options.port = service->port();
    options.token = kToken;
    LocalService second(desk, options);
    EXPECT_TRUE(second.start().startsWith(
        u"Yerel servis %1 portunda başlatılamadı"_s.arg(service->port())));
    EXPECT_FALSE(second.isRunning());
    LocalServiceOptions noToken;
    noToken.port = 0;
    LocalService third(desk, noToken);
    EXPECT_TRUE(third.start().contains(u"\"Anahtar\""_s));
}

TEST_F(ServiceTest, AnImageHandedInIsReadByTheRealPipeline)
{
    ScriptedDialogs dialogs;
    ocrEngineHost().start();
    ASSERT_NE(ocrEngineHost().engine(), nullptr);
    programState().dateSeparator = u"."_s;
    programState().archiveFolder = home.file(u"Archive/"_s);
    QDir().mkpath(programState().archiveFolder);
    desk.realReads = true;
    start();
    const HttpReply r =
        curl(auth() + QStringList{u"--data-binary"_s,
                                  u"@" VESIKON_TEST_DATA_DIR "/zone/pasaport_01.png"_s,
                                  url(u"/v1/read"_s)},
             240000);
    const HttpReply broken =
        curl(auth() + QStringList{u"--data-binary"_s, u"no image"_s, url(u"/v1/read"_s)});
    ocrEngineHost().release();
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    const QJsonObject json = r.json();
    EXPECT_EQ(json.value(u"document"_s).toObject().value(u"kind"_s).toString(), u"passport"_s);
    EXPECT_EQ(json.value(u"guest"_s).toObject().value(u"surname"_s).toObject().value(u"source"_s),
              u"zone"_s);
    EXPECT_EQ(checkReadings({json}), QString());
    EXPECT_EQ(broken.status, 415);
    EXPECT_FALSE(broken.errorMessage().isEmpty());
}

TEST_F(ServiceTest, ScansComeFromTheSaneTestScanner)
{
    useSaneTestBackend();
    ScriptedDialogs dialogs;
    ocrEngineHost().start();
    ASSERT_NE(ocrEngineHost().engine(), nullptr);
    programState().archiveFolder = home.file(u"Archive/"_s);
    QDir().mkpath(programState().archiveFolder);
    desk.saneScans = true;
    start();
    const HttpReply scan = post(u"/v1/scan"_s);
    ocrEngineHost().release();
    // The test scanner's grid holds no text: the desk's own words for it.
    EXPECT_EQ(scan.status, 422) << scan.body.toStdString();
    EXPECT_EQ(scan.errorMessage(), u"Resimde okunacak yazı bulunamadı; kayıt yapılmadı."_s);
    EXPECT_EQ(desk.scans, 1);
    EXPECT_FALSE(desk.last.has_value());
}

TEST(ServiceSettingsTest, TheTokenIsMadeWhenTheServiceIsFirstSwitchedOn)
{
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    const ServiceSettings off = readServiceSettings();
    EXPECT_FALSE(off.enabled);
    EXPECT_EQ(off.options.port, 8377);
    EXPECT_TRUE(off.options.token.isEmpty());
    EXPECT_EQ(AyarOku(u"Vesikon"_s, u"Entegrasyon"_s, u"Anahtar"_s, u"?"_s), QString());

    AyarYaz(u"Vesikon"_s, u"Entegrasyon"_s, u"Yerel Servis"_s, u"1"_s);
    AyarYaz(u"Vesikon"_s, u"Entegrasyon"_s, u"Izinli Kaynaklar"_s,
            u" https://Otel.example/  http://127.0.0.1:9000 https://otel.example"_s);
    const ServiceSettings on = readServiceSettings();
    EXPECT_TRUE(on.enabled);
    EXPECT_TRUE(QRegularExpression(u"^[A-Za-z0-9_-]{43}$"_s)
                    .match(QString::fromLatin1(on.options.token))
                    .hasMatch())
        << on.options.token.toStdString();
    EXPECT_EQ(on.options.allowedOrigins,
              (QStringList{u"https://otel.example"_s, u"http://127.0.0.1:9000"_s}));
    EXPECT_EQ(readServiceSettings().options.token, on.options.token) << "made once";
    EXPECT_NE(makeServiceToken(), makeServiceToken());

    for (const QString& port : {u"abc"_s, u"0"_s, u"70000"_s, u""_s}) {
        AyarYaz(u"Vesikon"_s, u"Entegrasyon"_s, u"Port"_s, port);
        EXPECT_EQ(readServiceSettings().options.port, 8377) << port.toStdString();
    }
    AyarYaz(u"Vesikon"_s, u"Entegrasyon"_s, u"Port"_s, u"9123"_s);
    EXPECT_EQ(readServiceSettings().options.port, 9123);
}

} // namespace
