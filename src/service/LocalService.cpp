// SPDX-License-Identifier: Apache-2.0
#include "LocalService.h"

#include "app/Errors.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace vesikon {
namespace {

using namespace Qt::StringLiterals;
using Method = QHttpServerRequest::Method;
using Status = QHttpServerResponder::StatusCode;

// The timer that closes a connection on which nothing moves.
constexpr auto kIdleTimerName = "vesikon-idle";

// Bytes a request's line and headers may take besides its body.
constexpr qint64 kHeaderAllowance = 64 * 1024;

// An error answer: the HTTP status, a stable code and the Turkish message.
struct ServiceError {
    int status;
    QString code;
    QString message;
};

QByteArray errorBody(const ServiceError& e)
{
    const QJsonObject object{
        {u"format"_s, kReadingFormatVersion},
        {u"error"_s,
         QJsonObject{{u"status"_s, e.status}, {u"code"_s, e.code}, {u"message"_s, e.message}}},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ServiceError errorOf(const DeskAnswer& answer)
{
    const QString message = answer.message;
    switch (answer.failure) {
    case DeskFailure::NoScanner:
        return {503, u"no_scanner"_s, message};
    case DeskFailure::NothingRead:
        return {422, u"nothing_read"_s, message};
    case DeskFailure::BadImage:
        return {415, u"bad_image"_s, message};
    case DeskFailure::NoReading:
        return {404, u"no_reading"_s, message};
    case DeskFailure::NoSuchEntry:
        return {404, u"no_such_entry"_s, message};
    case DeskFailure::Busy:
        return {409, u"busy"_s, message};
    case DeskFailure::None:
    case DeskFailure::Failed:
        break;
    }
    return {500, u"failed"_s, message};
}

QString reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return u"OK"_s;
    case 204:
        return u"No Content"_s;
    case 400:
        return u"Bad Request"_s;
    case 401:
        return u"Unauthorized"_s;
    case 403:
        return u"Forbidden"_s;
    case 404:
        return u"Not Found"_s;
    case 405:
        return u"Method Not Allowed"_s;
    case 409:
        return u"Conflict"_s;
    case 413:
        return u"Payload Too Large"_s;
    case 415:
        return u"Unsupported Media Type"_s;
    case 422:
        return u"Unprocessable Entity"_s;
    case 429:
        return u"Too Many Requests"_s;
    case 431:
        return u"Request Header Fields Too Large"_s;
    case 503:
        return u"Service Unavailable"_s;
    default:
        return u"Internal Server Error"_s;
    }
}

// Compares two secrets in time that does not depend on where they differ
// (nor on their lengths: the digests are compared).
bool sameSecret(const QByteArray& a, const QByteArray& b)
{
    const QByteArray da = QCryptographicHash::hash(a, QCryptographicHash::Sha256);
    const QByteArray db = QCryptographicHash::hash(b, QCryptographicHash::Sha256);
    unsigned char diff = 0;
    for (qsizetype i = 0; i < da.size(); ++i)
        diff |= static_cast<unsigned char>(da[i] ^ db[i]);
    return diff == 0;
}

// The header block of a response as written through the responder.
struct Headers {
    std::vector<std::pair<QByteArray, QByteArray>> list;
    void add(const QByteArray& key, const QByteArray& value) { list.emplace_back(key, value); }
};

// Answers on a socket before the HTTP layer has parsed the request: a body
// too large to be taken in. The connection closes once the caller is done.
void refuseRaw(QTcpSocket* socket, const ServiceError& e)
{
    const QByteArray body = errorBody(e);
    QByteArray out = "HTTP/1.1 " + QByteArray::number(e.status) + ' ' +
                     reasonPhrase(e.status).toLatin1() + "\r\n";
    out += "Content-Type: application/json; charset=utf-8\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    socket->write(out);
}

// What one connection has sent since its last answer: the request's line
// and headers as far as they have come, and the bytes in all.
struct RequestGuard {
    QByteArray head; // up to the end of the headers, at most kHeaderAllowance
    bool headComplete = false;
    qint64 received = 0;
    bool refused = false;
    // The caller waits for "100 Continue" before it sends the body (curl
    // does for bodies over a kilobyte), which the HTTP layer never sends.
    bool wantsContinue = false;
    qint64 interimBytes = 0; // written that are no answer

