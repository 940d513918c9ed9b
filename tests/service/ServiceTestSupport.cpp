// SPDX-License-Identifier: Apache-2.0
#include "ServiceTestSupport.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace vesikon::test {

using namespace Qt::StringLiterals;

namespace {

HttpReply parseReply(const QByteArray& out)
{
    HttpReply reply;
    // Skip interim answers ("HTTP/1.1 100 Continue").
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = out.indexOf("\r\n\r\n", start);
        if (end < 0) {
            reply.body = out.mid(start);
            return reply;
        }
        const QList<QByteArray> lines = out.mid(start, end - start).split('\n');
        const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
        reply.status = statusLine.value(1).toInt();
        start = end + 4;
        if (reply.status == 100) {
            reply.continued = true;
            continue;
        }
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                reply.headers.insert(line.left(colon).trimmed().toLower(),
                                     line.mid(colon + 1).trimmed());
        }
        reply.body = out.mid(start);
        return reply;
    }
}

} // namespace

QJsonObject HttpReply::json() const
{
    return QJsonDocument::fromJson(body).object();
}

QString HttpReply::errorMessage() const
{
    return json().value(u"error"_s).toObject().value(u"message"_s).toString();
}

struct CurlRun::Impl {
    QProcess process;
};

CurlRun::CurlRun(const QStringList& args) : d_(new Impl)
{
    d_->process.start(u"curl"_s, QStringList{u"-sS"_s, u"-i"_s, u"-H"_s, u"Expect:"_s} + args);
}

CurlRun::~CurlRun()
{
    if (d_->process.state() != QProcess::NotRunning) {
        d_->process.kill();
        d_->process.waitForFinished(5000);
    }
    delete d_;
}

HttpReply CurlRun::wait(int timeoutMs)
{
    QProcess& p = d_->process;
    waitUntil([&p] { return p.state() == QProcess::NotRunning; }, timeoutMs);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
    HttpReply reply = parseReply(p.readAllStandardOutput());
    reply.curlExit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    reply.curlError = QString::fromUtf8(p.readAllStandardError());
    return reply;
}

HttpReply curl(const QStringList& args, int timeoutMs)
{
    CurlRun run(args);
    return run.wait(timeoutMs);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QString checkReadings(const QList<QJsonObject>& readings)
{
    QTemporaryDir dir;
    QStringList args{QStringLiteral(VESIKON_SOURCE_DIR "/tests/service/check_reading.py"),
                     QStringLiteral(VESIKON_SOURCE_DIR "/docs/reading-format.schema.json")};
    for (qsizetype i = 0; i < readings.size(); ++i) {
        const QString path = dir.filePath(u"reading-%1.json"_s.arg(i));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return u"cannot write "_s + path;
        f.write(QJsonDocument(readings[i]).toJson());
        args << path;
    }
    QProcess p;
    p.start(u"/usr/bin/python3"_s, args);
    if (!p.waitForFinished(60000))
        return u"checker did not end"_s;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return {};
}

} // namespace vesikon::test
