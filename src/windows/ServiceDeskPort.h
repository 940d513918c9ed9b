// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "service/DeskPort.h"
#include "service/LocalService.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QAction;
class QLabel;

namespace vesikon {

class MainWindow;
class Reading;
struct SideResult;

// The local service's way into the main window's desk: a scan as "&Tara"
// makes it, a posted image read as a handed-over file, the reading on the
// screen, a transfer counted on a register entry. A request that comes while
// the window reads or sends is turned away as busy; no request waits for the
// clerk.
class ServiceDeskPort final : public DeskPort {
public:
    explicit ServiceDeskPort(MainWindow& window) : window_(window) {}

    DeskStatus status() override;
    DeskAnswer scan() override;
    DeskAnswer readImage(const QByteArray& bytes) override;
    DeskAnswer latest() override;
    DeskAnswer markTransferred(qint64 entryId) override;

    // The record of a read that has just ended in the window, kept as the
    // latest reading.
    ReadingRecord remember(const Reading& reading, const SideResult& side);

private:
    DeskAnswer readThroughWindow(const QString& imagePath);
    bool scannerPresent();

    MainWindow& window_;
    std::optional<ReadingRecord> last_;
    // The scanner's sources are asked for at most twice a minute: a page
    // may ask for the status often, and SANE takes its time to answer.
    std::optional<bool> scannerPresent_;
    QDateTime scannerAsked_;
    bool askingScanner_ = false;
};

// The main window's local service: started when "Yerel Servis" is 1, again
// when the settings window changed its settings, and shown in the status
// bar with the page that last asked.
class WindowService final : public QObject {
    Q_OBJECT
public:
    explicit WindowService(MainWindow& window);
    ~WindowService() override;

    // Reads section "Entegrasyon" and starts, restarts or stops the service
    // as it says; a service whose settings stayed the same runs on. A port
    // that cannot be had is told to the clerk once; the desk goes on.
    void restart();
    // A read the clerk made: the latest reading, sent to the open event
    // streams.
    void publish(const Reading& reading, const SideResult& side);

    LocalService* service() const { return service_.get(); }
    QLabel* indicator() const { return indicator_; }

private:
    void showRunning();
    void showStopped(const QString& why);
    void setIndicatorShown(bool shown);

    MainWindow& window_;
    ServiceDeskPort port_;
    std::unique_ptr<LocalService> service_;
    std::optional<LocalServiceOptions> running_;
    QLabel* indicator_ = nullptr;
    QAction* indicatorAction_ = nullptr; // the indicator's place in the tool bar
    std::optional<QString> lastAsked_;   // none: nobody asked yet
};

// The indicator's text for a service on `port`; `origin`: the page that
// last asked ("" for a program without a page, none when nobody asked).
QString serviceIndicatorText(quint16 port, const std::optional<QString>& origin);

} // namespace vesikon