    // Takes the next `count` bytes, beginning with `bytes` (all of them
    // while the headers have not ended); the refusal when the request is too
    // large: its header block, its announced body, or its bytes in all.
    std::optional<ServiceError> take(const QByteArray& bytes, qint64 count, qint64 maxBody,
                                     const QString& tooLargeMessage)
    {
        received += count;
        if (!headComplete) {
            head += bytes;
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end >= 0) {
                head.truncate(end);
                headComplete = true;
                if (announcedLength() > maxBody)
                    return ServiceError{413, u"too_large"_s, tooLargeMessage};
                wantsContinue = expectsContinue();
            } else if (head.size() > kHeaderAllowance) {
                return ServiceError{431, u"headers_too_large"_s,
                                    u"İsteğin başlıkları çok büyük."_s};
            }
        }
        if (received > maxBody + kHeaderAllowance)
            return ServiceError{413, u"too_large"_s, tooLargeMessage};
        return std::nullopt;
    }

    // An answer went out: what comes next is a new request.
    void answered()
    {
        head.clear();
        headComplete = false;
        received = 0;
    }

private:
    bool expectsContinue() const
    {
        static const QRegularExpression expect(uR"(\r\nexpect:[ \t]*100-continue)"_s,
                                               QRegularExpression::CaseInsensitiveOption);
        return expect.match(QString::fromLatin1(head)).hasMatch();
    }

    qint64 announcedLength() const
    {
        static const QRegularExpression length(uR"(\r\ncontent-length:[ \t]*(\d+))"_s,
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = length.match(QString::fromLatin1(head));
        return m.hasMatch() ? m.captured(1).toLongLong() : 0;
    }
};

// A listening socket that keeps an eye on what each connection sends: a
// request too large (RequestGuard) is answered before the HTTP layer
// buffers it. The rest of what the caller sends is read and dropped
// (closing at once would reset the connection under a caller still
// sending, and it would never see the answer) until it closes, or for ten
// seconds at most.
class GuardedTcpServer final : public QTcpServer {
public:
    GuardedTcpServer(qint64 maxBodyBytes, QString tooLargeMessage,
                     std::chrono::milliseconds idleTimeout, QObject* parent)
        : QTcpServer(parent), maxBodyBytes_(maxBodyBytes),
          tooLargeMessage_(std::move(tooLargeMessage)), idleTimeout_(idleTimeout)
    {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        auto guard = std::make_shared<RequestGuard>();
        // A connection on which nothing moves is closed; event streams move
        // with their keep-alive lines.
        auto* idle = new QTimer(socket);
        idle->setObjectName(kIdleTimerName);
        idle->setSingleShot(true);
        idle->setInterval(idleTimeout_);
        connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
        connect(socket, &QTcpSocket::readyRead, idle, qOverload<>(&QTimer::start));
        connect(socket, &QTcpSocket::bytesWritten, idle, qOverload<>(&QTimer::start));
        idle->start();
        // Connected before the HTTP layer's own slot, so it sees the bytes
        // first (peeked: the HTTP layer reads them itself); what it reads
        // away, that layer never sees.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, guard] {
            if (guard->refused) {
                socket->readAll();
                return;
            }
            const qint64 count = socket->bytesAvailable();
            const QByteArray bytes = guard->headComplete
                                         ? QByteArray()
                                         : socket->peek(std::min(count, kHeaderAllowance + 4));
            const std::optional<ServiceError> refusal =
                guard->take(bytes, count, maxBodyBytes_, tooLargeMessage_);
            if (!refusal) {
                if (std::exchange(guard->wantsContinue, false)) {
                    static constexpr QByteArrayView interim = "HTTP/1.1 100 Continue\r\n\r\n";
                    guard->interimBytes += interim.size();
                    socket->write(interim.data(), interim.size());
                }
                return;
            }
            guard->refused = true;
            socket->readAll();
            refuseRaw(socket, *refusal);
            QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [guard](qint64 written) {
            if (guard->interimBytes > 0) {
                guard->interimBytes = std::max<qint64>(0, guard->interimBytes - written);
                return;
            }
            if (!guard->refused)
                guard->answered();
        });
        addPendingConnection(socket);
    }

private:
    qint64 maxBodyBytes_;
    QString tooLargeMessage_;
    std::chrono::milliseconds idleTimeout_;
};

