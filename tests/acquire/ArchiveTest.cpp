// SPDX-License-Identifier: Apache-2.0
#include "acquire/Archive.h"

#include "acquire/ImageFiles.h"
#include "app/Errors.h"
#include "app/ProgramFolder.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace vesikon;

namespace {

// No time zone is given, so the value is local time, and its fields reach the packing just as they
// are written here.
QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// One flat colour survives JPEG with a small error, so a single pixel is enough to tell later
// which image a file holds.
QImage plain(QRgb colour, int w = 40, int h = 30)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// A file that cannot be opened gives an empty array, so the comparison in the caller fails instead
// of this helper.
QByteArray head(const QString& path, int n)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.read(n);
}

} // namespace

TEST(Archive, PackedDosDateTime)
{
    struct Case {
        QDateTime when;
        qint32 expected;
    };
    // The date fills the high 16 bits and the time the low 16, with years counted from 1980 and
    // seconds halved. For the first row the date is 31 * 512 + 5 * 32 + 13 = 16045 and the time 14
    // * 2048 + 37 * 32 + 26 = 29882, so 16045 * 65536 + 29882 = 1051555002. Seven bits of year end
    // at 2107; dates outside 1980 to 2107 and invalid ones give 0.
    const Case cases[] = {
        {at(2011, 5, 13, 14, 37, 52), 1051555002},
        {at(2011, 5, 13, 14, 37, 53), 1051555002}, // two-second steps
        {at(1980, 1, 1, 0, 0, 0), 2162688},
        {at(2043, 12, 31, 23, 59, 59), 2141175677},
        {at(2044, 1, 1, 0, 0, 0), -2145320960}, // bit 31 set: negative
        {at(2107, 12, 31, 23, 59, 59), -6307971},
        {at(1979, 12, 31, 23, 59, 59), 0},
        {at(2108, 1, 1, 0, 0, 0), 0},
        {QDateTime(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(packedDosDateTime(c.when), c.expected) << c.when.toString().toStdString();
}

TEST(Archive, FileNames)
{
    const QDateTime when = at(2011, 5, 13, 14, 37, 52);
    EXPECT_EQ(archiveFileName(u"/arsiv/"_s, when), u"/arsiv/kimlik1051555002.jpg"_s);
    // The folder is used as it stands: without its slash the word follows it.
    EXPECT_EQ(archiveFileName(u"/arsiv"_s, when), u"/arsivkimlik1051555002.jpg"_s);
    // From 2044 on the number is negative, and its minus sign becomes part of the name.
    EXPECT_EQ(archiveFileName(u"/a/"_s, at(2044, 1, 1, 0, 0, 0)), u"/a/kimlik-2145320960.jpg"_s);
    // A date before 1980 still gets a usable name, with 0 as its number.
    EXPECT_EQ(archiveFileName(u"/a/"_s, at(1970, 1, 1, 0, 0, 0)), u"/a/kimlik0.jpg"_s);
}

TEST(Archive, FolderRule)
{
    test::TempProgramFolder home;
    // Asked for after the temporary folder is set up, so that the expected paths start there.
    const QString program = programFolder();
    struct Case {
        QString base;
        bool days;
        QDate day;
        QString expected;
    };
    // Month and day are written without leading zeros, and a relative base is put below the
    // program folder. As the year follows the base directly, a base without its slash gives
    // "arsiv2011".
    const Case cases[] = {
        {u"/srv/arsiv/"_s, false, QDate(2011, 5, 7), u"/srv/arsiv/"_s},
        {u"/srv/arsiv/"_s, true, QDate(2011, 5, 7), u"/srv/arsiv/2011/5/7/"_s},
        {u"/srv/arsiv/"_s, true, QDate(2011, 12, 31), u"/srv/arsiv/2011/12/31/"_s},
        {u"/srv/arsiv"_s, true, QDate(2011, 5, 7), u"/srv/arsiv2011/5/7/"_s},
        {u"Arsiv/"_s, false, QDate(2011, 5, 7), program + u"Arsiv/"_s},
        {u""_s, true, QDate(2011, 5, 7), program + u"2011/5/7/"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(archiveFolderFor(c.base, c.days, c.day), c.expected) << c.base.toStdString();
    // A null base is refused with an exception instead of being resolved to some folder.
    EXPECT_THROW(archiveFolderFor(QString(), false, QDate(2011, 5, 7)), EException);
}

TEST(Archive, TheFolderComesFromItsSettingsAsValues)
{
    test::TempProgramFolder home;
    ArchiveSettings settings;
    const PreparedArchive standard = prepareArchiveFolder(settings, QDate(2011, 5, 7));
    EXPECT_EQ(standard.folder, home.path() + u"/Archive/"_s);
    EXPECT_TRUE(standard.problem.isEmpty());
    EXPECT_TRUE(QFileInfo(standard.folder).isDir());

    settings.dayFolders = true;
    EXPECT_EQ(prepareArchiveFolder(settings, QDate(2011, 5, 7)).folder,
              home.path() + u"/Archive/2011/5/7/"_s);

    // Settings that cannot be read name no folder, and nothing is made.
    QDir(home.path() + u"/Archive"_s).removeRecursively();
    settings.unreadable = u"okunamadı"_s;
    const PreparedArchive none = prepareArchiveFolder(settings, QDate(2011, 5, 7));
    EXPECT_TRUE(none.folder.isEmpty());
    EXPECT_EQ(none.problem, u"okunamadı");
    EXPECT_FALSE(QFileInfo::exists(home.path() + u"/Archive"_s));
}

TEST(Archive, TwoImagesOfOneTwoSecondStepKeepBothFiles)
{
    test::TempProgramFolder home;
    const QString folder = home.path() + u"/"_s;
    const QDateTime when = at(2011, 5, 13, 14, 37, 52);

    const QString first = archiveImage(plain(qRgb(255, 0, 0)), folder, when);
    // Second 53 halves to 26 just as 52 does, so both images want the same name and the later one
    // gets the suffix _2.
    const QString second = archiveImage(plain(qRgb(0, 0, 255)), folder, when.addSecs(1));
    EXPECT_EQ(first, folder + u"kimlik1051555002.jpg"_s);
    EXPECT_EQ(second, folder + u"kimlik1051555002_2.jpg"_s);
    EXPECT_GT(qRed(loadImageFile(first).pixel(5, 5)), 200);
    EXPECT_GT(qBlue(loadImageFile(second).pixel(5, 5)), 200);

    // A file left by anybody under the next name is not replaced either.
    QFile foreign(folder + u"kimlik1051555002_3.jpg"_s);
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not ours");
    foreign.close();
    // The plain name, _2 and _3 are taken by now, so the search goes on to _4.
    EXPECT_EQ(archiveImage(plain(qRgb(0, 255, 0)), folder, when),
              folder + u"kimlik1051555002_4.jpg"_s);
    EXPECT_EQ(head(foreign.fileName(), 8), QByteArray("not ours"));
}

TEST(Archive, ConcurrentArchivesNeverShareAName)
{
    test::TempProgramFolder home;
    const QString folder = home.path() + u"/"_s;
    const QDateTime when = at(2011, 5, 13, 14, 37, 52);
    constexpr int kWriters = 6;
    // Sized before the threads start: each thread writes its own element and the vector never
    // moves, so no lock is needed.
    std::vector<QString> names(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back(
            [&, i] { names[size_t(i)] = archiveImage(plain(qRgb(i * 40, 0, 0)), folder, when); });
    // The names may be read after all the threads have been joined.
    for (std::thread& t : writers)
        t.join();
    QStringList distinct;
    for (const QString& n : names)
        distinct << n;
    distinct.removeDuplicates();
    EXPECT_EQ(distinct.size(), kWriters);
    // The reds are 0, 40, 80 and so on up to 200. A tolerance of 6 allows for JPEG loss but still
    // shows a file that holds another thread's image.
    for (int i = 0; i < kWriters; ++i)
        EXPECT_NEAR(qRed(loadImageFile(names[size_t(i)]).pixel(1, 1)), i * 40, 6) << i;
    // Nothing but the archive files in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), kWriters);
}

TEST(Archive, MissingFolderIsReported)
{
    test::TempProgramFolder home;
    try {
        // Called without prepareArchiveFolder(), to show that the archive step checks the folder
        // by itself.
        archiveImage(plain(qRgb(255, 0, 0)), home.path() + u"/missing/"_s,
                     QDateTime::currentDateTime());
        FAIL() << "no error";
    } catch (const EException& e) {
        EXPECT_TRUE(
            e.message().startsWith(u"Arşiv klasörü bulunamadı: "_s + home.path() + u"/missing/"_s))
            << e.message().toStdString();
    }
}
