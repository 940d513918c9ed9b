// SPDX-License-Identifier: Apache-2.0
// Settings read at the edge into the values the layers take: the archive's
// folder, made or reported, and a line that cannot be read naming none; the
// OCR engine's library.
#include "acquire/Archive.h"
#include "app/Errors.h"
#include "app/Settings.h"
#include "desk/DeskSettings.h"
#include "ocr/EngineHost.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

QImage plain(QRgb colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

} // namespace

TEST(ArchiveSettings, FolderIsCreatedFromTheSettings)
{
    test::TempProgramFolder home;
    const QString standard = prepareArchiveFolder(QDate(2011, 5, 7)).folder;
    EXPECT_EQ(standard, home.path() + u"/Archive/"_s);
    EXPECT_TRUE(QFileInfo(standard).isDir());
    // The default is written relative: it follows the program folder.
    EXPECT_EQ(AyarOku(keys::ArchivePath), u"Archive/");

    AyarYaz(keys::ArchiveDayFolders, u"1"_s);
    const QString daily = prepareArchiveFolder(QDate(2011, 5, 7)).folder;
    EXPECT_EQ(daily, home.path() + u"/Archive/2011/5/7/"_s);
    EXPECT_TRUE(QFileInfo(daily).isDir());
}

TEST(ArchiveSettings, AFolderNamedByTheSettingsThatIsGoneIsReportedNotMade)
{
    test::TempProgramFolder home;
    const QString gone = home.path() + u"/moved-away/Archive/"_s;
    AyarYaz(keys::ArchivePath, gone);
    AyarYaz(keys::ArchiveDayFolders, u"1"_s);
    const PreparedArchive prepared = prepareArchiveFolder(QDate(2011, 5, 7));
    const QString folder = prepared.folder;
    EXPECT_EQ(folder, gone + u"2011/5/7/"_s);
    EXPECT_FALSE(QFileInfo::exists(home.path() + u"/moved-away"_s));
    EXPECT_TRUE(prepared.problem.startsWith(u"Arşiv klasörü bulunamadı: "_s + gone))
        << prepared.problem.toStdString();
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
        const PreparedArchive made = prepareArchiveFolder(QDate(2011, 5, 8));
        EXPECT_TRUE(QFileInfo(made.folder).isDir());
        EXPECT_TRUE(made.problem.isEmpty());
        QDir(home.path() + u"/Archive"_s).removeRecursively();
    }
}

// An archive setting that cannot be read names no folder: no picture goes
// into the standard folder, nor anywhere else, in its place.
TEST(ArchiveSettings, AnUnreadableArchiveSettingArchivesNothing)
{
    for (const QByteArray& line :
         {QByteArray("ArchivePath=/srv/ar") + QByteArray(1, '\0') + "siv/",
          QByteArray("Archive\\YYYY\\MM\\DD\\ klasorunu kullan=") + QByteArray(1, '\0')}) {
        test::TempProgramFolder home;
        QFile ini(home.file(u"Vesikon.Ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Common]\n" + line + "\n");
        ini.close();
        const PreparedArchive prepared = prepareArchiveFolder(QDate(2011, 5, 7));
        const QString folder = prepared.folder;
        EXPECT_TRUE(folder.isEmpty()) << folder.toStdString();
        EXPECT_TRUE(prepared.problem.contains(u"[Common] bölümünün"_s))
            << prepared.problem.toStdString();
        EXPECT_FALSE(QFileInfo::exists(home.file(u"Archive"_s)));
        const QStringList before = QDir::current().entryList(QDir::Files);
        EXPECT_THROW(archiveImage(plain(qRgb(255, 0, 0)), folder, at(2011, 5, 7, 10, 0, 0)),
                     EException);
        EXPECT_EQ(QDir::current().entryList(QDir::Files), before) << "nothing beside the program";
    }
}


TEST(EngineLibrarySetting, AStoredPathIsUsedAsItIsAndAMissingOneIsWritten)
{
    test::TempProgramFolder home;
    // Without the key: the first usual location that exists is written and used.
    const QString standard = defaultOcrLibraryPath();
    EXPECT_EQ(configuredOcrLibraryPath(), standard);
    EXPECT_EQ(AyarOku(keys::OcrEnginePath, u"?"_s), standard);
    // A stored value is used unchanged, whether its file exists or not.
    const QString absent = home.file(u"yok/libtesseract.so.5"_s);
    AyarYaz(keys::OcrEnginePath, absent);
    EXPECT_EQ(configuredOcrLibraryPath(), absent);
}
