// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QString>

namespace vesikon {

// The archive: every read side is kept as a JPEG file named after the time
// of the read, "kimlik" + packed DOS date and time + ".jpg".

// The packed DOS date and time of `when` read as a signed 32-bit number:
// bits 31-25 year - 1980, 24-21 month, 20-16 day, 15-11 hour, 10-5 minute,
// 4-0 second / 2. From 2044 on the value is negative; a year outside
// 1980..2107 gives 0.
qint32 packedDosDateTime(const QDateTime& when);

// The archive folder of a run: `archivePath` used as it stands (it must end
// with '/', nothing adds one), plus the day sub-folder "Y/M/D/" of `day`
// without leading zeros when `dayFolders` is on. A relative result hangs
// below the program folder. Throws EException when the result is empty.
QString archiveFolderFor(const QString& archivePath, bool dayFolders, const QDate& day);

// Where the settings put the pictures, read at the edge: "ArchivePath"
// (default "Archive/", written relative so that it follows the program
// folder) and the day sub-folder switch. A setting whose line cannot be read
// names no folder: `unreadable` then holds the message for the clerk.
struct ArchiveSettings {
    QString archivePath = QStringLiteral("Archive/");
    bool dayFolders = false;
    QString unreadable;
};

// The archive folder of a run, and what the clerk must be told about it.
struct PreparedArchive {
    QString folder;  // empty when the settings name none: nothing is archived
    QString problem; // the message for the clerk; empty when there is none
};

// Builds the folder for `day` from `settings` and creates it with any
// missing parents, private to the user. A folder named by the setting that
// does not exist is reported and not made (the standard one is); a folder
// that cannot be created is not reported here. Either way the first archive
// write into it fails with a message. Unreadable settings give no folder.
// The caller keeps the result for the whole run.
PreparedArchive prepareArchiveFolder(const ArchiveSettings& settings,
                                     const QDate& day = QDate::currentDate());

// "Arşiv klasörü bulunamadı: ..." with what to do about it.
QString missingArchiveFolderMessage(const QString& folder);

// folder + "kimlik" + N + ".jpg" for the moment `when`. The name has a
// resolution of two seconds; archiveImage() keeps a second image of the same
// step apart.
QString archiveFileName(const QString& folder, const QDateTime& when);

// Saves `image` as JPEG under the archive name of `when` in `folder` and
// returns the path used. An existing file is never replaced: a name already
// taken is followed by "_2", "_3", ... before ".jpg" (kimlik1051555002_2.jpg),
// and the name is claimed atomically, so two archives of the same two-second
// step in this or another process both keep their files. The file appears
// complete or not at all. Throws EException when it cannot be written.
QString archiveImage(const QImage& image, const QString& folder, const QDateTime& when);

} // namespace vesikon

namespace vesikon {

// Removes an archived picture of a guest for good: true when the file is
// gone (also when it was gone before), false with the reason in `why`.
bool removeArchivedPicture(const QString& path, QString* why);

} // namespace vesikon