// Requests of all callers together, refilled evenly over a minute.
class RateLimit {
public:
    explicit RateLimit(int perMinute) : perMinute_(std::max(1, perMinute)), tokens_(perMinute_)
    {
        clock_.start();
    }
    bool take()
    {
        const double elapsed = clock_.restart() / 1000.0;
        tokens_ = std::min<double>(perMinute_, tokens_ + elapsed * perMinute_ / 60.0);
        if (tokens_ < 1.0)
            return false;
        tokens_ -= 1.0;
        return true;
    }

private:
    int perMinute_;
    double tokens_;
    QElapsedTimer clock_;
};

struct EventStream {
    std::shared_ptr<QHttpServerResponder> responder;
    QPointer<QTcpSocket> socket;
};

} // namespace

struct LocalService::Impl {
    LocalService* self;
    DeskPort& desk;
    LocalServiceOptions options;
    std::unique_ptr<QHttpServer> server;
    std::vector<QPointer<GuardedTcpServer>> listeners;
    RateLimit rate;
    bool reading = false; // a scan or read is under way
    QString lastOrigin;
    std::vector<EventStream> streams;
    QHash<QByteArray, qint64> tickets; // ticket -> expiry (ms since epoch)
    QTimer keepAlive;
    qint64 eventId = 0;

    Impl(LocalService* s, DeskPort& d, LocalServiceOptions o)
        : self(s), desk(d), options(std::move(o)), rate(options.requestsPerMinute)
    {}

    QString tooLargeMessage() const
    {
        return u"İstek çok büyük; en fazla %1 MB gönderilebilir."_s.arg(options.maxBodyBytes /
                                                                        (1024 * 1024));
    }

    // --- answering ---------------------------------------------------------

    // The CORS headers go to the allowed origins alone, whatever the answer.
    void corsHeaders(Headers& h, const QByteArray& origin) const
    {
        if (origin.isEmpty() || !originAllowed(origin))
            return;
        h.add("Access-Control-Allow-Origin", origin);
        h.add("Vary", "Origin");
    }

    void answer(const QHttpServerRequest& request, QHttpServerResponder& responder, int status,
                const QByteArray& body, Headers headers = {})
    {
        const QByteArray origin = request.value("Origin");
        corsHeaders(headers, origin);
        responder.writeStatusLine(static_cast<Status>(status));
        if (!body.isEmpty())
            responder.writeHeader("Content-Type", "application/json; charset=utf-8");
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeHeader("Cache-Control", "no-store");
        responder.writeHeader("X-Content-Type-Options", "nosniff");
        for (const auto& [k, v] : headers.list)
            responder.writeHeader(k, v);
        responder.writeBody(body);
        lastOrigin = QString::fromUtf8(origin);
        emit self->requestAnswered(lastOrigin, requestText(request), status);
    }

    void fail(const QHttpServerRequest& request, QHttpServerResponder& responder,
              const ServiceError& e, Headers headers = {})
    {
        answer(request, responder, e.status, errorBody(e), std::move(headers));
    }

