#pragma once

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <memory>

namespace vesikon {

namespace detail {
class PrivateFile;
}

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

// Reads "ArchivePath" (default "Archive/", written relative so that it
// follows the program folder) and the day sub-folder switch, builds the
// folder for `day` and creates it with any missing parents, private to the
// user. A folder named by the setting that does not exist is reported in a
// message box and not made (the standard one is); a folder that cannot be
// created is not reported here. Either way the first archive write into it
// fails with a message. A setting whose line cannot be read gives no folder
// (empty, after the message): no picture is archived then. The caller keeps
// the result for the whole run (programState().archiveFolder).
QString prepareArchiveFolder(const QDate& day = QDate::currentDate());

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
// The same into programState().archiveFolder at the present moment.
QString archiveImage(const QImage& image);

// The working file handed to the OCR engine: the grey image of one read, as
// JPEG when `asJpeg` ("Tararken JPEG olarak kaydet"), else as TIFF, without
// an extension, in the program folder's "temp/" under a name of its own,
// "lastimage" followed by random letters, readable by the user alone. Two
// reads at the same time, in this program or another one using the same
// folder, never read each other's image. The file is removed when the
// object goes, so no scan of a guest stays behind. Throws EException when it
// cannot be written.
class WorkingImageFile {
public:
    WorkingImageFile(const QImage& grey, bool asJpeg);
    ~WorkingImageFile();
    WorkingImageFile(const WorkingImageFile&) = delete;
    WorkingImageFile& operator=(const WorkingImageFile&) = delete;

    const QString& path() const;

private:
    std::unique_ptr<detail::PrivateFile> file_;
};

} // namespace vesikon
