// SPDX-License-Identifier: Apache-2.0
#include "app/Leftovers.h"

#include "support/FileBytes.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace vesikon;
using namespace vesikon::test;

namespace {

// Creates `relative` below `root` holding `bytes`, last changed `hoursAgo`.
void makeFile(const QString& root, const QString& relative, int hoursAgo,
              const QByteArray& bytes = "x")
{
    const QString path = root + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    writeBytes(path, bytes);
    const timespec times[2] = {{time(nullptr) - hoursAgo * 3600L, 0},
                               {time(nullptr) - hoursAgo * 3600L, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QStringList filesBelow(const QString& root)
{
    QStringList files;
    const auto walk = [&](const auto& self, const QString& folder) -> void {
        const QDir dir(folder);
        for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                            QDir::System | QDir::NoDotAndDotDot,
                                                        QDir::Name)) {
            if (entry.isDir() && !entry.isSymLink())
                self(self, entry.filePath());
            else
                files << QDir(root).relativeFilePath(entry.filePath());
        }
    };
    walk(walk, root);
    return files;
}

} // namespace

// What a crash leaves of the program's files of the moment goes at the
// next start once it is a day old; everything else stays, a second desk's
// files of the moment included.
TEST(Leftovers, TheProgramsOwnOldFilesGoAndNothingElse)
{
    TempProgramFolder home;
    const QString root = home.path();
    const QString hex = u"0123456789abcdef"_s;
    struct Case {
        QString file;
        int hoursAgo;
        bool goes;
    };
    const Case cases[] = {
        {u"temp/lastimage-a1b2c3d4e5"_s, 30, true},
        {u"temp/lastimage"_s, 30, true},
        {u"temp/selection.tiff"_s, 30, true},
        {u"temp/lastimage-f6g7h8i9j0"_s, 2, false}, // another desk reading now
        {u"Archive/.vesikon-"_s + hex + u".tmp"_s, 48, true},
        {u"Archive/2026/12/31/.vesikon-"_s + hex + u".tmp"_s, 48, true},
        {u"Archive/.vesikon-fedcba9876543210.tmp"_s, 1, false},
        {u"Archive/kimlik1051555002.jpg"_s, 48, false},
        {u"Archive/notes/.vesikon-"_s + hex + u".tmp"_s, 48, false}, // no day folder
        {u"Vesikon.Ini.0f1e2d3c4b5a6978.tmp"_s, 30, true},
        {u"Vesikon.Ini.bak.00ff00ff00ff00ff.tmp"_s, 30, true},
        {u"Vesikon.Ini"_s, 30, false},
        {u"Vesikon.Ini.bak"_s, 30, false},
        {u"Config/.vesikon-"_s + hex + u".tmp"_s, 30, true},
        {u"Config/PostInfo2.cfg.Ab12Cd"_s, 30, true},
        {u"Config/PostInfo2.cfg"_s, 30, false},
        {u"Forms/RegCard.frx.00112233445566ff.tmp"_s, 30, true},
        {u"Forms/RegCard.frx"_s, 30, false},
        {u"db/RUVADUZIRIDE.db"_s, 30, false},
    };
    for (const Case& c : cases)
        makeFile(root, c.file, c.hoursAgo);

    // A temporary name left as a second name of an archived picture: the
    // name goes, the picture stays whole.
    const QString picture = root + u"/Archive/kimlik1051555004.jpg"_s;
    makeFile(root, u"Archive/kimlik1051555004.jpg"_s, 48, "the guest's picture");
    const QString link = root + u"/Archive/.vesikon-00000000000000aa.tmp"_s;
    ASSERT_EQ(::link(QFile::encodeName(picture).constData(), QFile::encodeName(link).constData()),
              0);
    // A symbolic link under such a name: the link goes, never its target.
    QTemporaryDir outside;
    makeFile(outside.path(), u"elsewhere.jpg"_s, 48, "not ours");
    const QString symlink = root + u"/temp/.vesikon-00000000000000bb.tmp"_s;
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path() + u"/elsewhere.jpg"_s).constData(),
                        QFile::encodeName(symlink).constData()),
              0);
    const timespec old[2] = {{time(nullptr) - 48 * 3600L, 0}, {time(nullptr) - 48 * 3600L, 0}};
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(symlink).constData(), old, AT_SYMLINK_NOFOLLOW), 0);
    // A folder under a leftover's name is never touched.
    QDir().mkpath(root + u"/temp/lastimage-zzzzzzzzzz"_s);

    EXPECT_EQ(removeProgramLeftovers(u"Archive/"_s), 12);

    const QStringList left = filesBelow(root);
    for (const Case& c : cases)
        EXPECT_EQ(left.contains(c.file), !c.goes) << c.file.toStdString();
    EXPECT_FALSE(left.contains(QDir(root).relativeFilePath(link)));
    EXPECT_FALSE(QFileInfo(symlink).isSymLink());
    EXPECT_EQ(fileBytes(picture), "the guest's picture");
    EXPECT_EQ(fileBytes(outside.path() + u"/elsewhere.jpg"_s), "not ours");
    EXPECT_TRUE(QFileInfo(root + u"/temp/lastimage-zzzzzzzzzz"_s).isDir());
}

// The archive is wherever "ArchivePath" puts it: a folder of its own, or the
// folder a path without a trailing '/' ends in.
TEST(Leftovers, TheArchiveIsWhereTheSettingPutsIt)
{
    TempProgramFolder home;
    QTemporaryDir archive;
    const QString name = u".vesikon-0123456789abcdef.tmp"_s;
    makeFile(archive.path(), name, 30);
    makeFile(archive.path(), u"2027/1/4/"_s + name, 30);
    makeFile(home.path(), u"Archive/"_s + name, 30);
    EXPECT_EQ(removeProgramLeftovers(archive.path() + u"/scan"_s), 2);
    EXPECT_TRUE(filesBelow(archive.path()).isEmpty());
    makeFile(archive.path(), name, 30);
    EXPECT_EQ(removeProgramLeftovers(archive.path() + u'/'), 1);
    EXPECT_TRUE(QFile::exists(home.path() + u"/Archive/"_s + name)) << "not the archive in use";
}
