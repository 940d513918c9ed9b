// SPDX-License-Identifier: Apache-2.0
// vesikon-read --serve as a kiosk runs it: a process of its own with the
// settings of its program folder, asked with curl, ended with SIGTERM.
#include "ServiceTestSupport.h"
#include "support/SampleSets.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

const QString kToken = u"serve-token-0123456789abcdefghijklm"_s;

class ServeTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QFile ini(home.filePath(u"Vesikon.Ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(u"[Entegrasyon]\nYerel Servis=1\nAnahtar=%1\n"_s.arg(kToken).toUtf8());
    }
    void TearDown() override
    {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    // Starts the service on a free port and returns the port, 0 when it did
    // not say that it runs.
    quint16 start(const QStringList& more = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VESIKON_HOME"_s, home.path());
        server.setProcessEnvironment(env);
        server.start(QStringLiteral(VESIKON_READ_TOOL),
                     QStringList{u"--serve"_s, u"--port"_s, u"0"_s} + more);
        static const QRegularExpression running(u"(\\d+) portunda çalışıyor"_s);
        QByteArray said;
        if (!waitUntil(
                [&] {
                    said += server.readAllStandardOutput();
                    return running.match(QString::fromUtf8(said)).hasMatch() ||
                           server.state() == QProcess::NotRunning;
                },
                60000))
            return 0;
        return quint16(running.match(QString::fromUtf8(said)).captured(1).toUInt());
    }
    QString url(quint16 port, const QString& path) const
    {
        return u"http://127.0.0.1:%1%2"_s.arg(port).arg(path);
    }
    static QStringList auth(const QString& token = kToken)
    {
        return {u"-H"_s, u"Authorization: Bearer "_s + token};
    }

    QTemporaryDir home;
    QProcess server;
};

TEST_F(ServeTool, ReadsOnLoopbackWithTheTokenAndEndsOnSigterm)
{
    const quint16 port = start();
    ASSERT_NE(port, 0) << server.readAllStandardError().toStdString();

    // Listening on loopback alone, IPv4 and IPv6.
    QProcess ss;
    ss.start(u"ss"_s, {u"-Hltn"_s, u"sport = :%1"_s.arg(port)});
    ASSERT_TRUE(ss.waitForFinished(10000));
    const QStringList lines =
        QString::fromUtf8(ss.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QStringList local;
    for (const QString& line : lines)
        local << line.simplified().section(u' ', 3, 3);
    local.sort();
    EXPECT_EQ(local, (QStringList{u"127.0.0.1:%1"_s.arg(port), u"[::1]:%1"_s.arg(port)}))
        << lines.join(u'\n').toStdString();

    const HttpReply wrong = curl(auth(u"wrong-token-0123456789abcdefghijklmn"_s) +
                                 QStringList{url(port, u"/v1/status"_s)});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_FALSE(wrong.errorMessage().isEmpty());

    const HttpReply read =
        curl(auth() + QStringList{u"--data-binary"_s, u"@"_s + testData(u"zone/pasaport_01.png"_s),
                                  url(port, u"/v1/read"_s)},
             120000);
    ASSERT_EQ(read.status, 200) << read.body.toStdString();
    const QJsonObject json = read.json();
    EXPECT_EQ(json.value(u"document"_s).toObject().value(u"kind"_s).toString(), u"passport"_s);
    ASSERT_TRUE(json.value(u"entry_id"_s).isDouble()) << "stored in the register";
    EXPECT_EQ(checkReadings({json}), QString());

    const qint64 id = json.value(u"entry_id"_s).toInteger();
    const HttpReply sent =
        curl(auth() +
             QStringList{u"-X"_s, u"POST"_s, url(port, u"/v1/readings/%1/transferred"_s.arg(id))});
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    EXPECT_EQ(sent.json().value(u"transfer_count"_s).toInt(), 1);
    EXPECT_EQ(curl(auth() + QStringList{url(port, u"/v1/readings/latest"_s)})
                  .json()
                  .value(u"entry_id"_s)
                  .toInteger(),
              id);

    ::kill(pid_t(server.processId()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return server.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0) << server.readAllStandardError().toStdString();
    EXPECT_NE(curl(auth() + QStringList{url(port, u"/v1/status"_s)}).curlExit, 0);
}

TEST_F(ServeTool, WrongArgumentsAndATakenPortAreToldInTurkish)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VESIKON_HOME"_s, home.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VESIKON_READ_TOOL), {u"--serve"_s, u"--port"_s, u"abc"_s});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(u"Geçersiz port: abc"_s));

    const quint16 port = start();
    ASSERT_NE(port, 0);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VESIKON_READ_TOOL),
                 {u"--serve"_s, u"--port"_s, QString::number(port)});
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError())
                    .contains(u"port başka bir program tarafından kullanılıyor"_s));
}

} // namespace
