// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace vesikon {

// One running instance per user and desktop. The running instance listens
// on a local socket named after the main window's class name "TFKimlikTara2";
// a second start hands its first argument over and waits until the running
// instance has carried out the whole read command.
//
// Hand-off record on the wire (the Windows COPYDATASTRUCT, flattened):
//   uint32 little-endian cbData = 2 * L + 2 (L = UTF-16 code units),
//   then cbData bytes: the argument as UTF-16LE with its terminating NUL.
// The running instance answers with one byte once the read command ended.

inline constexpr QStringView kMainWindowClassName = u"TFKimlikTara2";

// Full path of the socket for this user and display.
QString instanceSocketPath();

// The hand-off record for `argument`.
QByteArray encodeHandOff(const QString& argument);
// The argument of a record: the UTF-16 text up to its first NUL (cbData is
// not trusted beyond the bytes that arrived).
QString decodeHandOffText(const QByteArray& payload);

enum class HandOffResult {
    NoInstance, // nobody listens: become the running instance
    Delivered,  // the running instance took the argument and finished its read
    Failed,     // an instance answered but the hand-off broke off or timed out
};

// The second start's side. Plain POSIX, usable before any QCoreApplication
// exists. Waits at most `replyTimeoutMs` for the running read to end.
HandOffResult handOffToRunningInstance(const QString& argument,
                                       int replyTimeoutMs = 10 * 60 * 1000);

// The running instance's side.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QString& argument)>;

    explicit InstanceServer(Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Starts listening; a stale socket left by a killed instance is removed.
    bool listen(const QString& path = instanceSocketPath());

    // While a read runs, hand-offs wait; they are carried out in order of
    // arrival once the last running read has ended.
    void beginRead();
    void endRead();
    bool readRunning() const { return readDepth_ > 0; }

private:
    struct Pending {
        QLocalSocket* socket;
        QString argument;
    };
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    void drain();

    Handler handler_;
    std::unique_ptr<QLocalServer> server_;
    std::deque<Pending> pending_;
    int readDepth_ = 0;
    bool draining_ = false;
};

} // namespace vesikon
