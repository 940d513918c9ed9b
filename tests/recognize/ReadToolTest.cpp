// SPDX-License-Identifier: Apache-2.0
// The headless reader as a user runs it: the real executable, the real
// Tesseract, the repository's sample images and broken files.
#include "Printers.h"
#include "support/SampleSets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

const QString kTool = QStringLiteral(VESIKON_BINARY_DIR "/tools/read/vesikon-read");

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

ToolRun runTool(const QStringList& args, const QString& home = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"OMP_THREAD_LIMIT"_s, u"1"_s);
    // A program folder of the run's own unless the test names one: the
    // reader would otherwise use the window's, in the build tree.
    QTemporaryDir own;
    env.insert(u"VESIKON_HOME"_s, home.isEmpty() ? own.path() : home);
    p.setProcessEnvironment(env);
    p.start(kTool, args);
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

QJsonObject readJson(const QString& image, int dpi, const QString& home = QString(),
                     const QStringList& more = {})
{
    const ToolRun run = runTool(
        QStringList{image, u"--resolution"_s, QString::number(dpi), u"--json"_s} + more, home);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    return doc.object();
}

TEST(ReadToolTest, ReadsTheUtopiaPassportIntoOneJsonObject)
{
    const Sample sample = sampleOf(testData(u"zone"_s), u"pasaport_01.png"_s);
    ASSERT_FALSE(sample.fields.isEmpty());
    const QJsonObject r = readJson(sample.path, int(sample.dpi));
    EXPECT_EQ(r[u"kind"_s].toString(), u"PASAPORT");
    EXPECT_EQ(r[u"rotation"_s].toInt(-1), 0);
    const QJsonObject f = r[u"fields"_s].toObject();
    for (auto it = sample.fields.begin(); it != sample.fields.end(); ++it)
        EXPECT_EQ(f[it.key()].toString(), it.value().toString()) << it.key().toStdString();
    EXPECT_EQ(f[u"EDIT_SOYADI"_s].toString(), u"ERIKSSON");
    // The nationality stands in for the place of birth.
    EXPECT_EQ(f[u"EDIT_DOGUMYERI"_s].toString(), u"UTO");
    EXPECT_FALSE(f.contains(u"EDIT_ONYUZ"_s)) << "without --save no picture is kept or named";
    EXPECT_FALSE(f[u"EDIT_CITARIHI"_s].toString().isEmpty());
    // Every check digit fits and the passport is valid until 2034.
    EXPECT_TRUE(r[u"marked"_s].toArray().isEmpty()) << "nothing marked";
    for (auto it = f.begin(); it != f.end(); ++it)
        EXPECT_FALSE(it.value().toString().isEmpty()) << "only non-empty fields are listed";
    const QJsonArray phrases = r[u"phrases"_s].toArray();
    ASSERT_GT(phrases.size(), 1);
    EXPECT_FALSE(phrases.first().toObject()[u"text"_s].toString().isEmpty());
    EXPECT_EQ(phrases.first().toObject()[u"box"_s].toArray().size(), 4);
    EXPECT_GT(r[u"ocr_seconds"_s].toDouble(), 0.0);
    EXPECT_GE(r[u"total_seconds"_s].toDouble(), r[u"ocr_seconds"_s].toDouble());
}

TEST(ReadToolTest, ReadsTurkishCardFrontAndBack)
{
    const QJsonObject front = readJson(testData(u"tr-card/card01_front.png"_s), 300);
    EXPECT_EQ(front[u"kind"_s].toString(), u"NÜFUS CUZDANI");
    const QJsonObject ff = front[u"fields"_s].toObject();
    for (const QString& name : {u"EDIT_TCNO"_s, u"EDIT_SOYADI"_s, u"EDIT_ADI"_s,
                                u"EDIT_DOGUMTARIHI"_s, u"EDIT_SERINO"_s})
        EXPECT_FALSE(ff[name].toString().isEmpty()) << name.toStdString();
    EXPECT_EQ(ff[u"EDIT_PASS_UYRUK"_s].toString(), u"TC");
    EXPECT_FALSE(ff.contains(u"EDIT_ARKAYUZ"_s));

    const QJsonObject back = readJson(testData(u"tr-card/card02_back.jpg"_s), 300);
    EXPECT_EQ(back[u"kind"_s].toString(), u"NÜFUS CUZDANI");
    const QJsonObject bf = back[u"fields"_s].toObject();
    for (const QString& name : {u"EDIT_NKO_IL"_s, u"EDIT_NKO_CILTNO"_s})
        EXPECT_FALSE(bf[name].toString().isEmpty()) << name.toStdString();
    EXPECT_FALSE(bf.contains(u"EDIT_ONYUZ"_s));
}

