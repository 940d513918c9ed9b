// SPDX-License-Identifier: Apache-2.0
#pragma once

// What the local service's tests share: curl run beside the event loop that
// serves it, and the reading format's checker.

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vesikon::test {

struct HttpReply {
    int curlExit = -1;
    int status = 0;
    bool continued = false;               // an interim "100 Continue" came first
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QString curlError;

    QJsonObject json() const;
    // error.message of an error answer.
    QString errorMessage() const;
};

// Runs curl with `args` (the URL among them), keeping this thread's event
// loop turning until it ends, and parses its -i output.
HttpReply curl(const QStringList& args, int timeoutMs = 60000);

// A started curl, for requests that must overlap.
class CurlRun {
public:
    explicit CurlRun(const QStringList& args);
    ~CurlRun();
    HttpReply wait(int timeoutMs = 60000);

private:
    struct Impl;
    Impl* d_;
};

// Writes each reading into a file and runs the format's checker over them
// (schema, every key given or empty, pictures that exist); empty when all
// pass, else the faults.
QString checkReadings(const QList<QJsonObject>& readings);

// Waits, turning the event loop, until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

} // namespace vesikon::test
