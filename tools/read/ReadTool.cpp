// SPDX-License-Identifier: Apache-2.0
#include "ReadTool.h"

#include "ToolOutput.h"

#include "acquire/Archive.h"
#include "acquire/ImageFiles.h"
#include "app/Errors.h"
#include "app/Fields.h"
#include "app/ProgramFolder.h"
#include "app/Reading.h"
#include "app/Settings.h"
#include "desk/Desk.h"
#include "desk/DeskSettings.h"
#include "ocr/EngineHost.h"
#include "ocr/Ocr.h"
#include "options/RegisterSettings.h"
#include "recognize/FieldChecks.h"
#include "register/Register.h"
#include "register/RegisterSetup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <variant>

namespace vesikon {
namespace {

using readtool::err;
using readtool::fail;
using readtool::out;

// Processor time of the whole process so far, in seconds: the read's own
// cost whatever else the machine runs meanwhile.
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Where the resolution came from, as the JSON names it.
QString resolutionSourceName(ResolutionSource source)
{
    switch (source) {
    case ResolutionSource::Scan:
        return QStringLiteral("stated");
    case ResolutionSource::File:
        return QStringLiteral("file");
    case ResolutionSource::Measured:
        return QStringLiteral("measured");
    case ResolutionSource::Setting:
        return QStringLiteral("setting");
    }
    return {};
}

QJsonObject toJson(const Reading& reading, const DeskOutcome& outcome, double cpuSeconds)
{
    const SideResult& side = outcome.side;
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
    for (const SWord& w : side.phrases)
        phrases.append(QJsonObject{{QStringLiteral("text"), w.text},
                                   {QStringLiteral("box"), QJsonArray{w.x1, w.y1, w.x2, w.y2}}});
    return QJsonObject{
        {QStringLiteral("kind"), reading.text(Field::EDIT_BELGETIPI)},
        {QStringLiteral("rotation"), side.rotation},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("marked"), marked},
        {QStringLiteral("phrases"), phrases},
        {QStringLiteral("resolution"), std::round(side.resolution * 10) / 10},
        {QStringLiteral("resolution_source"), resolutionSourceName(side.resolutionSource)},
        {QStringLiteral("notes"), QJsonArray::fromStringList(side.notes)},
        {QStringLiteral("stored"), outcome.step == DeskStep::Stored},
        {QStringLiteral("ocr_seconds"), side.ocrSeconds},
        {QStringLiteral("total_seconds"), side.totalSeconds},
        {QStringLiteral("cpu_seconds"), std::round(cpuSeconds * 1000) / 1000},
    };
}

void printReadable(const Reading& reading, const DeskOutcome& outcome)
{
    const SideResult& side = outcome.side;
    QTextStream& s = out();
    s << "Tür        : " << reading.text(Field::EDIT_BELGETIPI) << "\n";
    s << "Döndürme   : " << side.rotation << "\n";
    s << "Çözünürlük : " << QString::number(std::lround(side.resolution)) << " DPI ("
      << resolutionSourceText(side.resolutionSource) << ")\n";
    for (const FieldInfo& info : readingFields()) {
        const QString text = reading.text(info.field);
        if (text.isEmpty())
            continue;
        s << info.name.toString().leftJustified(22) << " " << text;
        if (reading.isMarked(info.field))
            s << "   (uymuyor)";
        s << "\n";
    }
    for (const QString& note : side.notes)
        s << "Not        : " << note << "\n";
    s << "OCR süresi : " << QString::number(side.ocrSeconds, 'f', 2) << " sn\n";
    s << "Toplam     : " << QString::number(side.totalSeconds, 'f', 2) << " sn\n";
    s.flush();
}

// The register of the program folder, opened as the main window opens it.
class ToolRegister {
public:
    ToolRegister()
    {
        // The main window's creation and showing: the register's settings,
        // the one-off column change, the list opened.
        register_.setOptions(registerOptionsFromSettings());
        runOneOffColumnChange(register_);
        register_.clearSearch();
        register_.openOrRepair();
    }
    Register& get() { return register_; }

private:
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

    DeskOptions deskOptions;
    deskOptions.read = readReadOptions();
    OcrEngineHost& engine = ocrEngineHost();
    engine.setLibraryPath(configuredOcrLibraryPath());
    if (const std::optional<QString> problem = engine.start())
        err() << "vesikon-read: " << *problem << Qt::endl;
    if (engine.engine() == nullptr)
        return fail(kReadFailed, ocrNotAvailableMessage());
    // Ready before the read is timed, as the program has it from its start.
    prepareReaders();

    // Without --save nothing is kept: no archive copy, no entry, no line in
    // the settings.
    std::unique_ptr<ToolRegister> reg;
    std::unique_ptr<RegisterStore> store;
    if (options.save) {
        const PreparedArchive archive = prepareArchiveFolder();
        if (!archive.problem.isEmpty())
            err() << "vesikon-read: " << archive.problem << Qt::endl;
        deskOptions.archiveFolder = archive.folder;
        reg = std::make_unique<ToolRegister>();
        store = std::make_unique<RegisterStore>(reg->get());
    }
    Reading reading;
    FieldChecks checks(reading);
    HeadlessReadViews views;
    Desk desk(reading, views, store.get());
    desk.setOptions(deskOptions);
    const double cpuStart = processCpuSeconds();
    DeskOutcome outcome = desk.read(sideImageOf(image, options.resolution, deskOptions.read));
    // A side that asks whether it joins the shown entry: there is none here,
    // so it starts a reading of its own.
    if (outcome.step == DeskStep::Asks)
        outcome = desk.answer(false);
    const double cpuSeconds = processCpuSeconds() - cpuStart;
    if (const std::optional<QString> problem = engine.release())
        err() << "vesikon-read: " << *problem << Qt::endl;
    // A blank page is not a reading: a script that stores guests must
    // not take it for one.
    if (outcome.step == DeskStep::NothingRead)
        return fail(kReadNothing, kNothingReadStatus.toString());
    if (outcome.step == DeskStep::Failed)
        return fail(kReadFailed, outcome.error);

    if (options.json) {
        out() << QJsonDocument(toJson(reading, outcome, cpuSeconds)).toJson(QJsonDocument::Compact)
              << "\n";
        out().flush();
    } else {
        printReadable(reading, outcome);
    }
    return kReadOk;
}

} // namespace

QString readerProgramFolder(const QString& readerFolder)
{
    const QString beside = readerFolder + QStringLiteral("/vesikon");
    if (QFileInfo(beside).isExecutable())
        return defaultProgramFolder(readerFolder);
#ifdef VESIKON_WINDOW_DIR
    const QString built = QStringLiteral(VESIKON_WINDOW_DIR);
    if (QFileInfo(built + QStringLiteral("/vesikon")).isExecutable())
        return defaultProgramFolder(built);
#endif
    return defaultProgramFolder(readerFolder);
}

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

    // The program folder of the window of the same installation.
    if (qEnvironmentVariableIsEmpty("VESIKON_HOME"))
        setProgramFolderOverride(readerProgramFolder(QCoreApplication::applicationDirPath()));

    try {
        return readAndReport(options);
    } catch (const EException& e) {
        return fail(kReadFailed, e.message());
    } catch (const std::exception& e) {
        return fail(kReadFailed, QString::fromLocal8Bit(e.what()));
    }
}

} // namespace vesikon
