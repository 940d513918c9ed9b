// SPDX-License-Identifier: Apache-2.0
#include "ChipTool.h"

#include "ToolOutput.h"

#include "ReadTool.h"
#include "acquire/Archive.h"
#include "acquire/ImageFiles.h"
#include "app/Errors.h"
#include "app/Fields.h"
#include "app/PrivateFiles.h"
#include "app/ProgramFolder.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "app/Settings.h"
#include "chip/ChipFields.h"
#include "chip/ChipReader.h"
#include "chip/PcscTerminal.h"
#include "desk/Desk.h"
#include "desk/DeskChip.h"
#include "desk/DeskSettings.h"
#include "ocr/EngineHost.h"
#include "ocr/Ocr.h"
#include "recognize/FieldChecks.h"
#include "recognize/ZoneReaders.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>
#include <cstring>
#include <memory>
#include <optional>
#include <variant>

namespace vesikon {
namespace {

using namespace chip;

// How long a card may take to be laid on the reader.
constexpr int kCardWaitMs = 3000;

using readtool::err;
using readtool::fail;
using readtool::out;

struct ChipToolOptions {
    QString reader;
    QStringList zoneLines;
    QString csca;
    QString cardAccessNumber;
    QString imagePath;
    std::optional<double> resolution;
    bool json = false;
};

// "LINE1|LINE2[|LINE3]" as zone lines: spaces dropped, as the zone readers
// drop them.
QStringList zoneLinesOfText(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(u'|'))
        lines << RemoveSpaces(line.trimmed()).toUpper();
    return lines;
}

std::variant<ChipToolOptions, int> parseChipOptions()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Belgenin çipini kart okuyucudan okur: erişim anahtarı resimdeki ya da verilen makine "
        "okunur bölgeden gelir; çipin imzası CSCA sertifikalarıyla doğrulanır."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("IMAGE"),
        QStringLiteral("Bölgesi okunacak resim (verilmezse --zone-text gerekir)"));
    const QCommandLineOption chipOption(QStringLiteral("chip"), QStringLiteral("Çipi oku."));
    const QCommandLineOption readerOption(QStringLiteral("reader"),
                                          QStringLiteral("Kart okuyucunun adı (verilmezse belge "
                                                         "tutan ilk okuyucu)."),
                                          QStringLiteral("NAME"));
    const QCommandLineOption zoneOption(
        QStringLiteral("zone-text"),
        QStringLiteral("Makine okunur bölgenin satırları, \"|\" ile ayrılmış."),
        QStringLiteral("LINES"));
    const QCommandLineOption cscaOption(
        QStringLiteral("csca"),
        QStringLiteral("CSCA sertifikalarının dosyası ya da klasörü (verilmezse \"Cip\" / \"CSCA "
                       "Klasoru\" ayarı)."),
        QStringLiteral("FILE_OR_DIR"));
    const QCommandLineOption canOption(
        QStringLiteral("can"), QStringLiteral("Kartın üzerindeki kart erişim numarası (CAN)."),
        QStringLiteral("NUMBER"));
    const QCommandLineOption resolutionOption(QStringLiteral("resolution"),
                                              QStringLiteral("Resmin tarama çözünürlüğü (DPI)."),
                                              QStringLiteral("DPI"));
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("Sonucu tek bir JSON nesnesi olarak yaz."));
    parser.addOptions({chipOption, readerOption, zoneOption, cscaOption, canOption,
                       resolutionOption, jsonOption});
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(kReadUsage, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        out() << parser.helpText();
        out().flush();
        return kReadOk;
    }
    static const QString usage = QStringLiteral(
        "Kullanım: vesikon-read --chip [--reader AD] [--zone-text \"SATIR1|SATIR2[|SATIR3]\"] "
        "[--csca DOSYA_YA_DA_KLASÖR] [RESİM] --json");
    const QStringList positional = parser.positionalArguments();
    ChipToolOptions options;
    options.json = parser.isSet(jsonOption);
    options.reader = parser.value(readerOption);
    options.csca = parser.value(cscaOption);
    options.cardAccessNumber = parser.value(canOption).trimmed();
    if (positional.size() > 1 ||
        (positional.isEmpty() && !parser.isSet(zoneOption) && options.cardAccessNumber.isEmpty()))
        return fail(kReadUsage, usage);
    if (positional.size() == 1)
        options.imagePath = QFileInfo(positional.first()).absoluteFilePath();
    if (parser.isSet(zoneOption)) {
        options.zoneLines = zoneLinesOfText(parser.value(zoneOption));
        if (!accessKeyFromZone(options.zoneLines))
            return fail(kReadUsage,
                        QStringLiteral("--zone-text bir makine okunur bölge değil (2 x 44, 2 x 36 "
                                       "ya da 3 x 30 karakter, \"|\" ile ayrılmış): %1")
                            .arg(parser.value(zoneOption)));
    }
    if (parser.isSet(resolutionOption)) {
        bool ok = false;
        const double dpi = parser.value(resolutionOption).toDouble(&ok);
        if (!ok || dpi < 10 || dpi > 10000)
            return fail(
                kReadUsage,
                QStringLiteral("Geçersiz çözünürlük: %1").arg(parser.value(resolutionOption)));
        options.resolution = dpi;
    }
    return options;
}

