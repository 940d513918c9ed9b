// SPDX-License-Identifier: Apache-2.0
// `cmake --install` of this build into a folder of its own: the executables,
// the desktop entry, the icons and the manual pages land in their XDG
// places, and the installed program keeps its files in the user's data
// folder instead of beside itself.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ProcessRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProcessRun run(const QString& program, const QStringList& args,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
        int timeoutMs = 120000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, u"timed out"_s};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class InstallTree : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new QTemporaryDir;
        installed_ = run(QStringLiteral(VESIKON_CMAKE_COMMAND),
                         {u"--install"_s, QStringLiteral(VESIKON_BINARY_DIR), u"--prefix"_s,
                          root_->filePath(u"usr"_s)});
    }
    static void TearDownTestSuite()
    {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(installed_.exitCode, 0) << installed_.err.toStdString();
    }

    static QString prefix(const QString& relative) { return root_->filePath(u"usr/"_s + relative); }

    // A user of the installed program: a home, data and runtime folders of
    // their own, no VESIKON_HOME.
    static QProcessEnvironment userEnvironment(const QString& user)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"VESIKON_HOME"_s);
        env.remove(u"XDG_DATA_HOME"_s);
        env.insert(u"HOME"_s, user);
        env.insert(u"XDG_RUNTIME_DIR"_s, user + u"/run"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        QDir().mkpath(user + u"/run"_s);
        return env;
    }

    static QTemporaryDir* root_;
    static ProcessRun installed_;
};

QTemporaryDir* InstallTree::root_ = nullptr;
ProcessRun InstallTree::installed_;

TEST_F(InstallTree, PutsEveryFileInItsPlace)
{
    for (const QString& program : {u"bin/vesikon"_s, u"bin/vesikon-read"_s})
        EXPECT_TRUE(QFileInfo(prefix(program)).isExecutable()) << program.toStdString();
    for (const QString& file :
         {u"share/applications/example.vesikon.Vesikon.desktop"_s, u"share/icons/hicolor/scalable/apps/vesikon.svg"_s,
          u"share/icons/hicolor/48x48/apps/vesikon.png"_s,
          u"share/icons/hicolor/256x256/apps/vesikon.png"_s, u"share/man/man1/vesikon.1.gz"_s,
          u"share/man/man1/vesikon-read.1.gz"_s, u"share/doc/vesikon/README.md"_s,
          u"share/doc/vesikon/Klavuz/Klavuz.PDF"_s, u"share/doc/vesikon/copyright"_s,
          u"share/doc/vesikon/changelog.gz"_s,
          u"share/metainfo/example.vesikon.Vesikon.metainfo.xml"_s,
          u"share/doc/vesikon/reading-format.md"_s,
          u"share/doc/vesikon/reading-format.schema.json"_s,
          u"share/doc/vesikon/integration/ornek-otel.html"_s})
        EXPECT_TRUE(QFileInfo(prefix(file)).isFile()) << file.toStdString();
    // No test, benchmark or sample tool goes with the program.
    EXPECT_EQ(QDir(prefix(u"bin"_s)).entryList(QDir::Files),
              (QStringList{u"vesikon"_s, u"vesikon-read"_s}));
}

TEST_F(InstallTree, DesktopEntryStartsTheProgramWithItsIcon)
{
    QSettings entry(prefix(u"share/applications/example.vesikon.Vesikon.desktop"_s), QSettings::IniFormat);
    entry.beginGroup(u"Desktop Entry"_s);
    EXPECT_EQ(entry.value(u"Type"_s).toString(), u"Application");
    EXPECT_EQ(entry.value(u"Name"_s).toString(), u"Vesikon");
    EXPECT_EQ(entry.value(u"Exec"_s).toString(), u"vesikon %f");
    EXPECT_EQ(entry.value(u"Icon"_s).toString(), u"vesikon");
    EXPECT_EQ(entry.value(u"Terminal"_s).toString(), u"false");
    // "Open with" offers the program for the pictures it reads.
    QFile text(prefix(u"share/applications/example.vesikon.Vesikon.desktop"_s));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(text.readAll())
                    .split(u'\n')
                    .contains(u"MimeType=image/jpeg;image/png;image/tiff;"_s));
    // The desktop's own check, where the machine has it.
    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    if (!validator.isEmpty()) {
        const ProcessRun r = run(validator, {prefix(u"share/applications/example.vesikon.Vesikon.desktop"_s)});
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        // Hints (a further category that might fit) are no faults.
        EXPECT_FALSE(r.out.contains(u"error:"_s) || r.out.contains(u"warning:"_s))
            << r.out.toStdString();
    }
}

TEST_F(InstallTree, SoftwareCentreEntryIsValid)
{
    const QString validator = QStandardPaths::findExecutable(u"appstreamcli"_s);
    if (validator.isEmpty())
        GTEST_SKIP() << "no appstreamcli";
    const ProcessRun r =
        run(validator, {u"validate"_s, u"--no-net"_s,
                        prefix(u"share/metainfo/example.vesikon.Vesikon.metainfo.xml"_s)});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(u"\nW:"_s) || r.out.contains(u"\nE:"_s)) << r.out.toStdString();
}

TEST_F(InstallTree, InstalledProgramPrintsItsVersion)
{
    QTemporaryDir user;
    const ProcessRun r = run(prefix(u"bin/vesikon"_s), {u"--version"_s}, userEnvironment(user.path()),
                      30000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u"vesikon " VESIKON_VERSION " (Vesikon V1.5)\n"_s);
    EXPECT_FALSE(QFileInfo::exists(user.filePath(u".local"_s))) << "nothing made for a version";
}

// "PDF Klavuz" of an installed program opens the manual installed with it
// (the user's data folder holds none); --help names the same file.
TEST_F(InstallTree, InstalledProgramFindsItsManual)
{
    QTemporaryDir user;
    const ProcessRun r = run(prefix(u"bin/vesikon"_s), {u"--help"_s}, userEnvironment(user.path()),
                             30000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"Kullanım kılavuzu: "_s +
                               QDir::cleanPath(prefix(u"share/doc/vesikon/Klavuz/Klavuz.PDF"_s))))
        << r.out.toStdString();
}

TEST_F(InstallTree, InstalledProgramKeepsItsFilesInTheUsersDataFolder)
{
    QTemporaryDir user;
    QProcess program;
    program.setProcessEnvironment(userEnvironment(user.path()));
    program.start(prefix(u"bin/vesikon"_s), {});
    ASSERT_TRUE(program.waitForStarted());
    const QString settings = user.filePath(u".local/share/vesikon/Vesikon.Ini"_s);
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(settings) && t.elapsed() < 60000 &&
           program.state() == QProcess::Running)
        QThread::msleep(50);
    const bool made = QFileInfo::exists(settings);
    program.kill();
    program.waitForFinished();
    EXPECT_TRUE(made) << program.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(prefix(u"bin/Vesikon.Ini"_s)));
    EXPECT_EQ(QDir(prefix(u"bin"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
}

} // namespace
