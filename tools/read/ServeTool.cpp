// SPDX-License-Identifier: Apache-2.0
#include "ServeTool.h"

#include "ToolOutput.h"

#include "ReadTool.h"
#include "acquire/Archive.h"
#include "acquire/ImageFiles.h"
#include "acquire/ImageOps.h"
#include "acquire/Scanner.h"
#include "app/Errors.h"
#include "app/FileDescriptor.h"
#include "app/ProgramFolder.h"
#include "app/Reading.h"
#include "app/Settings.h"
#include "desk/Desk.h"
#include "desk/DeskSettings.h"
#include "ocr/EngineHost.h"
#include "ocr/Ocr.h"
#include "options/RegisterSettings.h"
#include "recognize/FieldChecks.h"
#include "register/KimlikTable.h"
#include "register/Register.h"
#include "register/RegisterSetup.h"
#include "service/LocalService.h"
#include "service/ServiceSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <csignal>
#include <cstring>
#include <sys/signalfd.h>
#include <unistd.h>

namespace vesikon {
namespace {

using namespace Qt::StringLiterals;

const QString kProgramVersion = QStringLiteral(VESIKON_PROGRAM_VERSION);

using readtool::fail;

void turnEventLoop()
{
    QCoreApplication::processEvents();
}

// The desk of the headless service: one reading at a time, as the window
// has it (a card's back read after its front joins the front's entry),
// stored in the program's register; no question is ever put to anybody.
class HeadlessDeskPort final : public DeskPort {
public:
    HeadlessDeskPort()
    {
        register_.setOptions(registerOptionsFromSettings());
        runOneOffColumnChange(register_);
        register_.clearSearch();
        register_.openOrRepair();
        options_.read = readReadOptions();
        // The archive folder of the run, as the window prepares it.
        const PreparedArchive archive = prepareArchiveFolder();
        if (!archive.problem.isEmpty())
            QTextStream(stderr) << "vesikon-read: " << archive.problem << Qt::endl;
        options_.archiveFolder = archive.folder;
    }

    DeskStatus status() override
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (!asking_ && (!scannerPresent_ || scannerAsked_.secsTo(now) >= 30)) {
            const QString chosen = AyarOku(keys::DefaultScanner);
            if (chosen.isEmpty())
                return {kProgramVersion, false, false};
            asking_ = true;
            try {
                scannerPresent_ = scanner().sourceNames(turnEventLoop).contains(chosen);
            } catch (const EException&) {
                scannerPresent_ = false;
            }
            asking_ = false;
            scannerAsked_ = now;
        }
        return {kProgramVersion, scannerPresent_.value_or(false), false};
    }

    DeskAnswer scan() override
    {
        ScanOptions options;
        options.scannerName = AyarOku(keys::DefaultScanner);
        options.resolution = toIntOr(AyarOku(keys::DefaultResolution), 300);
        QString said;
        options.tell = [&said](const QString& text) { said = text; };
        options.whileWaiting = turnEventLoop;
        QImage image;
        try {
            if (!TaraIsle(image, options)) {
                const bool none =
                    options.scannerName.isEmpty() || said.endsWith(kScannerNotInstalledSuffix);
                return DeskAnswer::failed(none ? DeskFailure::NoScanner : DeskFailure::Failed,
                                          said.isEmpty() ? u"Tarama yapılamadı."_s : said);
            }
        } catch (const EException& e) {
            const bool none = e.message() == kNoScannerFound;
            return DeskAnswer::failed(none ? DeskFailure::NoScanner : DeskFailure::Failed,
                                      e.message());
        }
        return read(sideImageOf(image, image::dotsPerInch(image), options_.read));
    }