// The zone's fields as the page gave them, for the comparison with the
// chip; and the page's whole reading where an image was read.
struct PageReading {
    QStringList zoneLines;
    std::vector<ChipField> fields;
};

// Reads the image as the program reads it; the exit code when it could not
// be read.
std::variant<PageReading, int> readPage(const ChipToolOptions& options)
{
    LoadedImage loaded;
    try {
        loaded = readImageFile(options.imagePath);
    } catch (const EException& e) {
        return fail(kReadBadImage, e.message());
    }
    DeskOptions deskOptions;
    deskOptions.read = readReadOptions();
    OcrEngineHost& engine = ocrEngineHost();
    engine.start();
    if (engine.engine() == nullptr)
        return fail(kReadFailed, ocrNotAvailableMessage());
    prepareReaders();

    // Nothing is kept of the page: no store, so no archive copy or entry.
    Reading reading;
    FieldChecks checks(reading);
    HeadlessReadViews views;
    Desk desk(reading, views, nullptr);
    desk.setOptions(deskOptions);
    DeskOutcome outcome =
        desk.read(sideImageOf(loaded.image, options.resolution, deskOptions.read));
    if (outcome.step == DeskStep::Asks)
        outcome = desk.answer(false);
    engine.release();
    if (outcome.step == DeskStep::NothingRead)
        return fail(kReadNothing, kNothingReadStatus.toString());
    if (outcome.step == DeskStep::Failed)
        return fail(kReadFailed, outcome.error);

    PageReading page;
    for (const Field f : {Field::EDIT_PASS_LINE1, Field::EDIT_PASS_LINE2, Field::EDIT_PASS_LINE3})
        if (const QString line = reading.text(f); !line.isEmpty())
            page.zoneLines << line;
    for (const FieldInfo& info : readingFields())
        if (const QString text = reading.text(info.field); !text.isEmpty())
            page.fields.push_back(ChipField{info.field, text});
    return page;
}

QString trustStorePath(const ChipToolOptions& options)
{
    if (!options.csca.isEmpty())
        return QFileInfo(options.csca).absoluteFilePath();
    // The setting, relative to the program folder unless it is a full path.
    return readChipDeskOptions().trustPath;
}

// Writes the face as the chip holds it (JPEG or JPEG 2000) where it stays
// after the command: the program folder's "temp" when one is named, else
// the system's temporary folder. Empty when it could not be written.
QString saveFace(const FaceImage& face, bool temporaryHome)
{
    const QString folder = temporaryHome ? QDir::tempPath() : programPath(QStringLiteral("temp"));
    makePrivatePath(folder);
    const QString suffix =
        face.format == FaceFormat::Jpeg ? QStringLiteral(".jpg") : QStringLiteral(".jp2");
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("cip-yuz-XXXXXX") + suffix));
    file.setAutoRemove(false);
    if (!file.open() || file.write(face.bytes) != face.bytes.size() || !file.flush()) {
        file.remove();
        return {};
    }
    return file.fileName();
}

QJsonObject toJson(const ChipReading& reading, const std::vector<ChipField>& pageFields,
                   const QString& photo)
{
    // The page's fields, each the chip has replaced by the chip's.
    QJsonObject fields;
    for (const ChipField& f : pageFields)
        if (!f.text.isEmpty())
            fields.insert(fieldInfo(f.field).name.toString(), f.text);
    for (const ChipField& f : reading.fields)
        if (!f.text.isEmpty())
            fields.insert(fieldInfo(f.field).name.toString(), f.text);
    QJsonArray mismatches;
    for (const Field f : reading.mismatches)
        mismatches.append(fieldInfo(f).name.toString());
    QJsonObject chipObject{
        {QStringLiteral("read"), reading.read},
        {QStringLiteral("passive_authentication"), verdictName(reading.authentication.verdict)},
        {QStringLiteral("zone_lines"), QJsonArray::fromStringList(reading.zoneLines)},
        {QStringLiteral("mismatches"), mismatches},
    };
    if (reading.read)
        chipObject.insert(QStringLiteral("access"), accessName(reading.access));
    if (!photo.isEmpty())
        chipObject.insert(QStringLiteral("photo"), photo);
    if (!reading.message.isEmpty())
        chipObject.insert(QStringLiteral("message"), reading.message);
    return QJsonObject{{QStringLiteral("fields"), fields}, {QStringLiteral("chip"), chipObject}};
}

