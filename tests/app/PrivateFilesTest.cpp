// SPDX-License-Identifier: Apache-2.0
#include "app/PrivateFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Sets the process umask for one test and puts the old one back.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(PrivateFiles, NewFoldersAndFilesAreTheUsersOnlyAndOldOnesKeepTheirRights)
{
    Umask usual(022);
    QTemporaryDir dir;
    const QString existing = dir.filePath(u"shared"_s);
    ASSERT_EQ(::mkdir(QFile::encodeName(existing).constData(), 0755), 0);

    EXPECT_TRUE(makePrivatePath(existing + u"/Archive/2011/5/7/"_s));
    for (const QString& level : {u"/Archive"_s, u"/Archive/2011"_s, u"/Archive/2011/5/7"_s})
        EXPECT_EQ(modeOf(existing + level), 0700u) << level.toStdString();
    EXPECT_EQ(modeOf(existing), 0755u);
    EXPECT_TRUE(makePrivatePath(existing + u"/Archive"_s)) << "a folder that is there is fine";

    const QString file = existing + u"/Archive/kimlik.jpg"_s;
    EXPECT_TRUE(ensurePrivateFile(file));
    EXPECT_EQ(modeOf(file), 0600u);
    ::chmod(QFile::encodeName(file).constData(), 0644);
    EXPECT_TRUE(ensurePrivateFile(file));
    EXPECT_EQ(modeOf(file), 0644u);

    // A plain file where a folder should be.
    int error = 0;
    EXPECT_FALSE(makePrivatePath(file + u"/sub"_s, &error));
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_FALSE(ensurePrivateFile(existing, &error));
}

TEST(PrivateFiles, TheUmaskStillApplies)
{
    QTemporaryDir dir;
    Umask strange(0400);
    EXPECT_TRUE(makePrivatePath(dir.filePath(u"a"_s)));
    EXPECT_TRUE(ensurePrivateFile(dir.filePath(u"a/f"_s)));
    EXPECT_EQ(modeOf(dir.filePath(u"a"_s)), 0300u);
    EXPECT_EQ(modeOf(dir.filePath(u"a/f"_s)), 0200u);
    ::chmod(QFile::encodeName(dir.filePath(u"a"_s)).constData(), 0700); // for the clean-up
}

} // namespace
