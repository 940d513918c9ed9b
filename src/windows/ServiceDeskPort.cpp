// SPDX-License-Identifier: Apache-2.0
#include "ServiceDeskPort.h"

#include "MainWindow.h"
#include "acquire/Scanner.h"
#include "app/Errors.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "recognize/SideOutcome.h"
#include "register/KimlikTable.h"
#include "register/Register.h"
#include "service/ServiceSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

namespace vesikon {
namespace {

using namespace Qt::StringLiterals;

const QString kProgramVersion = QStringLiteral(VESIKON_PROGRAM_VERSION);

DeskAnswer busy()
{
    return DeskAnswer::failed(DeskFailure::Busy,
                              u"Masada bir okuma sürüyor; bittiğinde yeniden deneyin."_s);
}

bool sameOptions(const LocalServiceOptions& a, const LocalServiceOptions& b)
{
    return a.port == b.port && a.allowedOrigins == b.allowedOrigins && a.token == b.token;
}

} // namespace

QString serviceIndicatorText(quint16 port, const std::optional<QString>& origin)
{
    QString text = u"Yerel Servis: %1"_s.arg(port);
    if (!origin)
        return text;
    return text + u"\nSon soran: "_s + (origin->isEmpty() ? u"yerel program"_s : *origin);
}

// --- ServiceDeskPort ------------------------------------------------------

bool ServiceDeskPort::scannerPresent()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const bool fresh = scannerPresent_ && scannerAsked_.secsTo(now) < 30;
    // A status request that comes while the sources are being asked for
    // takes the last answer.
    if (fresh || askingScanner_ || window_.deskBusy())
        return scannerPresent_.value_or(false);
    const QString chosen = programState().chosenScanner;
    if (chosen.isEmpty())
        return false;
    askingScanner_ = true;
    try {
        const QStringList names = scanner().sourceNames(
            [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        scannerPresent_ = names.contains(chosen);
    } catch (const EException&) {
        scannerPresent_ = false;
    }
    askingScanner_ = false;
    scannerAsked_ = now;
    return *scannerPresent_;
}

DeskStatus ServiceDeskPort::status()
{
    return {kProgramVersion, scannerPresent(), false};
}

DeskAnswer ServiceDeskPort::readThroughWindow(const QString& imagePath)
{
    if (window_.deskBusy())
        return busy();
    DeskOutcome outcome;
    try {
        outcome = window_.readForService(imagePath);
    } catch (const EException& e) {
        if (imagePath.isEmpty()) {
            const bool none = e.message() == kNoScannerFound ||
                              e.message() == kChooseScannerFirst ||
                              e.message().endsWith(kScannerNotInstalledSuffix);
            return DeskAnswer::failed(none ? DeskFailure::NoScanner : DeskFailure::Failed,
                                      e.message());
        }
        return DeskAnswer::failed(DeskFailure::BadImage, e.message());
    } catch (const std::exception& e) {
        return DeskAnswer::failed(DeskFailure::Failed, QString::fromLocal8Bit(e.what()));
    }
    switch (outcome.step) {
    case DeskStep::Stored:
    case DeskStep::Read:
        return DeskAnswer::of(remember(window_.reading(), outcome.side));
    case DeskStep::NothingRead:
        return DeskAnswer::failed(DeskFailure::NothingRead, kNothingReadStatus.toString());
    case DeskStep::Asks:
    case DeskStep::Failed:
        break;
    }
    return DeskAnswer::failed(DeskFailure::Failed,
                              outcome.error.isEmpty() ? kNotReadStatus.toString() : outcome.error);
}

DeskAnswer ServiceDeskPort::scan()
{
    return readThroughWindow(QString());
}

DeskAnswer ServiceDeskPort::readImage(const QByteArray& bytes)
{
    // The image goes into a private file and is read as a file handed over
    // on the command line is.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"resim"_s);
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return DeskAnswer::failed(DeskFailure::Failed, u"Geçici resim dosyası yazılamadı."_s);
    file.close();
    return readThroughWindow(path);
}

ReadingRecord ServiceDeskPort::remember(const Reading& reading, const SideResult& side)
{
    last_ = recordOfRead(reading, side, kProgramVersion);
    return *last_;
}

DeskAnswer ServiceDeskPort::latest()
{
    const Reading& reading = window_.reading();
    ReadingRecord record = recordOf(reading);
    record.programVersion = kProgramVersion;
    const bool empty = std::all_of(record.values.begin(), record.values.end(),
                                   [](const QString& v) { return v.isEmpty(); });
    if (empty && !last_)
        return DeskAnswer::failed(DeskFailure::NoReading, u"Henüz okuma yapılmadı."_s);
    if (empty)
        return DeskAnswer::of(*last_);
    // The reading on the screen is the one that counts: a field the clerk
    // changed after the read comes from the clerk, the rest keeps what the
    // read said of it.
    if (last_ && last_->text(Field::EDIT_KIMLIKID) == record.text(Field::EDIT_KIMLIKID)) {
        record.side = last_->side;
        record.corrections = last_->corrections;
        for (size_t i = 0; i < record.values.size(); ++i) {
            if (record.values[i].isEmpty())
                record.sources[i] = FieldSource::None;
            else if (record.values[i] == last_->values[i]) {
                record.sources[i] = last_->sources[i];
                record.inDoubt[i] = record.inDoubt[i] || last_->inDoubt[i];
            } else
                record.sources[i] = FieldSource::Clerk;
        }
    } else {
        assignReadSources(record, false);
    }
    return DeskAnswer::of(std::move(record));
}

DeskAnswer ServiceDeskPort::markTransferred(qint64 entryId)
{
    if (window_.deskBusy())
        return busy();
    Register& reg = window_.identityRegister();
    int row = -1;
    for (int i = 0; i < reg.rowCount(); ++i)
        if (reg.idAt(i) == entryId)
            row = i;
    if (row < 0)
        return DeskAnswer::failed(DeskFailure::NoSuchEntry,
                                  u"%1 numaralı kayıt bulunamadı."_s.arg(entryId));
    ReadingRecord record;
    try {
        // Counted on the entry as a send counts on the list's current entry;
        // the list stays where the clerk had it.
        const int before = reg.currentRow();
        reg.setCurrentRow(row);
        reg.countTransfer();
        const int count = reg.value(row, col::AKTARILDI).toInt();
        if (before >= 0 && before != row)
            reg.setCurrentRow(before);
        const DeskAnswer shown = latest();
        if (shown.reading && shown.reading->text(Field::EDIT_KIMLIKID) == QString::number(entryId))
            record = *shown.reading;
        record.programVersion = kProgramVersion;
        record.entryId = entryId;
        record.transferCount = count;
    } catch (const EException& e) {
        return DeskAnswer::failed(DeskFailure::Failed, e.message());
    }
    return DeskAnswer::of(std::move(record));
}

// --- WindowService --------------------------------------------------------

WindowService::WindowService(MainWindow& window) : QObject(&window), window_(window), port_(window)
{
    // In the tool bar, before the switches: the list keeps every pixel of
    // its height.
    auto* toolBar = window.findChild<QToolBar*>(u"ToolBar"_s);
    indicator_ = new QLabel(toolBar ? static_cast<QWidget*>(toolBar) : &window);
    indicator_->setObjectName(u"LYerelServis"_s);
    indicator_->setContentsMargins(8, 0, 8, 0);
    // A long origin is cut, never widens the window; the tool tip has it all.
    indicator_->setMaximumWidth(360);
    if (toolBar && !toolBar->actions().isEmpty()) {
        indicatorAction_ = toolBar->insertWidget(toolBar->actions().constLast(), indicator_);
    } else {
        window.statusBar()->addPermanentWidget(indicator_);
    }
    setIndicatorShown(false);
}

void WindowService::setIndicatorShown(bool shown)
{
    if (indicatorAction_)
        indicatorAction_->setVisible(shown);
    else
        indicator_->setVisible(shown);
}

WindowService::~WindowService()
{
    if (service_)
        service_->stop();
}

void WindowService::restart()
{
    const ServiceSettings settings = readServiceSettings();
    if (service_ && settings.enabled && running_ && sameOptions(*running_, settings.options))
        return;
    if (service_) {
        service_->stop();
        service_.reset();
    }
    running_.reset();
    lastAsked_.reset();
    if (!settings.enabled) {
        setIndicatorShown(false);
        return;
    }
    service_ = std::make_unique<LocalService>(port_, settings.options, this);
    connect(service_.get(), &LocalService::requestAnswered, this,
            [this](const QString& origin, const QString&, int) {
                lastAsked_ = origin;
                showRunning();
            });
    if (const QString why = service_->start(); !why.isEmpty()) {
        service_.reset();
        showStopped(why);
        ShowMessage(why + u"\nVesikon yerel servis olmadan çalışmaya devam ediyor."_s);
        return;
    }
    running_ = settings.options;
    showRunning();
}

void WindowService::publish(const Reading& reading, const SideResult& side)
{
    const ReadingRecord record = port_.remember(reading, side);
    if (service_)
        service_->publishReading(record);
}

void WindowService::showRunning()
{
    indicator_->setText(serviceIndicatorText(service_->port(), lastAsked_));
    indicator_->setToolTip(
        u"Yerel servis 127.0.0.1 ve ::1 üzerinde, %1 portunda çalışıyor."_s.arg(service_->port()));
    indicator_->setStyleSheet(u"QLabel { color: darkgreen; }"_s);
    setIndicatorShown(true);
}

void WindowService::showStopped(const QString& why)
{
    indicator_->setText(u"Yerel Servis: kapalı"_s);
    indicator_->setToolTip(why);
    indicator_->setStyleSheet(u"QLabel { color: maroon; }"_s);
    setIndicatorShown(true);
}

} // namespace vesikon
