// SPDX-License-Identifier: Apache-2.0
// The program started as a bare system starts it: no LANG, LC_ALL=C. Its
// settings file, archive folder names and messages keep their Turkish
// letters, byte for byte as in a UTF-8 locale.
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kReadTool = QStringLiteral(VESIKON_BINARY_DIR "/tools/read/vesikon-read");
const QString kPassport = QStringLiteral(VESIKON_TEST_DATA_DIR "/zone/pasaport_01.png");

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// vesikon-read in a locale: "C" with nothing else set, as a minimal system
// has it, or a UTF-8 one.
ToolRun readIn(const QString& locale, const QString& home, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"LANG"_s, u"LANGUAGE"_s, u"LC_CTYPE"_s, u"LC_MESSAGES"_s})
        env.remove(name);
    env.insert(u"LC_ALL"_s, locale);
    env.insert(u"VESIKON_HOME"_s, home);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kReadTool, args);
    ToolRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    (void)decoder(bytes);
    return !decoder.hasError();
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program's own lines of its error output (not the OCR engine's).
QByteArray ownLines(const QByteArray& err)
{
    QByteArray kept;
    for (const QByteArray& line : err.split('\n')) {
        if (line.startsWith("vesikon-read:") || line.startsWith("Resimler"))
            kept += line + '\n';
    }
    return kept;
}

void writeSettings(const QString& home, const QString& archive)
{
    QFile ini(home + u"/Vesikon.Ini"_s);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write((u"[Common]\nArchivePath="_s + archive +
               u"\n[Aktarim]\nÜÇÖİŞĞ ile UCOSIG ile degistir=0\n"_s)
                  .toUtf8());
}

TEST(CLocaleTest, ASavedReadKeepsTurkishFolderNamesAndSettings)
{
    vesikon::test::TempProgramFolder home;
    const QString archive = home.path() + u"/Arşiv Çağrı/"_s;
    ASSERT_TRUE(QDir().mkpath(archive));
    writeSettings(home.path(), archive);

    const ToolRun run = readIn(u"C"_s, home.path(), {kPassport, u"--json"_s, u"--save"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(isUtf8(run.out));
    const QJsonObject fields = QJsonDocument::fromJson(run.out).object()[u"fields"_s].toObject();
    const QString front = fields[u"EDIT_ONYUZ"_s].toString();
    EXPECT_TRUE(front.startsWith(archive)) << front.toStdString();
    EXPECT_TRUE(QFileInfo(front).isFile()) << "archived under the folder's own name";
    EXPECT_EQ(QDir(home.path()).entryList({u"Ar*"_s}, QDir::Dirs), QStringList{u"Arşiv Çağrı"_s})
        << "no second folder with another spelling";

    const QByteArray settings = bytesOf(home.path() + u"/Vesikon.Ini"_s);
    EXPECT_TRUE(isUtf8(settings));
    EXPECT_TRUE(settings.contains((u"ArchivePath="_s + archive).toUtf8()));
    EXPECT_TRUE(settings.contains(u"ÜÇÖİŞĞ ile UCOSIG ile degistir=0"_s.toUtf8()));
}

TEST(CLocaleTest, MessagesAreTheSameTurkishInEveryLocale)
{
    vesikon::test::TempProgramFolder home;
    // A missing archive folder: the read says so and what to do.
    writeSettings(home.path(), home.path() + u"/Arşiv Yok/"_s);
    const ToolRun c = readIn(u"C"_s, home.path(), {kPassport, u"--save"_s});
    const ToolRun utf8 = readIn(u"C.UTF-8"_s, home.path(), {kPassport, u"--save"_s});
    EXPECT_NE(c.exitCode, 0);
    EXPECT_EQ(c.exitCode, utf8.exitCode);
    const QByteArray said = ownLines(c.err);
    EXPECT_TRUE(said.contains(u"Arşiv klasörü bulunamadı: "_s.toUtf8() +
                              (home.path() + u"/Arşiv Yok/"_s).toUtf8()))
        << c.err.toStdString();
    EXPECT_EQ(said, ownLines(utf8.err));
}

} // namespace