    void answerJson(const QHttpServerRequest& request, QHttpServerResponder& responder,
                    const QJsonObject& object)
    {
        answer(request, responder, 200, QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    void answerDesk(const QHttpServerRequest& request, QHttpServerResponder& responder,
                    const DeskAnswer& result)
    {
        if (result.reading)
            answerJson(request, responder, readingToJson(*result.reading));
        else
            fail(request, responder, errorOf(result));
    }

    static QString requestText(const QHttpServerRequest& request)
    {
        return QString::fromLatin1(QMetaEnum::fromType<Method>().valueToKey(int(request.method())))
                   .toUpper() +
               u' ' + request.url().path();
    }

    // --- checks --------------------------------------------------------------

    bool originAllowed(const QByteArray& origin) const
    {
        return origin.isEmpty() || options.allowedOrigins.contains(QString::fromUtf8(origin));
    }

    // A request must name this machine as its host: a page of another site
    // whose name was pointed at 127.0.0.1 (DNS rebinding) names its own.
    bool hostAllowed(const QHttpServerRequest& request) const
    {
        const QString host = QString::fromLatin1(request.value("Host")).toLower();
        const QString port = QString::number(self->port());
        for (const QString& name : {u"127.0.0.1"_s, u"[::1]"_s, u"localhost"_s})
            if (host == name || host == name + u':' + port)
                return true;
        return false;
    }

    QByteArray bearer(const QHttpServerRequest& request) const
    {
        const QByteArray value = request.value("Authorization").trimmed();
        if (!value.startsWith("Bearer ") && !value.startsWith("bearer "))
            return {};
        return value.mid(7).trimmed();
    }

    bool authorised(const QHttpServerRequest& request) const
    {
        const QByteArray token = bearer(request);
        return !token.isEmpty() && sameSecret(token, options.token);
    }

    bool takeTicket(const QByteArray& ticket)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (auto it = tickets.begin(); it != tickets.end();)
            it = it.value() < now ? tickets.erase(it) : std::next(it);
        for (auto it = tickets.begin(); it != tickets.end(); ++it)
            if (sameSecret(it.key(), ticket)) {
                tickets.erase(it);
                return true;
            }
        return false;
    }

    static bool isPreflight(const QHttpServerRequest& request)
    {
        return request.method() == Method::Options && !request.value("Origin").isEmpty() &&
               !request.value("Access-Control-Request-Method").isEmpty();
    }

    void answerPreflight(const QHttpServerRequest& request, QHttpServerResponder& responder)
    {
        Headers h;
        h.add("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
        h.add("Access-Control-Allow-Headers", "Authorization, Content-Type");
        h.add("Access-Control-Max-Age", "600");
        // Chromium asks before a public page may reach a loopback address.
        if (request.value("Access-Control-Request-Private-Network") == "true")
            h.add("Access-Control-Allow-Private-Network", "true");
        answer(request, responder, 204, {}, std::move(h));
    }

    // --- dispatch --------------------------------------------------------------

    void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder)
    {
        if (!rate.take()) {
            Headers h;
            h.add("Retry-After", "1");
            return fail(
                request, responder,
                {429, u"rate_limited"_s, u"Çok fazla istek geldi; biraz sonra yeniden deneyin."_s},
                std::move(h));
        }
        if (!hostAllowed(request))
            return fail(request, responder,
                        {400, u"bad_host"_s, u"İstek bu bilgisayarın adresine yapılmamış."_s});
        const QByteArray origin = request.value("Origin");
        if (!originAllowed(origin)) {
            ServiceError e{403, u"origin_not_allowed"_s,
                           u"Bu sayfanın Vesikon'a erişim izni yok: %1 (\"Izinli Kaynaklar\" "
                           u"ayarı)."_s.arg(QString::fromUtf8(origin))};
            // No CORS headers: the page learns nothing but the refusal.
            const QByteArray body = errorBody(e);
            responder.write(body, "application/json; charset=utf-8", Status::Forbidden);
            lastOrigin = QString::fromUtf8(origin);
            emit self->requestAnswered(lastOrigin, requestText(request), 403);
            return;
        }
        if (isPreflight(request))
            return answerPreflight(request, responder);
        if (request.body().size() > options.maxBodyBytes)
            return fail(request, responder, {413, u"too_large"_s, tooLargeMessage()});

        const QString path = request.url().path();
        const Method method = request.method();
        // The event stream may be opened with a ticket, since a browser's
        // EventSource sends no Authorization header.
        if (path == u"/v1/events" && method == Method::Get)
            return openEvents(request, std::move(responder));
        if (!authorised(request)) {
            Headers h;
            h.add("WWW-Authenticate", "Bearer");
            return fail(request, responder,
                        {401, u"unauthorized"_s,
                         u"Anahtar eksik veya yanlış; \"Entegrasyon\" ayarlarındaki "
                         u"\"Anahtar\" ile yeniden deneyin."_s},
                        std::move(h));
        }
        route(request, responder, path, method);
    }

    void route(const QHttpServerRequest& request, QHttpServerResponder& responder,
               const QString& path, Method method)
    {
        static const QRegularExpression transferred(uR"(^/v1/readings/(\d{1,18})/transferred$)"_s);
        const auto wrongMethod = [&] {
            fail(request, responder,
                 {405, u"method_not_allowed"_s, u"Bu adres bu yöntemle çağrılamaz."_s});
        };
        if (path == u"/v1/status")
            return method == Method::Get ? status(request, responder) : wrongMethod();
        if (path == u"/v1/scan")
            return method == Method::Post ? scan(request, responder) : wrongMethod();
        if (path == u"/v1/read")
            return method == Method::Post ? read(request, responder) : wrongMethod();
        if (path == u"/v1/readings/latest")
            return method == Method::Get ? answerDesk(request, responder, desk.latest())
                                         : wrongMethod();
        if (path == u"/v1/events/ticket")
            return method == Method::Post ? issueTicket(request, responder) : wrongMethod();
        if (path == u"/v1/events")
            return wrongMethod();
        if (const QRegularExpressionMatch m = transferred.match(path); m.hasMatch()) {
            if (method != Method::Post)
                return wrongMethod();
            return answerDesk(request, responder, desk.markTransferred(m.captured(1).toLongLong()));
        }
        fail(request, responder, {404, u"not_found"_s, u"Böyle bir adres yok: %1"_s.arg(path)});
    }

    void status(const QHttpServerRequest& request, QHttpServerResponder& responder)
    {
        const DeskStatus s = desk.status();
        answerJson(request, responder,
                   QJsonObject{
                       {u"format"_s, kReadingFormatVersion},
                       {u"program"_s,
                        QJsonObject{{u"name"_s, u"Vesikon"_s}, {u"version"_s, s.programVersion}}},
                       {u"scanner"_s, s.scannerPresent},
                       {u"chip_reader"_s, s.chipReaderPresent},
                       {u"busy"_s, reading},
                   });
    }

    // Runs one scan or read; a second one while it runs is refused.
    template <typename Work>
    void readOnce(const QHttpServerRequest& request, QHttpServerResponder& responder, Work work)
    {
        if (reading)
            return fail(request, responder,
                        {409, u"busy"_s,
                         u"Şu anda başka bir okuma sürüyor; bitmesini bekleyip yeniden "
                         u"deneyin."_s});
        reading = true;
        // The caller may leave while the desk works, and the HTTP layer then
        // deletes its socket under the responder.
        const QPointer<QTcpSocket> socket = responder.socket();
        // A long scan is not idleness; the answer starts the clock again.
        if (socket)
            if (auto* idle = socket->findChild<QTimer*>(QLatin1StringView(kIdleTimerName)))
                idle->stop();
        DeskAnswer result;
        try {
            result = work();
        } catch (const EException& e) {
            result = DeskAnswer::failed(DeskFailure::Failed, e.message());
        } catch (...) {
            result = DeskAnswer::failed(DeskFailure::Failed, u"Okuma yapılamadı."_s);
        }
        reading = false;
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            answerDesk(request, responder, result);
        if (result.reading)
            send(*result.reading);
    }

    void scan(const QHttpServerRequest& request, QHttpServerResponder& responder)
    {
        readOnce(request, responder, [this] { return desk.scan(); });
    }

    void read(const QHttpServerRequest& request, QHttpServerResponder& responder)
    {
        const QByteArray body = request.body();
        if (body.isEmpty())
            return fail(request, responder,
                        {400, u"no_image"_s,
                         u"İstekte resim yok; resim dosyasını isteğin gövdesinde gönderin."_s});
        readOnce(request, responder, [this, &body] { return desk.readImage(body); });
    }

    void issueTicket(const QHttpServerRequest& request, QHttpServerResponder& responder)
    {
        QByteArray ticket = makeServiceToken();
        constexpr qsizetype kMaxTickets = 32;
        if (tickets.size() >= kMaxTickets)
            tickets.clear();
        tickets.insert(ticket, QDateTime::currentMSecsSinceEpoch() +
                                   qint64(options.ticketLifetime.count()) * 1000);
        answerJson(request, responder,
                   QJsonObject{{u"format"_s, kReadingFormatVersion},
                               {u"ticket"_s, QString::fromLatin1(ticket)},
                               {u"expires_in"_s, qint64(options.ticketLifetime.count())}});
    }

    // --- events ----------------------------------------------------------------

    void openEvents(const QHttpServerRequest& request, QHttpServerResponder&& responder)
    {
        const QByteArray ticket = QUrlQuery(request.url()).queryItemValue(u"ticket"_s).toLatin1();
        const bool allowed = authorised(request) || (!ticket.isEmpty() && takeTicket(ticket));
        if (!allowed)
            return fail(request, responder,
                        {401, u"unauthorized"_s,
                         u"Olay akışı için anahtar ya da geçerli bir bilet gerekli."_s});
        pruneStreams();
        if (int(streams.size()) >= options.maxEventStreams)
            return fail(request, responder,
                        {503, u"too_many_streams"_s,
                         u"Açık olay bağlantısı sayısı dolu; açık sayfalardan birini kapatın."_s});

        auto shared = std::make_shared<QHttpServerResponder>(std::move(responder));
        QPointer<QTcpSocket> socket = shared->socket();
        const QByteArray origin = request.value("Origin");
        shared->writeStatusLine(Status::Ok);
        shared->writeHeader("Content-Type", "text/event-stream; charset=utf-8");
        shared->writeHeader("Cache-Control", "no-store");
        shared->writeHeader("X-Content-Type-Options", "nosniff");
        if (!origin.isEmpty()) {
            shared->writeHeader("Access-Control-Allow-Origin", origin);
            shared->writeHeader("Vary", "Origin");
        }
        // The header block ends with the first body write.
        shared->writeBody(QByteArray("retry: 3000\n\n"));
        if (socket)
            QObject::connect(socket, &QTcpSocket::disconnected, self, [this] { pruneStreams(); });
        streams.push_back({shared, socket});
        lastOrigin = QString::fromUtf8(origin);
        emit self->requestAnswered(lastOrigin, requestText(request), 200);
    }

    void pruneStreams()
    {
        std::erase_if(streams, [](const EventStream& s) {
            return !s.socket || s.socket->state() != QAbstractSocket::ConnectedState;
        });
    }

    void writeToStreams(const QByteArray& bytes)
    {
        pruneStreams();
        for (EventStream& s : streams)
            if (s.socket)
                s.socket->write(bytes);
    }

    void send(const ReadingRecord& record)
    {
        const QByteArray data = QJsonDocument(readingToJson(record)).toJson(QJsonDocument::Compact);
        writeToStreams("id: " + QByteArray::number(++eventId) + "\nevent: reading\ndata: " + data +
                       "\n\n");
    }
};

LocalService::LocalService(DeskPort& desk, LocalServiceOptions options, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>(this, desk, std::move(options)))
{
    d_->keepAlive.setInterval(d_->options.keepAliveInterval);
    connect(&d_->keepAlive, &QTimer::timeout, this, [this] { d_->writeToStreams(": \n\n"); });
}

LocalService::~LocalService()
{
    stop();
}

QString LocalService::start()
{
    if (isRunning())
        return {};
    if (d_->options.token.size() < 16)
        return u"Yerel servis başlatılmadı: \"Anahtar\" ayarı boş ya da çok kısa."_s;
    d_->server = std::make_unique<QHttpServer>();
    d_->server->setMissingHandler(
        [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            try {
                d_->handle(request, std::move(responder));
            } catch (...) {
                // An answer may already be on its way; nothing more is written.
            }
        });
    quint16 port = d_->options.port;
    for (const QHostAddress& address :
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        auto* listener = new GuardedTcpServer(d_->options.maxBodyBytes, d_->tooLargeMessage(),
                                              d_->options.idleTimeout, d_->server.get());
        if (!listener->listen(address, port)) {
            const QString why = listener->errorString();
            const bool noIpv6 =
                address.protocol() == QAbstractSocket::IPv6Protocol &&
                listener->serverError() == QAbstractSocket::SocketAddressNotAvailableError;
            // A machine without IPv6 still serves on 127.0.0.1.
            if (noIpv6 && !d_->listeners.empty()) {
                delete listener;
                continue;
            }
            const bool taken = listener->serverError() == QAbstractSocket::AddressInUseError;
            delete listener;
            stop();
            if (taken)
                return u"Yerel servis %1 portunda başlatılamadı: port başka bir program "
                       u"tarafından kullanılıyor."_s.arg(port);
            return u"Yerel servis %1 portunda başlatılamadı: %2"_s.arg(port).arg(why);
        }
        port = listener->serverPort();
        d_->server->bind(listener);
        d_->listeners.emplace_back(listener);
    }
    d_->keepAlive.start();
    return {};
}

void LocalService::stop()
{
    d_->keepAlive.stop();
    for (EventStream& s : d_->streams)
        if (s.socket)
            s.socket->disconnectFromHost();
    d_->streams.clear();
    d_->listeners.clear();
    d_->server.reset();
}

bool LocalService::isRunning() const
{
    return d_->server != nullptr;
}

quint16 LocalService::port() const
{
    for (const auto& l : d_->listeners)
        if (l)
            return l->serverPort();
    return 0;
}

void LocalService::publishReading(const ReadingRecord& record)
{
    d_->send(record);
}

QString LocalService::lastOrigin() const
{
    return d_->lastOrigin;
}

int LocalService::openEventStreams() const
{
    d_->pruneStreams();
    return int(d_->streams.size());
}

QByteArray makeServiceToken()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), qsizetype(sizeof(words)));
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace vesikon
