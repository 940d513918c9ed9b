#include "ReadTool.h"

#include "acquire/Archive.h"
#include "acquire/ImageFiles.h"
#include "app/Errors.h"
#include "app/Fields.h"
#include "app/ProgramFolder.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "app/Settings.h"
#include "ocr/EngineHost.h"
#include "ocr/Ocr.h"
#include "options/RegisterSettings.h"
#include "recognize/FieldChecks.h"
#include "recognize/ReadPipeline.h"
#include "register/Register.h"
#include "register/RegisterSetup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <variant>

namespace vesikon {
namespace {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

int fail(int code, const QString& message)
{
    err() << "vesikon-read: " << message << Qt::endl;
    return code;
}

// The start-up values the main window reads at its creation and the
// pipeline relies on.
void readStartupSettings(std::optional<double> resolution)
{
    ProgramState& state = programState();
    state.dateSeparator = AyarOku(keys::TarihAyiraci);
    state.showOriginal = isOn(AyarOku(keys::OrjinalResmiGoster));
    state.nationalityIntoBirthplace = isOn(AyarOku(keys::UyrukDogumYerine));
    state.scanResolution =
        resolution ? *resolution : toIntOr(AyarOku(keys::DefaultResolution), 300);
    state.archiveFolder = prepareArchiveFolder();
}

// Processor time of the whole process so far, in seconds: the read's own
// cost whatever else the machine runs meanwhile.
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

QJsonObject toJson(const Reading& reading, const ReadReport& report, double cpuSeconds)
{
    QJsonObject fields;
    QJsonArray marked;
    for (const FieldInfo& info : readingFields()) {
        const QString text = reading.text(info.field);
        if (!text.isEmpty())
            fields.insert(info.name.toString(), text);
        if (reading.isMarked(info.field))
            marked.append(info.name.toString());
    }
    QJsonArray phrases;
    for (const SWord& w : report.phrases)
        phrases.append(QJsonObject{{QStringLiteral("text"), w.text},
                                   {QStringLiteral("box"), QJsonArray{w.x1, w.y1, w.x2, w.y2}}});
    return QJsonObject{
        {QStringLiteral("kind"), reading.text(Field::EDIT_BELGETIPI)},
        {QStringLiteral("rotation"), report.rotation},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("marked"), marked},
        {QStringLiteral("phrases"), phrases},
        {QStringLiteral("ocr_seconds"), report.ocrSeconds},
        {QStringLiteral("total_seconds"), report.totalSeconds},
        {QStringLiteral("cpu_seconds"), std::round(cpuSeconds * 1000) / 1000},
    };
}

void printReadable(const Reading& reading, const ReadReport& report)
{
    QTextStream& s = out();
    s << "Tür        : " << reading.text(Field::EDIT_BELGETIPI) << "\n";
    s << "Döndürme   : " << report.rotation << "\n";
    for (const FieldInfo& info : readingFields()) {
        const QString text = reading.text(info.field);
        if (text.isEmpty())
            continue;
        s << info.name.toString().leftJustified(22) << " " << text;
        if (reading.isMarked(info.field))
            s << "   (uymuyor)";
        s << "\n";
    }
    s << "OCR süresi : " << QString::number(report.ocrSeconds, 'f', 2) << " sn\n";
    s << "Toplam     : " << QString::number(report.totalSeconds, 'f', 2) << " sn\n";
    s.flush();
}

// Stores the reading in the register of the program folder, as the "&Kaydet"
// button does (a new entry, or the one in EDIT_KIMLIKID).
class RegisterSaver final : public ReadingSaver {
public:
    explicit RegisterSaver(Reading& reading) : reading_(reading)
    {
        // The main window's creation and showing: the register's settings,
        // the one-off column change, the list opened.
        register_.setOptions(registerOptionsFromSettings());
        runOneOffColumnChange(register_);
        register_.clearSearch();
        register_.openOrRepair();
    }
    void save() override { saveAskingTheClerk(register_, reading_); }

private:
    Reading& reading_;
    Register register_;
};

// What the command line asks of a read.
struct ReadToolOptions {
    QString imagePath;
    std::optional<double> resolution;
    bool json = false;
    bool save = false;
};

// The options of the command line, or the exit code when there is nothing
// to read: a wrong argument (its message written), or the help printed.
std::variant<ReadToolOptions, int> parseReadOptions()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Bir kimlik resmini Vesikon'un okuma adımlarıyla okur ve sonucu yazar."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("IMAGE"), QStringLiteral("Okunacak resim dosyası"));
    const QCommandLineOption resolutionOption(
        QStringLiteral("resolution"),
        QStringLiteral("Resmin tarama çözünürlüğü (DPI); verilmezse \"Default Resolution\" ayarı."),
        QStringLiteral("DPI"));
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("Sonucu tek bir JSON nesnesi olarak yaz."));
    const QCommandLineOption saveOption(
        QStringLiteral("save"),
        QStringLiteral(
            "Okunanı programın kimlik veritabanına da kaydet (\"Kimlik Veritabani\" ayarı)."));
    parser.addOption(resolutionOption);
    parser.addOption(jsonOption);
    parser.addOption(saveOption);
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(kReadUsage, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        out() << parser.helpText();
        out().flush();
        return kReadOk;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return fail(
            kReadUsage,
            QStringLiteral("Kullanım: vesikon-read RESİM [--resolution DPI] [--json] [--save]"));

    ReadToolOptions options;
    options.json = parser.isSet(jsonOption);
    options.save = parser.isSet(saveOption);
    if (parser.isSet(resolutionOption)) {
        bool ok = false;
        const double dpi = parser.value(resolutionOption).toDouble(&ok);
        if (!ok || dpi < 10 || dpi > 10000)
            return fail(
                kReadUsage,
                QStringLiteral("Geçersiz çözünürlük: %1 (10 ile 10000 DPI arası bir sayı olmalı)")
                    .arg(parser.value(resolutionOption)));
        options.resolution = dpi;
    }
    options.imagePath = QFileInfo(positional.first()).absoluteFilePath();
    return options;
}

