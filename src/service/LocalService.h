// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DeskPort.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

namespace vesikon {

// How the local service runs: read from the settings at the edge
// (ServiceSettings.h), never by the service itself.
struct LocalServiceOptions {
    quint16 port = 8377; // 0: any free port (the tests)
    // Web origins whose pages may call the service ("https://otel.example"),
    // compared exactly. Requests without an Origin (curl, programs) pass on
    // the token alone.
    QStringList allowedOrigins;
    QByteArray token; // the Bearer token every request must carry
    qint64 maxBodyBytes = 16 * 1024 * 1024;
    int requestsPerMinute = 600; // all callers together
    int maxEventStreams = 8;
    std::chrono::seconds ticketLifetime{60};
    std::chrono::milliseconds keepAliveInterval{15000};
    // A connection that sends and receives nothing for this long is closed;
    // the time a scan or read takes does not count.
    std::chrono::milliseconds idleTimeout{120000};
};

// The desk's HTTP interface for programs on the same machine: a web-based
// hotel program's page asks for a scan, hands in an image, takes the latest
// reading or listens for readings as they are made. It listens on
// 127.0.0.1 and ::1 alone. Every request but a CORS preflight carries the
// token; a page from an origin that is not allowed gets 403. Answers are in
// the reading format; errors carry the Turkish message the window shows.
//
// Whoever runs the desk owns it: reads ServiceSettings at start, creates
// the service on the GUI thread with a DeskPort over the desk when
// "Yerel Servis" is on, shows start()'s message when it is not empty, calls
// publishReading() after each read the clerk makes (readings asked for
// through the service are sent by the service itself), and may show
// lastOrigin() / requestAnswered() as the page that last asked.
class LocalService : public QObject {
    Q_OBJECT
public:
    LocalService(DeskPort& desk, LocalServiceOptions options, QObject* parent = nullptr);
    ~LocalService() override;

    // Starts listening; empty on success, else the Turkish message saying
    // why not (the port taken, an empty token).
    QString start();
    void stop();
    bool isRunning() const;
    quint16 port() const;

    // A reading made elsewhere (the clerk's own read): sent to every open
    // event stream. Readings the service itself asked for are sent without it.
    void publishReading(const ReadingRecord& record);

    // The Origin of the last page that asked, empty for a caller without one.
    QString lastOrigin() const;
    int openEventStreams() const;

signals:
    // After each answer: who asked ("" for no Origin), what, and the status.
    void requestAnswered(const QString& origin, const QString& request, int status);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// A new token for the service: 32 bytes of the system's random source,
// base64url without padding.
QByteArray makeServiceToken();

} // namespace vesikon
