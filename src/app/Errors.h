// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <exception>

namespace vesikon {

// The program's own failure: a Turkish message for the clerk. Platform
// failures (engine, scanner, database, other windows) are turned into this at
// the edge of their layer.
class EException : public std::exception {
public:
    explicit EException(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// Raises the program error carrying `message`.
[[noreturn]] void HataVer(const QString& message);

} // namespace vesikon