    DeskAnswer readImage(const QByteArray& bytes) override
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"resim"_s);
        QFile file(path);
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return DeskAnswer::failed(DeskFailure::Failed, u"Geçici resim dosyası yazılamadı."_s);
        file.close();
        QImage image;
        try {
            image = readImageFile(path).image;
        } catch (const EException& e) {
            return DeskAnswer::failed(DeskFailure::BadImage, e.message());
        }
        return read(sideImageOf(image, std::nullopt, options_.read));
    }

    DeskAnswer latest() override
    {
        if (!last_)
            return DeskAnswer::failed(DeskFailure::NoReading, u"Henüz okuma yapılmadı."_s);
        return DeskAnswer::of(*last_);
    }

    DeskAnswer markTransferred(qint64 entryId) override
    {
        try {
            int row = rowOf(entryId);
            if (row < 0) {
                register_.reload();
                row = rowOf(entryId);
            }
            if (row < 0)
                return DeskAnswer::failed(DeskFailure::NoSuchEntry,
                                          u"%1 numaralı kayıt bulunamadı."_s.arg(entryId));
            // Counted as a send counts on the list's current entry; the list
            // then stands where the reading's next side is saved again.
            const int before = register_.currentRow();
            register_.setCurrentRow(row);
            register_.countTransfer();
            const int count = register_.value(row, col::AKTARILDI).toInt();
            if (before >= 0 && before != row)
                register_.setCurrentRow(before);
            ReadingRecord record;
            if (last_ && last_->text(Field::EDIT_KIMLIKID) == QString::number(entryId))
                record = *last_;
            record.programVersion = kProgramVersion;
            record.entryId = entryId;
            record.transferCount = count;
            return DeskAnswer::of(std::move(record));
        } catch (const EException& e) {
            return DeskAnswer::failed(DeskFailure::Failed, e.message());
        }
    }

private:
    int rowOf(qint64 entryId) const
    {
        for (int i = 0; i < register_.rowCount(); ++i)
            if (register_.idAt(i) == entryId)
                return i;
        return -1;
    }

    DeskAnswer read(const SideImage& image)
    {
        RegisterStore store(register_);
        Desk desk(reading_, views_, &store);
        try {
            desk.setOptions(options_);
            DeskOutcome outcome = desk.read(image);
            // Nobody is there to say whether the side joins the shown entry:
            // it starts a reading of its own.
            if (outcome.step == DeskStep::Asks)
                outcome = desk.answer(false);
            options_ = desk.options();
            switch (outcome.step) {
            case DeskStep::Stored:
            case DeskStep::Read:
                last_ = recordOfRead(reading_, outcome.side, kProgramVersion);
                return DeskAnswer::of(*last_);
            case DeskStep::NothingRead:
                return DeskAnswer::failed(DeskFailure::NothingRead, kNothingReadStatus.toString());
            case DeskStep::Asks:
            case DeskStep::Failed:
                break;
            }
            return DeskAnswer::failed(DeskFailure::Failed, outcome.error.isEmpty()
                                                               ? kNotReadStatus.toString()
                                                               : outcome.error);
        } catch (const EException& e) {
            return DeskAnswer::failed(DeskFailure::Failed, e.message());
        }
    }

    Register register_;
    Reading reading_;
    FieldChecks checks_{reading_};
    HeadlessReadViews views_;
    DeskOptions options_;
    std::optional<ReadingRecord> last_;
    std::optional<bool> scannerPresent_;
    QDateTime scannerAsked_;
    bool asking_ = false;
};

// SIGINT and SIGTERM as an event: blocked for the whole process (every
// thread started later inherits the mask) and read from a signalfd.
class StopSignals {
public:
    StopSignals()
    {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, nullptr);
        fd_ = FileDescriptor(signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK));
    }
    bool valid() const { return fd_.valid(); }
    // Calls `onStop` with the signal's name when one arrives.
    void watch(QObject* owner, std::function<void(const char*)> onStop)
    {
        auto* notifier = new QSocketNotifier(fd_.get(), QSocketNotifier::Read, owner);
        QObject::connect(notifier, &QSocketNotifier::activated, owner,
                         [fd = fd_.get(), onStop = std::move(onStop)] {
                             signalfd_siginfo info{};
                             if (::read(fd, &info, sizeof info) == ssize_t(sizeof info))
                                 onStop(info.ssi_signo == SIGINT ? "SIGINT" : "SIGTERM");
                         });
    }