// Reads the image as the program reads it and writes the reading; the exit
// code tells how it went.
int readAndReport(const ReadToolOptions& options)
{
    LoadedImage loaded;
    try {
        loaded = readImageFile(options.imagePath);
    } catch (const EException& e) {
        return fail(kReadBadImage, e.message());
    }
    const QImage& image = loaded.image;
    if (const QString note = firstPageOnlyNote(loaded.pageCount); !note.isEmpty())
        err() << "vesikon-read: " << note << Qt::endl;

    readStartupSettings(options.resolution);
    OcrEngineHost& engine = ocrEngineHost();
    engine.start();
    if (engine.engine() == nullptr)
        return fail(kReadFailed, ocrNotAvailableMessage());
    // Ready before the read is timed, as the program has it from its start.
    prepareReaders();

    Reading reading;
    FieldChecks checks(reading);
    HeadlessReadViews views;
    views.working = image;
    NoSaver noSaver;
    std::unique_ptr<RegisterSaver> registerSaver;
    if (options.save)
        registerSaver = std::make_unique<RegisterSaver>(reading);
    ReadPipeline pipeline(reading, views,
                          registerSaver ? static_cast<ReadingSaver&>(*registerSaver) : noSaver);
    const double cpuStart = processCpuSeconds();
    const ReadReport report = pipeline.ImageOCRFillForm();
    const double cpuSeconds = processCpuSeconds() - cpuStart;
    engine.release();
    // A blank page is not a reading: a script that stores guests must
    // not take it for one.
    if (report.nothingRead)
        return fail(kReadNothing, kNothingReadStatus.toString());

    if (options.json) {
        out() << QJsonDocument(toJson(reading, report, cpuSeconds)).toJson(QJsonDocument::Compact)
              << "\n";
        out().flush();
    } else {
        printReadable(reading, report);
    }
    return kReadOk;
}

} // namespace

int runReadTool(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vesikon-read"));

    const std::variant<ReadToolOptions, int> parsed = parseReadOptions();
    if (const int* exitCode = std::get_if<int>(&parsed))
        return *exitCode;
    const ReadToolOptions& options = std::get<ReadToolOptions>(parsed);
    if (!QFileInfo(options.imagePath).isFile())
        return fail(kReadBadImage, QStringLiteral("Resim bulunamadı: %1").arg(options.imagePath));

    // A program folder of our own unless one is named.
    std::unique_ptr<QTemporaryDir> home;
    if (qEnvironmentVariableIsEmpty("VESIKON_HOME")) {
        home = std::make_unique<QTemporaryDir>();
        if (!home->isValid())
            return fail(kReadFailed, QStringLiteral("Geçici program klasörü oluşturulamadı."));
        setProgramFolderOverride(home->path());
    }

    try {
        return readAndReport(options);
    } catch (const EException& e) {
        return fail(kReadFailed, e.message());
    } catch (const std::exception& e) {
        return fail(kReadFailed, QString::fromLocal8Bit(e.what()));
    }
}

} // namespace vesikon
