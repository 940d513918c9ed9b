// SPDX-License-Identifier: Apache-2.0
#include "app/InstanceLink.h"

#include "support/TempProgramFolder.h"
#include "support/WaitForFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace vesikon;
using vesikon::test::waitForFile;
using namespace Qt::StringLiterals;

namespace {

TEST(HandOffRecord, LengthRuleAndText)
{
    const QByteArray record = encodeHandOff(u"C:\\a.jpg"_s); // 8 code units
    ASSERT_EQ(record.size(), 4 + 18);
    EXPECT_EQ(quint8(record[0]), 18);
    EXPECT_EQ(decodeHandOffText(record.mid(4)), u"C:\\a.jpg");

    const QByteArray empty = encodeHandOff(QString());
    EXPECT_EQ(quint8(empty[0]), 2);
    EXPECT_EQ(decodeHandOffText(empty.mid(4)), QString());

    const QString turkish = u"/tmp/Çağrı İşçi ğüşöı.jpg"_s;
    EXPECT_EQ(decodeHandOffText(encodeHandOff(turkish).mid(4)), turkish);
    // The text ends at its first NUL, whatever follows.
    QByteArray withTail = encodeHandOff(u"ab"_s).mid(4) + QByteArray("x\0y\0", 4);
    EXPECT_EQ(decodeHandOffText(withTail), u"ab");
}

// Two real processes: a stand-in running instance and the real program as
// the second start.
class HandOffProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime = home.path() + u"/run"_s;
        QDir().mkpath(runtime);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        env.insert(u"VESIKON_HOME"_s, home.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
    void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

    test::TempProgramFolder home;
    QString runtime;
    QProcessEnvironment env;
};

TEST_F(HandOffProcesses, SecondStartWaitsUntilTheReadHasEnded)
{
    const QString record = home.file(u"record.txt"_s);
    QProcess peer;
    peer.setProcessEnvironment(env);
    peer.start(QStringLiteral(VESIKON_BINARY_DIR "/tests/app/vesikon_instance_peer"),
               {record, u"1500"_s, u"1"_s});
    ASSERT_TRUE(waitForFile(record + u".ready"_s, 20000)) << "peer did not start listening";

    const QString argument = u"/tmp/Çağrı İşçi ğüşöı.jpg"_s;
    QProcess second;
    second.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    second.start(QStringLiteral(VESIKON_BINARY_DIR "/src/vesikon"), {argument});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_GE(timer.elapsed(), 1400) << "returned before the read ended";

    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "returned before the read ended";
    EXPECT_EQ(QString::fromUtf8(f.readAll()), argument + u'\n');
    EXPECT_TRUE(peer.waitForFinished(10000));
    // The second start read the date separator first, creating the file.
    EXPECT_TRUE(QFileInfo::exists(home.file(u"Vesikon.Ini"_s)));
}

TEST_F(HandOffProcesses, NoInstanceWhenNobodyListensOrTheSocketIsStale)
{
    EXPECT_EQ(handOffToRunningInstance(u"x"_s, 1000), HandOffResult::NoInstance);
    QFile stale(instanceSocketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_EQ(handOffToRunningInstance(u"x"_s, 1000), HandOffResult::NoInstance);
}

TEST_F(HandOffProcesses, StartWithoutInstanceBecomesTheRunningInstance)
{
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VESIKON_BINARY_DIR "/src/vesikon"), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitForFile(instanceSocketPath(), 60000))
        << first.readAllStandardError().toStdString();
    // A hand-off of a path that does not exist is taken and answered.
    EXPECT_EQ(handOffToRunningInstance(home.file(u"missing.jpg"_s), 30000),
              HandOffResult::Delivered);
    first.kill();
    first.waitForFinished();
}

} // namespace
