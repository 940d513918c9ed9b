// SPDX-License-Identifier: Apache-2.0
#include "Scanner.h"

#include "ImageOps.h"
#include "SaneScanner.h"
#include "app/Errors.h"

#include <atomic>

namespace vesikon {
namespace {

std::atomic<Scanner*> installed{nullptr};

Scanner& saneScanner()
{
    static SaneScanner sane;
    return sane;
}

} // namespace

Scanner& scanner()
{
    if (Scanner* s = installed.load())
        return *s;
    return saneScanner();
}

void setScanner(Scanner* s)
{
    installed.store(s);
}

double chooseScanResolution(double configured, const std::vector<double>& supported)
{
    double dpi = configured;
    for (const double value : supported) {
        dpi = value;
        if (value >= configured)
            break;
    }
    // 0 means "the scanner's choice" nowhere below us; a negative number
    // would reach the device as nonsense. Both get the reading default.
    if (dpi <= 0)
        dpi = 150;
    return dpi;
}

bool TaraIsle(QImage& image, const ScanOptions& options, Scanner& source)
{
    const bool readCommand = options.caller == ScanCaller::ReadCommand;
    auto status = [&](QStringView text) {
        if (readCommand && options.showStatus)
            options.showStatus(text.toString());
    };
    auto tell = [&](const QString& text) {
        if (options.tell)
            options.tell(text);
    };
    status(kScanningStatus);

    const QString& chosen = options.scannerName;
    if (chosen.isEmpty()) {
        status(kChooseScannerFirst);
        tell(kChooseScannerFirst.toString());
        if (options.openSettings)
            options.openSettings();
        return false;
    }

    const QStringList names = source.sourceNames(options.whileWaiting);
    if (names.isEmpty())
        HataVer(kNoScannerFound.toString());
    // Every source of the chosen name is selected in turn: the last one wins.
    int selected = -1;
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i) == chosen)
            selected = i;
    }
    if (selected < 0) {
        tell(chosen + kScannerNotInstalledSuffix.toString());
        return false;
    }

    const std::unique_ptr<ScannerDevice> device = source.open(selected, options.whileWaiting);
    const double dpi = chooseScanResolution(options.resolution,
                                            device->supportedResolutions(options.whileWaiting));

    Acquisition scan = device->acquire(dpi, options.whileWaiting);
    if (scan.status != Acquisition::Status::Acquired || scan.image.isNull()) {
        // The clerk who cancelled knows; a device failure is told, since no
        // driver dialog of ours shows it.
        if (scan.status != Acquisition::Status::Cancelled && !scan.message.isEmpty())
            tell(scan.message);
        return false;
    }

    QImage prepared;
    runLongStep(options.runLong, [&] {
        prepared = image::turn(image::cutBorder(scan.image, qRgb(255, 255, 255), 0), 1);
    });
    image::setDotsPerInch(prepared, dpi);
    image = std::move(prepared);
    return true;
}

} // namespace vesikon
