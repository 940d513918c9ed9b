// SPDX-License-Identifier: Apache-2.0
// The sample page docs/integration/ornek-otel.html in Debian's Chromium,
// headless: served from a page server of its own origin, connected to the
// service with the token, filled by the readings the service hands out.
// The page is driven and read through the DevTools protocol.
#include "ServiceTestSupport.h"
#include "TestDesk.h"
#include "service/LocalService.h"
#include "support/TempProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kToken = "page-token-0123456789abcdefghijklmnop";

// Serves the sample page as a hotel program's server would.
class PageServer {
public:
    PageServer()
    {
        QFile file(QStringLiteral(VESIKON_SOURCE_DIR "/docs/integration/ornek-otel.html"));
        if (file.open(QIODevice::ReadOnly))
            page_ = file.readAll();
        server_.setMissingHandler(
            [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                if (request.url().path() == u"/ornek-otel.html")
                    responder.write(page_, "text/html; charset=utf-8");
                else
                    responder.write(QHttpServerResponder::StatusCode::NotFound);
            });
        port_ = server_.listen(QHostAddress::LocalHost, 0);
    }
    QString origin() const { return u"http://127.0.0.1:%1"_s.arg(port_); }
    QString pageUrl() const { return origin() + u"/ornek-otel.html"_s; }
    bool ready() const { return port_ != 0 && !page_.isEmpty(); }

private:
    QByteArray page_;
    QHttpServer server_;
    quint16 port_ = 0;
};

// Debian's Chromium, headless, with a fresh profile and the DevTools
// protocol on a port of its choosing.
class Chromium {
public:
    ~Chromium()
    {
        socket_.close();
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
        // The browser's helper processes may still write into the profile
        // for a moment after it has ended.
        profile_.setAutoRemove(false);
        waitUntil([this] { return QDir(profile_.path()).removeRecursively(); }, 5000);
    }

    // Empty when the page is open and the protocol connected, else why not.
    QString open(const QString& url)
    {
        const QString exe = QStandardPaths::findExecutable(u"chromium"_s);
        if (exe.isEmpty())
            return u"chromium not found"_s;
        QStringList args{u"--headless"_s,
                         u"--disable-gpu"_s,
                         u"--disable-quic"_s,
                         u"--no-first-run"_s,
                         u"--disable-background-networking"_s,
                         u"--disable-component-update"_s,
                         u"--disable-sync"_s,
                         u"--user-data-dir="_s + profile_.path(),
                         u"--remote-debugging-port=0"_s,
                         u"--remote-allow-origins=*"_s};
        // Chromium will not start as root with its sandbox.
        if (geteuid() == 0)
            args << u"--no-sandbox"_s;
        args << url;
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(exe, args);
        if (!process_.waitForStarted(10000))
            return u"chromium did not start"_s;
        QString port;
        const bool started = waitUntil(
            [&] {
                QFile f(profile_.filePath(u"DevToolsActivePort"_s));
                if (f.open(QIODevice::ReadOnly))
                    port = QString::fromLatin1(f.readLine()).trimmed();
                return !port.isEmpty();
            },
            60000);
        if (!started)
            return u"no DevTools port: "_s + QString::fromUtf8(process_.readAll());
        QString wsUrl;
        waitUntil(
            [&] {
                wsUrl = pageTarget(port, url);
                return !wsUrl.isEmpty();
            },
            30000);
        if (wsUrl.isEmpty())
            return u"no page target"_s;
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_,
                         [this](const QString& text) {
                             const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
                             if (m.contains(u"id"_s))
                                 replies_.insert(m.value(u"id"_s).toInt(), m);
                         });
        socket_.open(QUrl(wsUrl));
        if (!waitUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; }, 10000))
            return u"DevTools socket did not open"_s;
        return {};
    }

    // Evaluates `expression` in the page (promises awaited) and gives its
    // value back as JSON.
    QJsonValue evaluate(const QString& expression)
    {
        const int id = ++lastId_;
        const QJsonObject message{{u"id"_s, id},
                                  {u"method"_s, u"Runtime.evaluate"_s},
                                  {u"params"_s, QJsonObject{{u"expression"_s, expression},
                                                            {u"returnByValue"_s, true},
                                                            {u"awaitPromise"_s, true}}}};
        socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson()));
        waitUntil([&] { return replies_.contains(id); }, 20000);
        const QJsonObject reply = replies_.take(id);
        return reply.value(u"result"_s).toObject().value(u"result"_s).toObject().value(u"value"_s);
    }

