// SPDX-License-Identifier: Apache-2.0
#include "InstanceLink.h"

#include "FileDescriptor.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcInstance, "vesikon.instance")

// A hand-off carries one path; anything far larger is not one of ours.
constexpr quint32 kMaxPayload = 64 * 1024;
constexpr char kAck = 'A';

bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0 && (p.revents & (events | POLLHUP | POLLERR));
    }
}

bool sendAll(int fd, const char* data, size_t size, int timeoutMs)
{
    while (size > 0) {
        if (!waitFor(fd, POLLOUT, timeoutMs))
            return false;
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

QString instanceSocketPath()
{
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    display.replace(u'/', u'_');
    const QString name = QStringLiteral("vesikon-%1-%2-%3")
                             .arg(kMainWindowClassName)
                             .arg(::getuid())
                             .arg(display.isEmpty() ? QStringLiteral("nodisplay") : display);
    // The per-user runtime folder is private to the user; /tmp is the
    // fallback, where the socket itself is made owner-only.
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return folder + u'/' + name;
}

QByteArray encodeHandOff(const QString& argument)
{
    const quint32 cbData = quint32(2 * argument.size() + 2);
    QByteArray record(4, '\0');
    qToLittleEndian(cbData, record.data());
    for (const QChar ch : argument) {
        const quint16 unit = qToLittleEndian(ch.unicode());
        record.append(reinterpret_cast<const char*>(&unit), 2);
    }
    record.append(2, '\0');
    return record;
}

QString decodeHandOffText(const QByteArray& payload)
{
    QString text;
    for (qsizetype i = 0; i + 1 < payload.size(); i += 2) {
        const quint16 unit = qFromLittleEndian<quint16>(payload.constData() + i);
        if (unit == 0)
            break;
        text += QChar(unit);
    }
    return text;
}

HandOffResult handOffToRunningInstance(const QString& argument, int replyTimeoutMs)
{
    const QByteArray path = QFile::encodeName(instanceSocketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return HandOffResult::NoInstance;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return HandOffResult::NoInstance;
    // A stale socket file of a killed instance refuses the connection: then
    // there is no running instance.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return HandOffResult::NoInstance;

    const QByteArray record = encodeHandOff(argument);
    if (!sendAll(fd.get(), record.constData(), size_t(record.size()), 5000))
        return HandOffResult::Failed;

    // Bounded wait for the end of the running read command; the scan and the
    // OCR take seconds, so the bound is generous.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(replyTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || !waitFor(fd.get(), POLLIN, int(left)))
            return HandOffResult::Failed;
        char reply = 0;
        const ssize_t n = ::recv(fd.get(), &reply, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1 && reply == kAck ? HandOffResult::Delivered : HandOffResult::Failed;
    }
}

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(std::make_unique<QLocalServer>())
{
    // Only this user may hand documents to the desk.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &InstanceServer::onNewConnection);
}

// Sockets still waiting are children of this object and go with it.
InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& path)
{
    if (server_->listen(path))
        return true;
    if (server_->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(path);
        if (server_->listen(path))
            return true;
    }
    qCWarning(lcInstance) << "cannot listen on" << path << server_->errorString();
    return false;
}

void InstanceServer::onNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that connects and never completes its record is dropped.
        QTimer::singleShot(10000, socket, [socket] {
            if (!socket->property("vesikonComplete").toBool())
                socket->abort();
        });
    }
}

void InstanceServer::onReadyRead(QLocalSocket* socket)
{
    if (socket->property("vesikonComplete").toBool())
        return;
    if (socket->bytesAvailable() < 4)
        return;
    quint32 cbData = 0;
    socket->peek(reinterpret_cast<char*>(&cbData), 4);
    cbData = qFromLittleEndian(cbData);
    if (cbData > kMaxPayload || cbData % 2 != 0) {
        qCWarning(lcInstance) << "malformed hand-off record dropped";
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(4 + cbData))
        return;
    socket->read(4);
    const QString argument = decodeHandOffText(socket->read(cbData));
    socket->setProperty("vesikonComplete", true);
    pending_.push_back({socket, argument});
    drain();
}

void InstanceServer::beginRead()
{
    ++readDepth_;
}

void InstanceServer::endRead()
{
    if (readDepth_ > 0)
        --readDepth_;
    if (readDepth_ == 0 && !pending_.empty())
        QTimer::singleShot(0, this, &InstanceServer::drain);
}

void InstanceServer::drain()
{
    if (draining_ || readRunning())
        return;
    draining_ = true;
    while (!pending_.empty() && !readRunning()) {
        Pending next = pending_.front();
        pending_.pop_front();
        QPointer<QLocalSocket> socket(next.socket);
        try {
            handler_(next.argument);
        } catch (...) {
            // The handler shows its own errors; the peer is released anyway.
        }
        if (socket && socket->state() == QLocalSocket::ConnectedState) {
            socket->write(&kAck, 1);
            socket->flush();
            socket->disconnectFromServer();
        }
    }
    draining_ = false;
}

} // namespace vesikon