void printReadable(const ChipReading& reading, const QString& photo)
{
    QTextStream& s = out();
    s << "Çip        : " << accessName(reading.access) << " ile okundu\n";
    s << "Doğrulama  : " << verdictText(reading.authentication.verdict);
    if (!reading.authentication.detail.isEmpty())
        s << " (" << reading.authentication.detail << ")";
    s << "\n";
    for (const ChipField& f : reading.fields) {
        s << fieldInfo(f.field).name.toString().leftJustified(22) << " " << f.text;
        if (std::find(reading.mismatches.begin(), reading.mismatches.end(), f.field) !=
            reading.mismatches.end())
            s << "   (basılı bölgeden farklı)";
        s << "\n";
    }
    if (reading.details) {
        if (!reading.details->fullName.isEmpty())
            s << "Tam adı    : " << reading.details->fullName << "\n";
        if (!reading.details->placeOfBirth.isEmpty())
            s << "Doğum yeri : " << reading.details->placeOfBirth << "\n";
        if (!reading.details->personalNumber.isEmpty())
            s << "Kişisel no : " << reading.details->personalNumber << "\n";
    }
    if (!photo.isEmpty())
        s << "Fotoğraf   : " << photo << "\n";
    s << "Süre       : " << QString::number(reading.seconds, 'f', 2) << " sn\n";
    s.flush();
}

int exitCodeOf(ChipFailure failure)
{
    switch (failure) {
    case ChipFailure::AccessRefused:
        return kChipAccessRefused;
    case ChipFailure::NoService:
    case ChipFailure::NoReader:
    case ChipFailure::NoCard:
    case ChipFailure::CardRemoved:
        return kChipNoCard;
    case ChipFailure::NoAccessKey:
        return kReadUsage;
    case ChipFailure::Timeout:
    case ChipFailure::NotADocument:
    case ChipFailure::Protocol:
        return kReadFailed;
    }
    return kReadFailed;
}

int readChipAndReport(const ChipToolOptions& options, bool temporaryHome)
{
    PageReading page;
    if (!options.imagePath.isEmpty()) {
        std::variant<PageReading, int> read = readPage(options);
        if (const int* code = std::get_if<int>(&read))
            return *code;
        page = std::get<PageReading>(std::move(read));
    }
    const QString separator = AyarOku(keys::TarihAyiraci);
    if (!options.zoneLines.isEmpty()) {
        page.zoneLines = options.zoneLines;
        page.fields = zoneFields(options.zoneLines, separator);
    }

    ChipReadOptions chipOptions;
    if (!options.cardAccessNumber.isEmpty()) {
        chipOptions.key.cardAccessNumber = options.cardAccessNumber;
    } else if (const std::optional<AccessKey> key = accessKeyFromZone(page.zoneLines)) {
        chipOptions.key = *key;
    } else {
        return fail(kReadFailed,
                    QStringLiteral("Resimde çipin anahtarını verecek makine okunur "
                                   "bölge okunamadı; --zone-text ile verebilirsiniz."));
    }
    const QString trustPath = trustStorePath(options);
    chipOptions.trust = TrustStore::load(trustPath);
    for (const QString& note : chipOptions.trust.notes())
        err() << "vesikon-read: CSCA: " << note << Qt::endl;

    PcscTerminal terminal;
    ChipReading reading = readChip(terminal, options.reader, kCardWaitMs, chipOptions);
    if (reading.read)
        completeChipReading(reading, separator, &page.fields);
    const QString photo = reading.face ? saveFace(*reading.face, temporaryHome) : QString();

    if (options.json) {
        out() << QJsonDocument(toJson(reading, page.fields, photo)).toJson(QJsonDocument::Compact)
              << "\n";
        out().flush();
    } else if (reading.read) {
        printReadable(reading, photo);
    }
    if (!reading.read)
        return fail(exitCodeOf(reading.failure.value_or(ChipFailure::Protocol)), reading.message);
    if (reading.authentication.verdict != ChipVerdict::Valid)
        err() << "vesikon-read: " << verdictText(reading.authentication.verdict) << " ("
              << reading.authentication.detail << ")" << Qt::endl;
    return kReadOk;
}

} // namespace

bool wantsChip(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--chip") == 0)
            return true;
    }
    return false;
}

int runChipTool(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vesikon-read"));

    const std::variant<ChipToolOptions, int> parsed = parseChipOptions();
    if (const int* exitCode = std::get_if<int>(&parsed))
        return *exitCode;
    const ChipToolOptions& options = std::get<ChipToolOptions>(parsed);
    if (!options.imagePath.isEmpty() && !QFileInfo(options.imagePath).isFile())
        return fail(kReadBadImage, QStringLiteral("Resim bulunamadı: %1").arg(options.imagePath));

    std::unique_ptr<QTemporaryDir> home;
    if (qEnvironmentVariableIsEmpty("VESIKON_HOME")) {
        home = std::make_unique<QTemporaryDir>();
        if (!home->isValid())
            return fail(kReadFailed, QStringLiteral("Geçici program klasörü oluşturulamadı."));
        setProgramFolderOverride(home->path());
    }
    try {
        return readChipAndReport(options, home != nullptr);
    } catch (const EException& e) {
        return fail(kReadFailed, e.message());
    } catch (const std::exception& e) {
        return fail(kReadFailed, QString::fromLocal8Bit(e.what()));
    }
}

} // namespace vesikon
