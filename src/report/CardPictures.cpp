// SPDX-License-Identifier: Apache-2.0
#include "CardPictures.h"

#include "ReportFile.h"
#include "app/BoundedFile.h"
#include "app/Errors.h"
#include "app/PrivateFiles.h"
#include "app/ProgramFolder.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <cstring>

namespace vesikon {
namespace {

QString outsideMessage(const QString& file)
{
    return QStringLiteral("Kayıt kartının resmi program klasörünün dışında: %1. Kartı tasarım "
                          "penceresinde (Ctrl basılıyken Yazdır) açıp resmi yeniden ekleyiniz; "
                          "resim program klasörüne kopyalanır.")
        .arg(file);
}

QString notAFileMessage(const QString& file)
{
    return QStringLiteral("Kayıt kartının resmi bir dosya değil: %1. Kartı tasarım penceresinde "
                          "açıp resmi yeniden ekleyiniz.")
        .arg(file);
}

QString tooLargeMessage(const QString& file, qint64 bytes)
{
    return QStringLiteral("Kayıt kartının resmi çok büyük (%2 MB; en çok %3 MB): %1. Daha küçük "
                          "bir resim ekleyiniz.")
        .arg(file)
        .arg((bytes + (1 << 20) - 1) >> 20)
        .arg(kMaxCardPictureBytes >> 20);
}

// Whether `path` (clean and absolute) lies in `folder` (clean, absolute,
// ending with '/').
bool inside(const QString& path, const QString& folder)
{
    return path.startsWith(folder) && path.size() > folder.size();
}

QString cleanFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

// The picture's place in the program folder, or empty when the name leads
// out of it, in its words or through a link.
QString placeInProgramFolder(const QString& file)
{
    if (file.isEmpty() || QDir::isAbsolutePath(file))
        return {};
    const QString home = cleanFolder(programFolder());
    const QString path = QDir::cleanPath(home + file);
    if (!inside(path, home))
        return {};
    // Links are followed by name only (no file is opened to find out).
    const QString realHome = QFileInfo(home).canonicalFilePath();
    const QString realPath = QFileInfo(path).canonicalFilePath();
    if (!realPath.isEmpty() && !realHome.isEmpty() && !inside(realPath, cleanFolder(realHome)))
        return {};
    return path;
}

// A picture of the bytes, within the pixel limit; null when it is none.
QImage decodePicture(const QByteArray& bytes, bool* tooLarge)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxCardPicturePixels) {
        *tooLarge = true;
        return {};
    }
    return reader.read();
}

} // namespace

CardPicture readCardPicture(const QString& file)
{
    CardPicture picture;
    const QString path = placeInProgramFolder(file);
    if (path.isEmpty()) {
        picture.problem = outsideMessage(file);
        return picture;
    }
    const BoundedFile read = readBoundedFile(path, kMaxCardPictureBytes);
    switch (read.outcome) {
    case BoundedFile::Outcome::Read:
        break;
    case BoundedFile::Outcome::NotAFile:
        picture.problem = notAFileMessage(file);
        return picture;
    case BoundedFile::Outcome::TooLarge:
        picture.problem = tooLargeMessage(file, read.size);
        return picture;
    case BoundedFile::Outcome::Missing:
    case BoundedFile::Outcome::Failed:
        return picture; // its place is marked
    }
    bool tooLarge = false;
    picture.image = decodePicture(read.bytes, &tooLarge);
    if (tooLarge)
        picture.problem = QStringLiteral("Kayıt kartının resmi çok büyük (en çok %2 milyon "
                                         "nokta): %1. Daha küçük bir resim ekleyiniz.")
                              .arg(file)
                              .arg(kMaxCardPicturePixels / 1'000'000);
    return picture;
}

void checkCardPictures(const Report& report)
{
    for (const ReportPage& page : report.pages)
        for (const ReportBand& band : page.bands)
            for (const ReportObject& object : band.objects)
                if (object.kind == ObjectKind::Image) {
                    const CardPicture picture = readCardPicture(object.imageFile);
                    if (!picture.problem.isEmpty())
                        throw EException(picture.problem);
                }
}

QString adoptCardPicture(const QString& chosen)
{
    const QString home = cleanFolder(programFolder());
    const QString relative = QDir(home).relativeFilePath(QFileInfo(chosen).absoluteFilePath());
    if (!placeInProgramFolder(relative).isEmpty()) {
        const CardPicture picture = readCardPicture(relative);
        if (!picture.problem.isEmpty())
            throw EException(picture.problem);
        return relative;
    }
    // From elsewhere: read as any picture of a card would be, then copied.
    const BoundedFile read = readBoundedFile(chosen, kMaxCardPictureBytes);
    if (read.outcome == BoundedFile::Outcome::NotAFile)
        throw EException(notAFileMessage(chosen));
    if (read.outcome == BoundedFile::Outcome::TooLarge)
        throw EException(tooLargeMessage(chosen, read.size));
    if (!read.read())
        throw EException(
            QStringLiteral("Resim dosyası açılamadı: %1 (%2)").arg(chosen, read.errorText()));
    bool tooLarge = false;
    if (decodePicture(read.bytes, &tooLarge).isNull())
        throw EException(QStringLiteral("Resim dosyası okunamadı: %1. Kayıt kartına bir JPEG, "
                                        "PNG ya da BMP resmi ekleyiniz.")
                             .arg(chosen));
    const QString forms = home + QStringLiteral("Forms/");
    int error = 0;
    if (!makePrivatePath(forms, &error))
        throw EException(QStringLiteral("Kayıt kartı klasörü oluşturulamıyor: %1 (%2)")
                             .arg(forms, QString::fromLocal8Bit(std::strerror(error))));
    const QFileInfo info(chosen);
    for (int n = 1; n < 1000; ++n) {
        const QString name =
            n == 1
                ? info.fileName()
                : QStringLiteral("%1_%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
        const QString copy = QStringLiteral("Forms/") + name;
        const BoundedFile there = readBoundedFile(home + copy, kMaxCardPictureBytes);
        if (there.read() && there.bytes == read.bytes)
            return copy; // the same picture, added before
        if (there.outcome != BoundedFile::Outcome::Missing)
            continue;
        writeReportBytes(home + copy, read.bytes);
        return copy;
    }
    throw EException(QStringLiteral("Resim Forms klasörüne kopyalanamadı: %1").arg(chosen));
}

} // namespace vesikon
