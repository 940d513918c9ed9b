// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/WorkerThread.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vesikon {

// The scanner behind the program: a list of sources (what the clerk picks in
// the settings window) and one acquisition at a time from a chosen source.
// The SANE implementation is the real one; FakeScanner stands in for tests.

// Outcome of one acquisition.
struct Acquisition {
    enum class Status {
        Acquired,  // `image` holds the scan
        Cancelled, // stopped on request; nothing to say
        Failed,    // the device reported a failure; `message` says which
        TimedOut,  // the device stopped answering; `message` says so
    };
    Status status = Status::Failed;
    QImage image;
    QString message; // Turkish, for the clerk
};

// Called about every 50 ms while a device call is under way (the main window
// may repaint from it). May call ScannerDevice::cancel().
using WaitHook = std::function<void()>;

// One opened source. Closing happens when the object goes.
class ScannerDevice {
public:
    virtual ~ScannerDevice() = default;

    // Horizontal resolutions the source supports, in dots per inch, in the
    // order it reports them: its list of values, or the values of its range
    // step by step; empty when it reports neither.
    virtual std::vector<double> supportedResolutions(const WaitHook& whileWaiting = {}) = 0;

    // Scans one image at `dpi` both ways: colour, flatbed, without any dialog
    // of the driver, with automatic border detection and deskewing where the
    // source offers them. Blocks until the image is in, the scan was
    // cancelled, or the device stopped answering; never longer than the
    // implementation's bound.
    virtual Acquisition acquire(double dpi, const WaitHook& whileWaiting = {}) = 0;

    // Asks a running acquire() to stop; safe from any thread and from the
    // wait hook.
    virtual void cancel() = 0;
};

class Scanner {
public:
    virtual ~Scanner() = default;

    // Names of the sources present, in the order the platform reports them:
    // what the clerk recognises and what stays the same across restarts.
    // Throws EException when the scanner layer does not answer in time.
    virtual QStringList sourceNames(const WaitHook& whileWaiting = {}) = 0;

    // Opens source `index` of the last sourceNames(). Throws EException with
    // a clear message when it cannot be opened.
    virtual std::unique_ptr<ScannerDevice> open(int index, const WaitHook& whileWaiting = {}) = 0;
};

// The scanner in use: SANE unless another one was installed.
Scanner& scanner();
// Installs `s` (not owned); nullptr restores SANE.
void setScanner(Scanner* s);

// Texts of the scan, as the clerk sees them.
inline constexpr QStringView kScanningStatus = u"Kimlik Taranıyor...";
inline constexpr QStringView kChooseScannerFirst = u"Lütfen Önce Tarayıcıyı Seçiniz";
inline constexpr QStringView kNoScannerFound = u"Bağlı Tarayıcı Bulunamadı!";
inline constexpr QStringView kScannerNotInstalledSuffix =
    u" Adlı Tarayıcı Yüklü Değil ! Lütfen Önce Yükleyiniz.";

// The resolution to request: the first of `supported` (in their order) that
// is not below `configured`, else the last of them, else `configured`; a
// result of 0 (or below) becomes 150.
double chooseScanResolution(double configured, const std::vector<double>& supported);

// Who scans: the read command of the main window, or the card template
// window, which neither writes the status line nor changes the process-wide
// scan resolution.
enum class ScanCaller { ReadCommand, CardTemplate };

struct ScanOptions {
    ScanCaller caller = ScanCaller::ReadCommand;
    // "Default Scanner": the name of the source to scan from; empty when none
    // was chosen.
    QString scannerName;
    // "Default Resolution": the resolution asked for (the scanner's nearest
    // at or above it is used).
    double resolution = 300;
    // The status line, for the read command's words ("Kimlik Taranıyor...").
    std::function<void(const QString&)> showStatus;
    // A message for the clerk (a message box in the window).
    std::function<void(const QString&)> tell;
    // Opens the settings window (modal) when no scanner has been chosen yet.
    std::function<void()> openSettings;
    WaitHook whileWaiting;
    // Runs the preparation of the scanned image (border cut, quarter turn);
    // in place when empty. The main window hands it to its worker thread.
    LongStepRunner runLong;
};

// TaraIsle: scans one side from the chosen scanner ("Default Scanner") into
// `image` and prepares it: the pure white border is cut away and the image is
// turned by +90 degrees (counter-clockwise). Returns true when `image` holds
// the new scan (its dots per inch set to the resolution used); false when no
// scanner was chosen, the chosen one is not present, or the scan was
// cancelled or failed, with `image` left as it was. Throws EException
// "Bağlı Tarayıcı Bulunamadı!" when there is no source at all, and for a
// source that cannot be opened or a scanner layer that does not answer.
bool TaraIsle(QImage& image, const ScanOptions& options = {}, Scanner& source = scanner());

} // namespace vesikon