private:
    static QString pageTarget(const QString& port, const QString& url)
    {
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(u"http://127.0.0.1:%1/json/list"_s.arg(port)))));
        waitUntil([&] { return reply->isFinished(); }, 5000);
        for (const QJsonValue& t : QJsonDocument::fromJson(reply->readAll()).array()) {
            const QJsonObject target = t.toObject();
            if (target.value(u"type"_s) == u"page"_s &&
                target.value(u"url"_s).toString().startsWith(url))
                return target.value(u"webSocketDebuggerUrl"_s).toString();
        }
        return {};
    }

    QTemporaryDir profile_;
    QProcess process_;
    QWebSocket socket_;
    QHash<int, QJsonObject> replies_;
    int lastId_ = 0;
};

// Every control of the guest form by its key, with whether it is painted
// as in doubt.
const QString kReadForm = uR"(JSON.stringify(Object.fromEntries(
    [...document.querySelectorAll('[data-vesikon]')].map(
        c => [c.dataset.vesikon, {value: c.value, doubt: c.classList.contains('supheli')}]))))"_s;

class SamplePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pages.ready());
        LocalServiceOptions options;
        options.port = 0;
        options.token = kToken;
        options.allowedOrigins = {pages.origin()};
        service = std::make_unique<LocalService>(desk, options);
        ASSERT_EQ(service->start(), QString());
        const QString why = browser.open(pages.pageUrl());
        ASSERT_EQ(why, QString());
        ASSERT_TRUE(waitUntil(
            [&] { return browser.evaluate(u"typeof window.ornekOtel"_s) == u"object"_s; }, 30000));
    }

    void connectPage()
    {
        browser.evaluate(u"document.getElementById('servis').value = 'http://127.0.0.1:%1';"
                         u"document.getElementById('anahtar').value = '%2';"
                         u"document.getElementById('baglan').click(); true"_s.arg(service->port())
                             .arg(QString::fromLatin1(kToken)));
        ASSERT_TRUE(waitUntil([&] { return service->openEventStreams() == 1; }, 20000));
        ASSERT_TRUE(waitUntil(
            [&] {
                return browser.evaluate(u"document.getElementById('durum').textContent"_s)
                    .toString()
                    .startsWith(u"Vesikon'a bağlı"_s);
            },
            20000));
    }

    int readingsInPage() { return browser.evaluate(u"window.ornekOtel.state.readings"_s).toInt(); }

    QJsonObject form()
    {
        return QJsonDocument::fromJson(browser.evaluate(kReadForm).toString().toUtf8()).object();
    }

    static QString value(const QJsonObject& form, const QString& key)
    {
        return form.value(key).toObject().value(u"value"_s).toString();
    }

    TempProgramFolder home;
    PageServer pages;
    TestDesk desk;
    std::unique_ptr<LocalService> service;
    Chromium browser;
};

TEST_F(SamplePage, AReadingHandedToTheServiceFillsTheFormExactly)
{
    connectPage();
    // What the clerk had typed for the previous guest.
    browser.evaluate(u"document.getElementById('f-document_number').value = 'U12345678';"
                     u"document.getElementById('f-email').value = 'eski@misafir.example'; true"_s);

    service->publishReading(turkishCardReading());
    ASSERT_TRUE(waitUntil([&] { return readingsInPage() == 1; }, 20000));
    const QJsonObject f = form();
    const struct {
        QString key;
        QString value;
    } expected[] = {
        {u"surname"_s, u"ÇAĞLAYAN"_s},
        {u"given_names"_s, u"ŞÜKRÜ İHSAN"_s},
        {u"tc_number"_s, u"10000000146"_s},
        {u"father_name"_s, u"ÖMER"_s},
        {u"mother_name"_s, u"GÜLŞEN"_s},
        {u"birth_place"_s, u"IĞDIR"_s},
        {u"birth_date"_s, u"1990-03-15"_s},
        {u"sex"_s, u"M"_s},
        {u"nationality"_s, u"TC"_s},
        {u"card_serial_number"_s, u"123456"_s},
        {u"room_number"_s, u"214"_s},
        {u"arrival_date"_s, u"2027-01-05"_s},
        {u"departure_date"_s, u"2027-01-06"_s},
        // Empty in the reading: cleared in the page.
        {u"document_number"_s, u""_s},
        {u"email"_s, u""_s},
        {u"expiry_date"_s, u""_s},
    };
    for (const auto& e : expected)
        EXPECT_EQ(value(f, e.key), e.value) << e.key.toStdString();
    EXPECT_TRUE(f.value(u"card_serial_number"_s).toObject().value(u"doubt"_s).toBool());
    EXPECT_FALSE(f.value(u"surname"_s).toObject().value(u"doubt"_s).toBool());
    EXPECT_EQ(browser.evaluate(u"document.getElementById('f-entry').value"_s), u""_s);

    // An image handed in by another caller: its reading reaches the page.
    desk.scanReading.setText(Field::EDIT_SOYADI, u"GÜNDOĞDU"_s);
    const HttpReply read =
        curl({u"-H"_s, u"Authorization: Bearer "_s + QString::fromLatin1(kToken),
              u"--data-binary"_s, u"x"_s, u"http://127.0.0.1:%1/v1/read"_s.arg(service->port())});
    EXPECT_EQ(read.status, 200);
    ASSERT_TRUE(waitUntil([&] { return readingsInPage() == 2; }, 20000));
    EXPECT_EQ(value(form(), u"surname"_s), u"GÜNDOĞDU"_s);
    EXPECT_EQ(browser.evaluate(u"document.getElementById('f-entry').value"_s), u"7"_s);
    EXPECT_EQ(service->lastOrigin(), QString()) << "curl named no origin";
}

