// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Scanner.h"

#include <chrono>
#include <utility>

namespace vesikon {

// The scanner through SANE. Every SANE call runs on one process-wide worker
// thread (SANE is initialised once per process and is not thread-safe); the
// caller waits with a bound and is told when the device stops answering, and
// a scan that hangs is cancelled.
//
// Source names are vendor + " " + model as the backend reports them; when
// two devices share them, the later ones get " (2)", " (3)", ... in the
// order SANE lists them. The SANE device name behind each is looked up again
// at open time.
class SaneScanner final : public Scanner {
public:
    struct Limits {
        // Listing devices (network backends probe) and opening one.
        std::chrono::milliseconds deviceCall{30'000};
        // A scan during which no data arrives for this long is hung
        // (a lamp warming up delivers nothing for a while).
        std::chrono::milliseconds stall{60'000};
        // A whole scan, however slowly the data trickle in.
        std::chrono::milliseconds scan{300'000};
        // After cancelling, how long the device gets to stop.
        std::chrono::milliseconds cancelGrace{5'000};
    };

    SaneScanner();
    explicit SaneScanner(Limits limits);
    ~SaneScanner() override;

    QStringList sourceNames(const WaitHook& whileWaiting = {}) override;
    std::unique_ptr<ScannerDevice> open(int index, const WaitHook& whileWaiting = {}) override;

    // Further options set, by name and value as text, after the program's
    // own before every scan, where the backend has them (an integrator's
    // tuning, or a test making the test backend slow or failing).
    void setExtraOptions(std::vector<std::pair<QString, QString>> options);

private:
    struct Source {
        QString name;
        QByteArray device;
    };
    Limits limits_;
    std::vector<Source> sources_;
    std::vector<std::pair<QString, QString>> extraOptions_;
};

} // namespace vesikon