TEST(ReadToolTest, ReadablePrintAndOwnProgramFolder)
{
    QTemporaryDir home;
    const ToolRun run = runTool({testData(u"tr-card/card01_front.png"_s)}, home.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString text = QString::fromUtf8(run.out);
    EXPECT_TRUE(text.contains(u"NÜFUS CUZDANI"_s)) << run.out.toStdString();
    EXPECT_TRUE(text.contains(u"EDIT_TCNO"_s));
    // VESIKON_HOME named: the settings are there; nothing is archived or
    // stored unless asked.
    EXPECT_TRUE(QFile::exists(home.filePath(u"Vesikon.Ini"_s)));
    EXPECT_TRUE(QDir(home.filePath(u"Archive"_s)).isEmpty());
    EXPECT_TRUE(QDir(home.filePath(u"temp"_s)).isEmpty()) << "no scan left in the working folder";
    EXPECT_FALSE(QFile::exists(home.filePath(u"db/RUVADUZIRIDE.MDB"_s)))
        << "nothing is stored unless asked";

    // Asked to store: a register entry, whose number the reading shows.
    const QJsonObject saved =
        readJson(testData(u"tr-card/card01_back.png"_s), 300, home.path(), {u"--save"_s});
    EXPECT_EQ(saved[u"fields"_s].toObject()[u"EDIT_KIMLIKID"_s].toString(), u"1");
    EXPECT_TRUE(QFile::exists(home.filePath(u"db/RUVADUZIRIDE.MDB"_s)));
    const QString picture = saved[u"fields"_s].toObject()[u"EDIT_ARKAYUZ"_s].toString();
    EXPECT_TRUE(picture.startsWith(home.filePath(u"Archive/kimlik"_s))) << picture.toStdString();
    EXPECT_TRUE(QFileInfo(picture).isFile());
}

TEST(ReadToolTest, BadInputEndsWithAClearMessage)
{
    QTemporaryDir dir;
    // A JPEG cut a third of the way through (tests/data/broken), and a text
    // file that calls itself an image.
    const QString cut = testData(u"broken/cut.jpg"_s);
    ASSERT_TRUE(QFileInfo::exists(cut));
    QFile text(dir.filePath(u"note.png"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image\n");
    text.close();

    QImage blank(600, 400, QImage::Format_Grayscale8);
    blank.fill(255);
    ASSERT_TRUE(blank.save(dir.filePath(u"blank.png"_s)));

    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QString message;
    };
    const Case cases[] = {
        {"missing file", {dir.filePath(u"nothing.png"_s)}, 2, u"Resim bulunamadı"_s},
        {"cut JPEG", {cut}, 2, u"cut.jpg"_s},
        {"not an image", {dir.filePath(u"note.png"_s)}, 2, u"note.png"_s},
        {"no argument", {}, 1, u"Kullanım"_s},
        {"blank page, to be stored",
         {dir.filePath(u"blank.png"_s), u"--save"_s},
         4,
         u"Resimde okunacak yazı bulunamadı; kayıt yapılmadı."_s},
        {"bad resolution",
         {dir.filePath(u"note.png"_s), u"--resolution"_s, u"abc"_s},
         1,
         u"Geçersiz çözünürlük"_s},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << c.name;
    }
}

} // namespace

// A register setting whose line cannot be read names no register: the guest
// is neither filed into the built-in one in its place nor archived.
TEST(ReadToolTest, AnUnreadableConnectionSettingStoresNothing)
{
    const QByteArray line = "Connection String=Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;"
                            "Initial Catalog=kimlik;User ID=desk;Password=pw";
    QByteArray utf16;
    for (const char c : QByteArray("[Kimlik Veritabani]\r\n" + line + "\r\n"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    const std::pair<const char*, QByteArray> files[] = {
        {"NUL in the line",
         "[Kimlik Veritabani]\n" + line.left(40) + QByteArray(1, '\0') + line.mid(40) + "\n"},
        {"UTF-16 without a byte-order mark", utf16},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        QTemporaryDir home;
        QFile ini(home.filePath(u"Vesikon.Ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(bytes);
        ini.close();
        const ToolRun run = runTool({testData(u"tr-card/card01_back.png"_s), u"--resolution"_s,
                                     u"300"_s, u"--json"_s, u"--save"_s},
                                    home.path());
        EXPECT_NE(run.exitCode, 0) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(u"\"Connection String\" ayarı okunamıyor"_s))
            << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(home.filePath(u"db"_s))) << "no register made";
        const QDir archive(home.filePath(u"Archive"_s));
        EXPECT_TRUE(!archive.exists() || archive.isEmpty()) << "nothing archived";
    }
}

// A settings file no one may write is kept, its missing keys serve their
// defaults, and why nothing was written is said once, not at every key.
TEST(ReadToolTest, AReadOnlySettingsFileIsToldOnce)
{
    QTemporaryDir home;
    const QString path = home.filePath(u"Vesikon.Ini"_s);
    QFile ini(path);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Common]\nTarih Ayiraci=.\n");
    ini.close();
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const ToolRun run =
        runTool({testData(u"tr-card/card01_back.png"_s), u"--resolution"_s, u"300"_s, u"--json"_s},
                home.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count(u"salt okunur"_s), 1) << run.err.toStdString();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("[Common]\nTarih Ayiraci=.\n"));
}