TEST_F(SamplePage, ThePageScansThroughTheServiceWithItsToken)
{
    connectPage();
    desk.scanReading.setText(Field::EDIT_ADI, u"İLKNUR"_s);
    browser.evaluate(u"document.getElementById('tara').click(); true"_s);
    // The scan's answer fills the form, and its event comes too.
    ASSERT_TRUE(waitUntil([&] { return readingsInPage() == 2; }, 20000));
    EXPECT_EQ(desk.scans, 1);
    EXPECT_EQ(value(form(), u"given_names"_s), u"İLKNUR"_s);
    EXPECT_EQ(service->lastOrigin(), pages.origin());

    // Saving the guest counts the transfer of the desk's entry.
    browser.evaluate(u"window.ornekOtel.save()"_s);
    EXPECT_EQ(desk.transferCount, 1);
    EXPECT_EQ(browser.evaluate(u"document.getElementById('durum').textContent"_s),
              u"Kaydedildi; Vesikon kaydı 7 aktarıldı (1. kez)."_s);

    // A refusal comes back in the service's words.
    desk.scannerPresent = false;
    browser.evaluate(u"window.ornekOtel.scan()"_s);
    EXPECT_EQ(browser.evaluate(u"document.getElementById('durum').textContent"_s),
              u"Bağlı Tarayıcı Bulunamadı!"_s);
}

TEST_F(SamplePage, APageFromAnOriginNotAllowedGetsNothing)
{
    LocalServiceOptions options;
    options.port = 0;
    options.token = kToken;
    options.allowedOrigins = {u"https://otel.example"_s};
    LocalService closed(desk, options);
    ASSERT_EQ(closed.start(), QString());
    browser.evaluate(u"document.getElementById('servis').value = 'http://127.0.0.1:%1';"
                     u"document.getElementById('anahtar').value = '%2';"
                     u"window.ornekOtel.connect()"_s.arg(closed.port())
                         .arg(QString::fromLatin1(kToken)));
    EXPECT_TRUE(browser.evaluate(u"document.getElementById('durum').textContent"_s)
                    .toString()
                    .startsWith(u"Vesikon'a ulaşılamadı"_s));
    EXPECT_EQ(closed.lastOrigin(), pages.origin());
    EXPECT_EQ(closed.openEventStreams(), 0);
    browser.evaluate(u"window.ornekOtel.scan()"_s);
    EXPECT_EQ(desk.scans, 0);
}

// Benchmark: a reading handed to the service until the page has filled its
// form with it, median of 20 (printed, not asserted).
TEST_F(SamplePage, BenchmarkReadingToPage)
{
    connectPage();
    std::vector<double> millis;
    for (int i = 1; i <= 20; ++i) {
        ReadingRecord record = turkishCardReading();
        record.setText(Field::Edit_ODANO, QString::number(100 + i));
        const double handedAt = std::chrono::duration<double, std::milli>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
        service->publishReading(record);
        ASSERT_TRUE(waitUntil([&] { return readingsInPage() == i; }, 20000));
        const double arrivedAt =
            browser.evaluate(u"window.ornekOtel.state.lastEventAt"_s).toDouble();
        millis.push_back(arrivedAt - handedAt);
    }
    std::sort(millis.begin(), millis.end());
    const double median = (millis[9] + millis[10]) / 2;
    std::printf("reading handed to the service -> filled in the page: median %.2f ms "
                "(min %.2f, max %.2f, n=20)\n",
                median, millis.front(), millis.back());
    RecordProperty("median_ms", QString::number(median, 'f', 2).toStdString());
    EXPECT_EQ(value(form(), u"room_number"_s), u"120"_s);
}

} // namespace
