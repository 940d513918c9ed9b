#include "Scanner.h"

#include "ImageOps.h"
#include "SaneScanner.h"
#include "app/Errors.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/Settings.h"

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
    if (readCommand)
        StatuYaz(kScanningStatus.toString());

    const QString chosen = AyarOku(keys::DefaultScanner);
    if (chosen.isEmpty()) {
        if (readCommand)
            StatuYaz(kChooseScannerFirst.toString());
        ShowMessage(kChooseScannerFirst.toString());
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
        ShowMessage(chosen + kScannerNotInstalledSuffix.toString());
        return false;
    }

    const std::unique_ptr<ScannerDevice> device = source.open(selected, options.whileWaiting);
    const double configured = toIntOr(AyarOku(keys::DefaultResolution), 300);
    if (readCommand)
        programState().scanResolution = configured;
    const double dpi =
        chooseScanResolution(configured, device->supportedResolutions(options.whileWaiting));
    if (readCommand)
        programState().scanResolution = dpi;

    Acquisition scan = device->acquire(dpi, options.whileWaiting);
    if (scan.status != Acquisition::Status::Acquired || scan.image.isNull()) {
        // The clerk who cancelled knows; a device failure is told, since no
        // driver dialog of ours shows it.
        if (scan.status != Acquisition::Status::Cancelled && !scan.message.isEmpty())
            ShowMessage(scan.message);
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
