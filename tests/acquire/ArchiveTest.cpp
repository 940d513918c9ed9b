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

QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

QImage plain(QRgb colour, int w = 40, int h = 30)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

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
    EXPECT_EQ(archiveFileName(u"/a/"_s, at(2044, 1, 1, 0, 0, 0)), u"/a/kimlik-2145320960.jpg"_s);
    EXPECT_EQ(archiveFileName(u"/a/"_s, at(1970, 1, 1, 0, 0, 0)), u"/a/kimlik0.jpg"_s);
}

TEST(Archive, FolderRule)
{
    test::TempProgramFolder home;
    const QString program = programFolder();
    struct Case {
        QString base;
        bool days;
        QDate day;
        QString expected;
    };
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
    EXPECT_THROW(archiveFolderFor(QString(), false, QDate(2011, 5, 7)), EException);
}

TEST(Archive, FolderIsCreatedFromTheSettings)
{
    test::TempProgramFolder home;
    const QString standard = prepareArchiveFolder(QDate(2011, 5, 7));
    EXPECT_EQ(standard, home.path() + u"/Archive/"_s);
    EXPECT_TRUE(QFileInfo(standard).isDir());
    // The default is written relative: it follows the program folder.
    EXPECT_EQ(AyarOku(keys::ArchivePath), u"Archive/");

    AyarYaz(keys::ArchiveDayFolders, u"1"_s);
    const QString daily = prepareArchiveFolder(QDate(2011, 5, 7));
    EXPECT_EQ(daily, home.path() + u"/Archive/2011/5/7/"_s);
    EXPECT_TRUE(QFileInfo(daily).isDir());
}

TEST(Archive, AFolderNamedByTheSettingsThatIsGoneIsReportedNotMade)
{
    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    const QString gone = home.path() + u"/moved-away/Archive/"_s;
    AyarYaz(keys::ArchivePath, gone);
    AyarYaz(keys::ArchiveDayFolders, u"1"_s);
    const QString folder = prepareArchiveFolder(QDate(2011, 5, 7));
    EXPECT_EQ(folder, gone + u"2011/5/7/"_s);
    EXPECT_FALSE(QFileInfo::exists(home.path() + u"/moved-away"_s));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().startsWith(u"Arşiv klasörü bulunamadı: "_s + gone))
        << dialogs.messages.first().toStdString();
    // A read then stops at the archive with the same words.
    try {
        archiveImage(plain(qRgb(255, 0, 0)), folder, at(2011, 5, 7, 10, 0, 0));
        ADD_FAILURE() << "archived into a folder that is gone";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().startsWith(u"Arşiv klasörü bulunamadı: "_s + folder))
            << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home.path() + u"/moved-away"_s));

    // The standard folder, named in full or relative, is made when missing;
    // so are the day folders below a folder that exists.
    for (const QString& standard : {u"Archive/"_s, home.path() + u"/Archive/"_s}) {
        AyarYaz(keys::ArchivePath, standard);
        EXPECT_TRUE(QFileInfo(prepareArchiveFolder(QDate(2011, 5, 8))).isDir());
        QDir(home.path() + u"/Archive"_s).removeRecursively();
    }
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// An archive setting that cannot be read names no folder: no picture goes
// into the standard folder, nor anywhere else, in its place.
TEST(Archive, AnUnreadableArchiveSettingArchivesNothing)
{
    for (const QByteArray& line :
         {QByteArray("ArchivePath=/srv/ar") + QByteArray(1, '\0') + "siv/",
          QByteArray("Archive\\YYYY\\MM\\DD\\ klasorunu kullan=") + QByteArray(1, '\0')}) {
        test::TempProgramFolder home;
        test::ScriptedDialogs dialogs;
        QFile ini(home.file(u"Vesikon.Ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Common]\n" + line + "\n");
        ini.close();
        const QString folder = prepareArchiveFolder(QDate(2011, 5, 7));
        EXPECT_TRUE(folder.isEmpty()) << folder.toStdString();
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages.first().contains(u"[Common] bölümünün"_s))
            << dialogs.messages.first().toStdString();
        EXPECT_FALSE(QFileInfo::exists(home.file(u"Archive"_s)));
        const QStringList before = QDir::current().entryList(QDir::Files);
        EXPECT_THROW(archiveImage(plain(qRgb(255, 0, 0)), folder, at(2011, 5, 7, 10, 0, 0)),
                     EException);
        EXPECT_EQ(QDir::current().entryList(QDir::Files), before) << "nothing beside the program";
    }
}

TEST(Archive, TwoImagesOfOneTwoSecondStepKeepBothFiles)
{
    test::TempProgramFolder home;
    const QString folder = home.path() + u"/"_s;
    const QDateTime when = at(2011, 5, 13, 14, 37, 52);

    const QString first = archiveImage(plain(qRgb(255, 0, 0)), folder, when);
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
    std::vector<QString> names(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back(
            [&, i] { names[size_t(i)] = archiveImage(plain(qRgb(i * 40, 0, 0)), folder, when); });
    for (std::thread& t : writers)
        t.join();
    QStringList distinct;
    for (const QString& n : names)
        distinct << n;
    distinct.removeDuplicates();
    EXPECT_EQ(distinct.size(), kWriters);
    for (int i = 0; i < kWriters; ++i)
        EXPECT_NEAR(qRed(loadImageFile(names[size_t(i)]).pixel(1, 1)), i * 40, 6) << i;
    // Nothing but the archive files in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), kWriters);
}

TEST(Archive, MissingFolderIsReported)
{
    test::TempProgramFolder home;
    try {
        archiveImage(plain(qRgb(255, 0, 0)), home.path() + u"/missing/"_s,
                     QDateTime::currentDateTime());
        FAIL() << "no error";
    } catch (const EException& e) {
        EXPECT_TRUE(
            e.message().startsWith(u"Arşiv klasörü bulunamadı: "_s + home.path() + u"/missing/"_s))
            << e.message().toStdString();
    }
}

TEST(Archive, WorkingFileIsPrivateToItsReadAndGoesWithIt)
{
    test::TempProgramFolder home;
    const QImage grey = plain(qRgb(90, 90, 90)).convertToFormat(QImage::Format_Grayscale8);
    QString tiffPath;
    {
        const WorkingImageFile tiff(grey, false);
        const WorkingImageFile jpeg(grey, true);
        tiffPath = tiff.path();
        EXPECT_NE(tiff.path(), jpeg.path()) << "every read has a file of its own";
        EXPECT_EQ(QFileInfo(tiff.path()).absolutePath(), home.path() + u"/temp"_s);
        EXPECT_TRUE(QFileInfo(tiff.path()).fileName().startsWith(u"lastimage-"_s));
        EXPECT_EQ(head(tiff.path(), 4), QByteArray("II*\0", 4));
        EXPECT_EQ(head(jpeg.path(), 3), QByteArray("\xFF\xD8\xFF"));
        EXPECT_EQ(loadImageFile(jpeg.path()).size(), grey.size());
        EXPECT_EQ(QFileInfo(tiff.path()).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ReadUser | QFile::WriteUser),
                  QFile::Permissions());
    }
    EXPECT_FALSE(QFileInfo::exists(tiffPath));
    EXPECT_TRUE(QDir(home.path() + u"/temp"_s).isEmpty());
}