private:
    sigset_t set_{};
    FileDescriptor fd_;
};

std::optional<quint16> parsePort(const QString& text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    if (!ok || port > 65535)
        return std::nullopt;
    return quint16(port);
}

} // namespace

bool asksToServe(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--serve") == 0)
            return true;
    return false;
}

int runServeTool(int argc, char** argv)
{
    StopSignals stopSignals;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"vesikon-read"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Vesikon'un yerel servisini pencere olmadan çalıştırır (SIGINT ya da SIGTERM ile biter)."_s);
    const QCommandLineOption serveOption(u"serve"_s, u"Yerel servisi çalıştır."_s);
    const QCommandLineOption portOption(
        u"port"_s, u"Dinlenecek port; verilmezse \"Entegrasyon\" bölümünün \"Port\" ayarı."_s,
        u"N"_s);
    const QCommandLineOption helpOption({u"h"_s, u"help"_s}, u"Bu yardımı yazar."_s);
    parser.addOption(serveOption);
    parser.addOption(portOption);
    parser.addOption(helpOption);
    const QString usage = u"Kullanım: vesikon-read --serve [--port N]"_s;
    if (!parser.parse(QCoreApplication::arguments())) {
        if (!parser.unknownOptionNames().isEmpty())
            return fail(kReadUsage, u"Bilinmeyen seçenek: %1\n%2"_s.arg(
                                        parser.unknownOptionNames().constFirst(), usage));
        return fail(kReadUsage, u"Eksik değer: --port bir sayı ister.\n"_s + usage);
    }
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << usage << "\n\n"
                            << parser.applicationDescription() << "\n\n"
                            << "  --port N    " << portOption.description() << "\n"
                            << "  -h, --help  " << helpOption.description() << "\n";
        return kReadOk;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(kReadUsage, usage);
    if (!stopSignals.valid())
        return fail(kReadFailed, u"Sinyaller dinlenemiyor: %1"_s.arg(
                                     QString::fromLocal8Bit(std::strerror(errno))));

    if (qEnvironmentVariableIsEmpty("VESIKON_HOME"))
        setProgramFolderOverride(readerProgramFolder(QCoreApplication::applicationDirPath()));

    try {
        ServiceSettings settings = readServiceSettings();
        if (parser.isSet(portOption)) {
            const std::optional<quint16> port = parsePort(parser.value(portOption));
            if (!port)
                return fail(kReadUsage,
                            u"Geçersiz port: %1 (0 ile 65535 arası bir sayı olmalı)"_s.arg(
                                parser.value(portOption)));
            settings.options.port = *port;
        }
        OcrEngineHost& engine = ocrEngineHost();
        engine.start();
        if (engine.engine() == nullptr)
            return fail(kReadFailed, ocrNotAvailableMessage());
        prepareReaders();

        HeadlessDeskPort desk;
        LocalService service(desk, settings.options);
        if (const QString why = service.start(); !why.isEmpty()) {
            engine.release();
            return fail(kReadFailed, why);
        }
        stopSignals.watch(&app, [](const char* name) {
            QTextStream(stderr) << "vesikon-read: " << name << ", yerel servis kapatılıyor."
                                << Qt::endl;
            QCoreApplication::quit();
        });
        QTextStream(stdout) << "vesikon-read: yerel servis 127.0.0.1 ve ::1 üzerinde, "
                            << service.port() << " portunda çalışıyor." << Qt::endl;
        app.exec();
        service.stop();
        engine.release();
        return kReadOk;
    } catch (const EException& e) {
        return fail(kReadFailed, e.message());
    } catch (const std::exception& e) {
        return fail(kReadFailed, QString::fromLocal8Bit(e.what()));
    }
}

} // namespace vesikon
