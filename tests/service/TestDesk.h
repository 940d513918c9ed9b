// SPDX-License-Identifier: Apache-2.0
#pragma once

// A desk for the local service's tests: the real read pipeline with the real
// Tesseract behind readImage(), fixed readings behind the scan, a register
// of one entry.

#include "service/DeskPort.h"

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

namespace vesikon::test {

// Reads one image file through the real pipeline (real OCR, archive copy in
// the program state's archive folder) into a record of the reading format.
// The engine must have been started. Throws EException as the read does.
ReadingRecord readSideFile(const QString& path, double dpi = 300);
ReadingRecord readSideImage(const QImage& image, double dpi);

// A reading as a Turkish card's front gives it, with Turkish letters and
// dates, and the stay fields the clerk types.
ReadingRecord turkishCardReading();

class TestDesk final : public DeskPort {
public:
    DeskStatus status() override;
    // Takes `scanMillis`, keeping the event loop turning meanwhile as the
    // window's wait for its worker does; answers with `scanReading`, or
    // "Bağlı Tarayıcı Bulunamadı!" without a scanner. With `saneScans` it
    // scans from the first source of the program's scanner (SANE) at 300
    // DPI, the event loop turning while the device works, and reads the
    // image through the real pipeline.
    DeskAnswer scan() override;
    // The real pipeline when `realReads`, else `scanReading`.
    DeskAnswer readImage(const QByteArray& bytes) override;
    DeskAnswer latest() override;
    DeskAnswer markTransferred(qint64 entryId) override;

    // Called once, as the next scan begins, before its wait.
    std::function<void()> onScan;
    bool scannerPresent = true;
    int scanMillis = 0;
    bool realReads = false;
    bool saneScans = false;
    ReadingRecord scanReading = turkishCardReading();
    std::optional<ReadingRecord> last;
    qint64 entryId = 7;
    int transferCount = 0;
    int scans = 0;
    int reads = 0;

private:
    DeskAnswer stored(ReadingRecord record);
    DeskAnswer scanWithSane();
    DeskAnswer readThroughPipeline(const std::function<ReadingRecord()>& read);
};

} // namespace vesikon::test
