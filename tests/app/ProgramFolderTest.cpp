// SPDX-License-Identifier: Apache-2.0
// The program folder as an integrator meets it: the headless reader started
// on a folder of its own, as the window is, then the folder moved, copied,
// and looked at by another local user.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString kTool = QStringLiteral(VESIKON_BINARY_DIR "/tools/read/vesikon-read");

struct Stored {
    int exitCode = -1;
    QString id;    // EDIT_KIMLIKID of the stored reading
    QString front; // EDIT_ONYUZ: the archived picture
    QString err;
};

// vesikon-read IMAGE --save in `home`, with `mask` as the process umask.
Stored readAndSave(const QString& image, const QString& home, mode_t mask = 022)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"OMP_THREAD_LIMIT"_s, u"1"_s);
    env.insert(u"VESIKON_HOME"_s, home);
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([mask] { ::umask(mask); });
    p.start(kTool, {image, u"--resolution"_s, u"300"_s, u"--json"_s, u"--save"_s});
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    Stored s;
    s.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.err = QString::fromUtf8(p.readAllStandardError());
    const QJsonObject fields =
        QJsonDocument::fromJson(p.readAllStandardOutput()).object()[u"fields"_s].toObject();
    s.id = fields[u"EDIT_KIMLIKID"_s].toString();
    s.front = fields[u"EDIT_ONYUZ"_s].toString();
    return s;
}

// A plain page with a word in block letters: no document, read as an
// unknown layout and stored all the same (a page with nothing readable is not
// stored). Drawn from rectangles: this test program has no fonts.
QString plainPage(const QTemporaryDir& dir)
{
    QImage page(1000, 500, QImage::Format_RGB32);
    page.fill(Qt::white);
    const int top = 200;
    const int h = 80;
    const int w = 50;
    const int t = 12;
    auto bar = [&](int x, int y, int width, int height) {
        for (int yy = y; yy < y + height; ++yy)
            for (int xx = x; xx < x + width; ++xx)
                page.setPixel(xx, yy, qRgb(0, 0, 0));
    };
    int x = 200;
    bar(x, top, w, t), bar(x + (w - t) / 2, top, t, h); // T
    x += w + 30;
    bar(x, top, t, h), bar(x, top, w, t), bar(x, top + (h - t) / 2, w - 8, t),
        bar(x, top + h - t, w, t); // E
    x += w + 30;
    bar(x, top, t, h), bar(x, top + h - t, w, t); // L
    x += w + 30;
    bar(x, top, t, h), bar(x, top + h - t, w, t); // L
    const QString path = dir.filePath(u"page.png"_s);
    page.save(path);
    return path;
}

QString textOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

TEST(ProgramFolder, AMovedOrCopiedFolderKeepsItsOwnRegisterAndArchive)
{
    QTemporaryDir parent;
    const QString image = plainPage(parent);
    const QString desk = parent.filePath(u"desk"_s);
    ASSERT_TRUE(QDir().mkdir(desk));

    const Stored first = readAndSave(image, desk);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.id, u"1");
    // The defaults of the first start name the program folder's own places.
    const QString ini = textOf(desk + u"/Vesikon.Ini"_s);
    EXPECT_TRUE(ini.contains(u"ArchivePath=Archive/\n"_s)) << ini.toStdString();
    EXPECT_TRUE(ini.contains(u";Data Source=db/RUVADUZIRIDE.MDB;"_s)) << ini.toStdString();
    EXPECT_FALSE(ini.contains(desk)) << ini.toStdString();

    const QString moved = parent.filePath(u"desk-moved"_s);
    ASSERT_TRUE(QDir().rename(desk, moved));
    const Stored second = readAndSave(image, moved);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(second.id, u"2") << "the moved register goes on";
    EXPECT_TRUE(second.front.startsWith(moved + u"/Archive/kimlik"_s))
        << second.front.toStdString();
    EXPECT_TRUE(QFileInfo(second.front).isFile());
    EXPECT_FALSE(QFileInfo::exists(desk)) << "nothing is made at the old place";

    // A copy is a register of its own.
    const QString copy = parent.filePath(u"desk-copy"_s);
    ASSERT_EQ(QProcess::execute(u"cp"_s, {u"-a"_s, moved, copy}), 0);
    const Stored inCopy = readAndSave(image, copy);
    EXPECT_EQ(inCopy.id, u"3") << inCopy.err.toStdString();
    EXPECT_TRUE(inCopy.front.startsWith(copy + u"/Archive/"_s)) << inCopy.front.toStdString();
    const Stored inMoved = readAndSave(image, moved);
    EXPECT_EQ(inMoved.id, u"3") << "the copy did not write into the original's register";
}

TEST(ProgramFolder, WhatAReadAndSaveCreatesIsPrivateToTheUser)
{
    QTemporaryDir parent;
    const QString image = plainPage(parent);
    // No mask at all (the program does not lean on one), and an
    // administrator's stricter one.
    for (const mode_t mask : {mode_t(0), mode_t(027)}) {
        SCOPED_TRACE(mask);
        const QString home = parent.filePath(u"desk-%1"_s.arg(mask, 3, 8, QLatin1Char('0')));
        ASSERT_TRUE(QDir().mkdir(home));
        const Stored s = readAndSave(image, home, mask);
        ASSERT_EQ(s.exitCode, 0) << s.err.toStdString();
        QStringList seen;
        QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
            const mode_t mode = st.st_mode & 07777;
            const mode_t expected = (S_ISDIR(st.st_mode) ? 0700 : 0600) & ~mask;
            EXPECT_EQ(mode, expected) << path.toStdString() << " is " << std::oct << mode;
            seen << QDir(home).relativeFilePath(path);
        }
        for (const QString& made : {u"Vesikon.Ini"_s, u"Vesikon.Ini.bak"_s, u"Archive"_s, u"db"_s,
                                    u"db/RUVADUZIRIDE.MDB"_s})
            EXPECT_TRUE(seen.contains(made))
                << made.toStdString() << " in " << seen.join(u' ').toStdString();
    }
}

} // namespace
