// SPDX-License-Identifier: Apache-2.0
// Every tool beside the program answers --help and --version at once and
// refuses an option it does not know, before it touches a folder, a database
// or the engine: a benchmark asked for help must not fill a million-entry
// register, a sample maker must not write into a folder named "--help".
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

struct Tool {
    const char* folder;
    const char* name;
};

void PrintTo(const Tool& tool, std::ostream* os)
{
    *os << tool.name;
}

struct ToolRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

class ToolCommandLine : public ::testing::TestWithParam<Tool> {
protected:
    ToolRun run(const QStringList& args)
    {
        QProcess p;
        p.setWorkingDirectory(cwd.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VESIKON_HOME"_s, cwd.filePath(u"home"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VESIKON_BINARY_DIR "/tools/%1/%2")
                    .arg(QLatin1String(GetParam().folder), QLatin1String(GetParam().name)),
                args);
        ToolRun r;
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

    // What the tool left in its working folder.
    QStringList leftBehind() const
    {
        return QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir cwd;
};

TEST_P(ToolCommandLine, HelpPrintsTheUsageAndDoesNothingElse)
{
    const ToolRun r = run({u"--help"_s});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(u"usage: "_s + QLatin1String(GetParam().name)))
        << r.out.toStdString();
    EXPECT_EQ(leftBehind(), QStringList());
}

TEST_P(ToolCommandLine, VersionPrintsTheProgramsVersion)
{
    const ToolRun r = run({u"--version"_s});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QLatin1String(GetParam().name) + u" " VESIKON_VERSION "\n"_s);
    EXPECT_EQ(leftBehind(), QStringList());
}

TEST_P(ToolCommandLine, AnUnknownOptionIsRefusedWithTheUsage)
{
    const ToolRun r = run({u"--no-such-option"_s, u"x"_s});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(u"--no-such-option"_s)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"usage: "_s)) << r.err.toStdString();
    EXPECT_EQ(leftBehind(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolCommandLine,
    ::testing::Values(Tool{"bench_acquire", "vesikon-bench-acquire"},
                      Tool{"bench_hotel", "vesikon-bench-hotel"},
                      Tool{"bench_ocr", "vesikon-bench-ocr"},
                      Tool{"bench_register", "vesikon-bench-register"},
                      Tool{"bench_target", "vesikon-bench-target"},
                      Tool{"bench_zone", "vesikon-bench-zone"}, Tool{"card", "vesikon-card"},
                      Tool{"hotel_demo", "vesikon-hotel-demo"},
                      Tool{"make_samples", "vesikon-make-samples"},
                      Tool{"manual", "vesikon-manual"}),
    [](const auto& info) {
        std::string name = info.param.folder;
        return name;
    });

} // namespace
