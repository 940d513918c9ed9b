// SPDX-License-Identifier: Apache-2.0
// The program's command line: help and version are printed without a window,
// a program folder or a hand-off; anything else is the path to read, as it
// always was.
#include "support/TempProgramFolder.h"
#include "support/WaitForFile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using vesikon::test::waitForFile;

namespace {

const QString kProgram = QStringLiteral(VESIKON_BINARY_DIR "/src/vesikon");

struct ProcessRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

ProcessRun runProgram(const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kProgram, args);
    ProcessRun r;
    // Help and version come back at once; a window would never return.
    r.finished = p.waitForFinished(30000);
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime = home.file(u"run"_s);
        QDir().mkpath(runtime);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        env.insert(u"VESIKON_HOME"_s, home.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    }

    vesikon::test::TempProgramFolder home;
    QString runtime;
    QProcessEnvironment env;
};

TEST_F(CommandLine, HelpAndVersionPrintAndEndWithoutTouchingAnything)
{
    struct Case {
        const char* name;
        QStringList args;
        QString expected; // the whole output, or its first line
    };
    const Case cases[] = {
        {"--help", {u"--help"_s}, u"Kullanım: vesikon [RESİM]"_s},
        {"-h", {u"-h"_s}, u"Kullanım: vesikon [RESİM]"_s},
        {"--version", {u"--version"_s}, u"vesikon " VESIKON_VERSION " (Vesikon V1.5)"_s},
        // Only the first argument counts: what follows it is not read.
        {"--version and a path", {u"--version"_s, u"/tmp/pasaport.jpg"_s},
         u"vesikon " VESIKON_VERSION " (Vesikon V1.5)"_s},
    };
    for (const Case& c : cases) {
        const ProcessRun r = runProgram(c.args, env);
        ASSERT_TRUE(r.finished) << c.name << ": the program did not end";
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err.toStdString();
        EXPECT_EQ(r.out.section(u'\n', 0, 0), c.expected) << c.name;
        EXPECT_TRUE(r.out.endsWith(u'\n')) << c.name;
    }
    // Nothing was created: no settings file, no instance socket.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{u"run"_s});
    EXPECT_TRUE(QDir(runtime).isEmpty());
}

TEST_F(CommandLine, HelpNamesTheOptionsAndTheProgramFolder)
{
    const ProcessRun r = runProgram({u"--help"_s}, env);
    for (const QString& part : {u"--help"_s, u"--version"_s, u"RESİM"_s, u"VESIKON_HOME"_s,
                                u"~/.local/share/vesikon"_s})
        EXPECT_TRUE(r.out.contains(part)) << part.toStdString() << " in\n" << r.out.toStdString();
}

// A path is handed to the running instance as before, "--" letting a path
// start with a dash; a dash word that is no option is a path as well.
TEST_F(CommandLine, PathArgumentsKeepTheirMeaning)
{
    const QString record = home.file(u"record.txt"_s);
    QProcess peer;
    peer.setProcessEnvironment(env);
    peer.start(QStringLiteral(VESIKON_BINARY_DIR "/tests/app/vesikon_instance_peer"),
               {record, u"0"_s, u"3"_s});
    ASSERT_TRUE(waitForFile(record + u".ready"_s, 20000)) << "peer did not start listening";

    const QString folder = home.file(u"belgeler"_s);
    QDir().mkpath(folder);
    const struct {
        QStringList args;
        QString handedOff;
    } cases[] = {
        {{u"/tmp/Çağrı pasaport.jpg"_s}, u"/tmp/Çağrı pasaport.jpg"_s},
        {{u"--"_s, u"--help"_s}, folder + u"/--help"_s},
        {{u"-x.jpg"_s}, folder + u"/-x.jpg"_s},
    };
    QString expected;
    for (const auto& c : cases) {
        QProcess second;
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(folder);
        second.start(kProgram, c.args);
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
        expected += c.handedOff + u'\n';
    }
    EXPECT_TRUE(peer.waitForFinished(10000));
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), expected);
}

// A full start removes the working files an earlier run left when it
// crashed, once they are a day old; a fresh one may be another desk's.
TEST_F(CommandLine, AStartRemovesOldLeftoversOfEarlierRuns)
{
    const QString old = home.file(u"temp/lastimage-a1b2c3d4e5"_s);
    const QString fresh = home.file(u"temp/lastimage-f6g7h8i9j0"_s);
    const QString settingsTemp = home.file(u"Vesikon.Ini.0123456789abcdef.tmp"_s);
    QDir().mkpath(home.file(u"temp"_s));
    for (const QString& path : {old, fresh, settingsTemp}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("scan");
        f.flush();
        if (path != fresh) {
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                      QFileDevice::FileModificationTime));
        }
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(kProgram, {});
    ASSERT_TRUE(program.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while ((QFile::exists(old) || QFile::exists(settingsTemp)) && clock.elapsed() < 60000 &&
           program.state() == QProcess::Running)
        QThread::msleep(50);
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_FALSE(QFile::exists(settingsTemp));
    EXPECT_TRUE(QFile::exists(fresh));
    program.kill();
    program.waitForFinished();
}

} // namespace
