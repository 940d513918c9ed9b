// SPDX-License-Identifier: Apache-2.0
#include "TestDesk.h"

#include "acquire/Archive.h"
#include "acquire/ImageFiles.h"
#include "acquire/Scanner.h"
#include "app/Errors.h"
#include "app/ProgramFolder.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "recognize/FieldChecks.h"
#include "recognize/Expiry.h"
#include "recognize/ReadSide.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <utility>

namespace vesikon::test {

using namespace Qt::StringLiterals;

ReadingRecord readSideImage(const QImage& image, double dpi)
{
    Reading reading;
    FieldChecks checks(reading);
    const ReadOptions options;
    const SideResult side = readSide({image, dpi, ResolutionSource::Scan}, options, programOcr());
    if (side.nothingRead)
        throw EException(u"Resimde okunacak yazı bulunamadı; kayıt yapılmadı."_s);
    // Archived as the desk archives a stored side.
    QString folder = programState().archiveFolder;
    if (folder.isEmpty())
        folder = programPath(u"Archive/"_s);
    QDir().mkpath(folder);
    const QString archived = archiveImage(side.original, folder, QDateTime::currentDateTime());
    applySide(side, options, reading, archived, true);
    // The stay dates and the expiry mark, as the desk gives them.
    const QDate today = QDate::currentDate();
    reading.setText(Field::EDIT_CITARIHI, today.toString(kShortDateFormat));
    reading.setText(Field::EDIT_COUTTARIHI, today.addDays(1).toString(kShortDateFormat));
    if (const auto finding = CheckExpiry(reading, today))
        reading.setMarked(finding->field, true);
    return recordOfRead(reading, side, QStringLiteral(VESIKON_PROGRAM_VERSION));
}

ReadingRecord readSideFile(const QString& path, double dpi)
{
    return readSideImage(readImageFile(path).image, dpi);
}

ReadingRecord turkishCardReading()
{
    ReadingRecord r;
    r.programVersion = QStringLiteral(VESIKON_PROGRAM_VERSION);
    r.side = ReadingSide::Front;
    r.setText(Field::EDIT_BELGETIPI, u"NÜFUS CUZDANI"_s);
    r.setText(Field::EDIT_TCNO, u"10000000146"_s);
    r.setText(Field::EDIT_SOYADI, u"ÇAĞLAYAN"_s);
    r.setText(Field::EDIT_ADI, u"ŞÜKRÜ İHSAN"_s);
    r.setText(Field::EDIT_BABAADI, u"ÖMER"_s);
    r.setText(Field::EDIT_ANAADI, u"GÜLŞEN"_s);
    r.setText(Field::EDIT_DOGUMYERI, u"IĞDIR"_s);
    r.setText(Field::EDIT_DOGUMTARIHI, u"15.03.1990"_s);
    r.setText(Field::EDIT_PASS_CINSIYET, u"M"_s);
    r.setText(Field::EDIT_PASS_UYRUK, u"TC"_s);
    r.setText(Field::EDIT_SERI, u"A01"_s);
    r.setText(Field::EDIT_SERINO, u"123456"_s);
    r.setText(Field::EDIT_CITARIHI, u"05.01.2027"_s);
    r.setText(Field::EDIT_COUTTARIHI, u"06.01.2027"_s);
    r.setText(Field::Edit_ODANO, u"214"_s);
    r.inDoubt[size_t(Field::EDIT_SERINO)] = true;
    assignReadSources(r, false);
    r.corrections.push_back(parseCorrection(u"Soyadı: CAGLAYAN → ÇAĞLAYAN (ad listesi)"_s));
    return r;
}

DeskStatus TestDesk::status()
{
    return {QStringLiteral(VESIKON_PROGRAM_VERSION), scannerPresent, false};
}

DeskAnswer TestDesk::stored(ReadingRecord record)
{
    record.entryId = entryId;
    last = record;
    return DeskAnswer::of(std::move(record));
}

DeskAnswer TestDesk::scan()
{
    ++scans;
    if (const std::function<void()> hook = std::exchange(onScan, nullptr))
        hook();
    if (!scannerPresent)
        return DeskAnswer::failed(DeskFailure::NoScanner, kNoScannerFound.toString());
    if (saneScans)
        return scanWithSane();
    if (scanMillis > 0) {
        QEventLoop wait;
        QTimer::singleShot(scanMillis, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return stored(scanReading);
}

DeskAnswer TestDesk::readImage(const QByteArray& bytes)
{
    ++reads;
    if (!realReads)
        return stored(scanReading);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"image"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return DeskAnswer::failed(DeskFailure::Failed, u"Geçici resim dosyası yazılamadı."_s);
    file.close();
    return readThroughPipeline([&path] { return readSideFile(path); });
}

DeskAnswer TestDesk::readThroughPipeline(const std::function<ReadingRecord()>& read)
{
    try {
        return stored(read());
    } catch (const EException& e) {
        const bool nothing = e.message() == u"Resimde okunacak yazı bulunamadı; kayıt yapılmadı."_s;
        return DeskAnswer::failed(nothing ? DeskFailure::NothingRead : DeskFailure::BadImage,
                                  e.message());
    }
}

DeskAnswer TestDesk::scanWithSane()
{
    const WaitHook turnEventLoop = [] { QCoreApplication::processEvents(); };
    try {
        const QStringList sources = scanner().sourceNames(turnEventLoop);
        if (sources.isEmpty())
            return DeskAnswer::failed(DeskFailure::NoScanner, kNoScannerFound.toString());
        const std::unique_ptr<ScannerDevice> device = scanner().open(0, turnEventLoop);
        const Acquisition scan = device->acquire(300, turnEventLoop);
        if (scan.status != Acquisition::Status::Acquired)
            return DeskAnswer::failed(DeskFailure::Failed, scan.message);
        return readThroughPipeline([&scan] { return readSideImage(scan.image, 300); });
    } catch (const EException& e) {
        return DeskAnswer::failed(DeskFailure::Failed, e.message());
    }
}

DeskAnswer TestDesk::latest()
{
    if (!last)
        return DeskAnswer::failed(DeskFailure::NoReading, u"Henüz okuma yapılmadı."_s);
    return DeskAnswer::of(*last);
}

DeskAnswer TestDesk::markTransferred(qint64 id)
{
    if (id != entryId || !last)
        return DeskAnswer::failed(DeskFailure::NoSuchEntry,
                                  u"%1 numaralı kayıt bulunamadı."_s.arg(id));
    ReadingRecord record = *last;
    record.transferCount = ++transferCount;
    return DeskAnswer::of(record);
}

} // namespace vesikon::test
