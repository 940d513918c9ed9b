// SPDX-License-Identifier: Apache-2.0
// vesikon-bench-ocr: how long the OCR step takes and whether the rotation
// code is right.
//
//   vesikon-bench-ocr [--turns] [--repeat N] [--dpi N] PATH...
//       Reads every image (PATH: files or folders) with the engine loaded
//       once and prints the time of each read, the median and the slowest.
//       With --turns each image is also read turned by 90, 180 and 270
//       degrees (written as a grey TIFF, as the working file is) and the
//       rotation code is checked against ground_truth.json beside it.
//   vesikon-bench-ocr --process N IMAGE
//       Starts this program N times to read IMAGE and prints the median time
//       from process start to words.
//   vesikon-bench-ocr --survey PATH...
//       For the orientation study: the words and scores of a recognition at
//       each quarter turn of the upright page, one JSON line per image.
//
// Recognition knobs (defaults as the program runs): --lang tur+eng, --psm 3,
// --working-dpi 300, --resample-outside 200 400 (pages scanned outside this
// range are resampled to the working resolution), --set NAME=VALUE (any
// further Tesseract variable).
//
// The resolution of an image is the "dpi" of its ground_truth.json entry,
// else --dpi (default 300).
#include "ToolCommandLine.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "app/ProgramState.h"
#include "app/Startup.h"
#include "ocr/EngineHost.h"
#include "ocr/ImageFile.h"
#include "ocr/Ocr.h"
#include "ocr/TesseractEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <tiffio.h>

using namespace vesikon;

namespace {

// One image to read, with what its ground truth says of it. samples() builds these, and
// benchFolder() and survey() only read them.
struct Sample {
    QString path;
    // samples() replaces this with the resolution from the command line and then, where there is
    // one, with that of the ground truth entry.
    double dpi = 300;
    // The clockwise turn in degrees that brings the stored image upright, as survey() applies it.
    // Empty is not the same as 0: 0 states an upright page and is checked, while empty leaves the
    // image out of the rotation count.
    std::optional<int> rotationCw; // from the ground truth
    QStringList fieldWords;        // words of the expected reading fields, as printed
};

// Writes one line as UTF-8 to stdout and flushes it, so progress shows while a long run goes on.
// processStarts() reads the lines of its children from this same stream.
void print(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QStringList imageFiles(const QStringList& paths)
{
    QStringList files;
    for (const QString& p : paths) {
        if (QFileInfo(p).isDir()) {
            // No subdirectory flag is given, so only the files directly in the folder are found.
            QDirIterator it(p,
                            {QStringLiteral("*.png"), QStringLiteral("*.jpg"),
                             QStringLiteral("*.jpeg"), QStringLiteral("*.tif"),
                             QStringLiteral("*.tiff")},
                            QDir::Files);
            QStringList here;
            while (it.hasNext())
                here << it.next();
            // The iterator promises no order. Sorting within each folder keeps the rows of two
            // runs comparable, while the order of the arguments themselves is kept.
            here.sort();
            files << here;
        } else {
            // Anything that is not a folder is passed on as it stands, without a check of its
            // suffix or that it exists.
            files << p;
        }
    }
    return files;
}

// Joins each image with its entry in the ground_truth.json of its own folder. The entry is looked
// up under "images" by the bare file name. Where the file or the entry is missing or cannot be
// parsed, the lookups yield empty objects, and the sample keeps the default resolution, no
// rotation and no field words.
std::vector<Sample> samples(const QStringList& paths, double defaultDpi)
{
    QHash<QString, QJsonObject> truths;
    std::vector<Sample> list;
    for (const QString& file : imageFiles(paths)) {
        const QFileInfo info(file);
        const QString folder = info.absolutePath();
        // Each folder's truth is parsed once and kept by absolute path. A folder without the file
        // is stored as an empty object, so it is not tried again for its other images.
        if (!truths.contains(folder)) {
            QFile f(folder + QStringLiteral("/ground_truth.json"));
            QJsonObject images;
            if (f.open(QIODevice::ReadOnly))
                images = QJsonDocument::fromJson(f.readAll())
                             .object()[QStringLiteral("images")]
                             .toObject();
            truths.insert(folder, images);
        }
        const QJsonObject truth = truths[folder][info.fileName()].toObject();
        Sample s{info.absoluteFilePath(), defaultDpi, std::nullopt, {}};
        if (truth.contains(QStringLiteral("dpi")))
            s.dpi = truth[QStringLiteral("dpi")].toDouble();
        if (truth.contains(QStringLiteral("rotation_cw")))
            s.rotationCw = truth[QStringLiteral("rotation_cw")].toInt();
        const QJsonObject fields = truth[QStringLiteral("fields")].toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            if (it.key() == QStringLiteral("EDIT_BELGETIPI"))
                continue; // the program's own text, not printed on the document
            // Values are cut at spaces and single characters dropped, since one letter would be
            // found in nearly any listing. "ANKARA 12 A" gives ANKARA and 12.
            for (const QString& w : it.value().toString().split(u' ', Qt::SkipEmptyParts))
                if (w.size() >= 2)
                    s.fieldWords << w;
        }
        list.push_back(s);
    }
    return list;
}

// Writes an image as a TIFF with one 8-bit sample per pixel. The image must already be 8-bit grey,
// because its rows are handed over as they lie in memory. Returns false if the file cannot be
// opened or a row cannot be written.
bool writeGreyTiff(const QImage& grey, const QString& path)
{
    // The deleter closes the file on every way out, including the early return from the row loop.
    // A null handle is never passed to it.
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(QFile::encodeName(path).constData(), "w"),
                                               [](TIFF* t) { TIFFClose(t); });
    if (!tif)
        return false;
    // TIFFSetField takes variable arguments, so nothing converts them to the type a tag expects.
    // The casts give the width libtiff reads for each tag and must stay.
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, uint32_t(grey.width()));
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, uint32_t(grey.height()));
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, uint32_t(64));
    // Rows are fetched one by one because QImage pads each to a multiple of four bytes: a grey
    // image 10 pixels wide has rows of 12 bytes. The const_cast is there because libtiff takes a
    // non-const buffer.
    for (int y = 0; y < grey.height(); ++y)
        if (TIFFWriteScanline(tif.get(), const_cast<uchar*>(grey.constScanLine(y)), uint32_t(y),
                              0) != 1)
            return false;
    return true;
}

// CPU time of the whole process: the figure that holds on a busy machine
// (OMP_THREAD_LIMIT=1 keeps Tesseract on one thread, so it is also the
// wall time of an idle one).
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // A single value means little by itself; benchFolder() takes the difference of two. 1 s and
    // 250,000,000 ns give 1.25.
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Takes a copy, so the caller's order of times survives the sort. An odd count gives the middle
// value, an even one the mean of the two middle ones: {1, 2, 4, 9} gives 3. Nothing measured gives
// 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Starts the shared engine and prints how long that took, apart from the reads. Success is judged
// by whether the host has an engine afterwards; on false the callers stop with exit code 1.
bool startEngine()
{
    QElapsedTimer t;
    t.start();
    ocrEngineHost().start();
    if (!ocrEngineHost().engine()) {
        print(QStringLiteral("engine not available"));
        return false;
    }
    print(QStringLiteral("engine start: %1 s").arg(double(t.nsecsElapsed()) / 1e9, 0, 'f', 3));
    return true;
}

// One read of an image file as the program's OCR step does it, timed.
struct TimedRead {
    int code = -1;
    SWords phrases;
    QString listing;
    QString error;
    double seconds = 0;
    double cpuSeconds = 0;
};

TimedRead readTimed(const QString& path)
{
    TimedRead read;
    QElapsedTimer t;
    t.start();
    const double cpuStart = processCpuSeconds();
    try {
        read.code = OcrImageFile(path, programState().scanResolution, read.phrases, read.listing);
    } catch (const std::exception& e) {
        read.error = QString::fromUtf8(e.what());
    }
    read.seconds = double(t.nsecsElapsed()) / 1e9;
    read.cpuSeconds = processCpuSeconds() - cpuStart;
    return read;
}

// The figures of a folder's reads: times, the words of the expected fields
// found (a rough measure of reading quality: how many stand in the listing
// as they are printed) and the rotation codes found right.
struct FolderTally {
    std::vector<double> times;
    std::vector<double> cpuTimes;
    QString slowestName;
    double slowest = 0;
    int fieldWords = 0;
    int fieldWordsFound = 0;
    int orientationChecked = 0;
    int orientationRight = 0;

    // Adds a read of `sample` turned by `turn`; `first` for the first of
    // its repeats, which alone counts for the reading quality. Returns the
    // read's line.
    QString add(const Sample& sample, int turn, bool first, const TimedRead& read)
    {
        times.push_back(read.seconds);
        cpuTimes.push_back(read.cpuSeconds);
        const QString name = QFileInfo(sample.path).fileName() +
                             (turn ? QStringLiteral("@%1").arg(turn) : QString());
        if (read.seconds > slowest) {
            slowest = read.seconds;
            slowestName = name;
        }
        int found = 0;
        for (const QString& w : sample.fieldWords)
            found += read.listing.contains(w) ? 1 : 0;
        if (first) {
            fieldWords += int(sample.fieldWords.size());
            fieldWordsFound += found;
        }
        QString verdict;
        if (sample.rotationCw && first) {
            const int expected = rotationCodeForClockwiseTurn(*sample.rotationCw - turn);
            ++orientationChecked;
            if (read.code == expected)
                ++orientationRight;
            verdict = read.code == expected ? QStringLiteral("ok")
                                            : QStringLiteral("WRONG (want %1)").arg(expected);
        }
        return QStringLiteral("%1  %2 s  cpu %3 s  rotation %4  phrases %5  fields %6/%7  %8%9")
            .arg(name, -28)
            .arg(read.seconds, 0, 'f', 3)
            .arg(read.cpuSeconds, 0, 'f', 3)
            .arg(read.code)
            .arg(read.phrases.size())
            .arg(found)
            .arg(sample.fieldWords.size())
            .arg(verdict, read.error);
    }

    void printTotals() const
    {
        print(QStringLiteral(
                  "reads %1  median %2 s  slowest %3 s (%4)  cpu median %5 s  slowest %6 s")
                  .arg(times.size())
                  .arg(median(times), 0, 'f', 3)
                  .arg(slowest, 0, 'f', 3)
                  .arg(slowestName)
                  .arg(median(cpuTimes), 0, 'f', 3)
                  .arg(*std::max_element(cpuTimes.begin(), cpuTimes.end()), 0, 'f', 3));
        if (fieldWords)
            print(QStringLiteral("field words read as printed: %1 of %2")
                      .arg(fieldWordsFound)
                      .arg(fieldWords));
        if (orientationChecked)
            print(QStringLiteral("rotation code right: %1 of %2")
                      .arg(orientationRight)
                      .arg(orientationChecked));
    }
};

int benchFolder(const std::vector<Sample>& list, bool turns, int repeat)
{
    if (list.empty()) {
        print(QStringLiteral("no images"));
        return 1;
    }
    if (!startEngine())
        return 1;
    QTemporaryDir work;
    FolderTally tally;
    for (const Sample& s : list) {
        programState().scanResolution = s.dpi;
        const QImage grey = turns ? readGreyImageFile(s.path) : QImage();
        for (int turn : turns ? std::vector<int>{0, 90, 180, 270} : std::vector<int>{0}) {
            QString path = s.path;
            if (turn != 0) {
                path = work.filePath(QStringLiteral("lastimage"));
                writeGreyTiff(turnedClockwise(grey, turn), path);
            }
            for (int r = 0; r < repeat; ++r)
                print(tally.add(s, turn, r == 0, readTimed(path)));
        }
    }
    tally.printTotals();
    return 0;
}

// Calls recognize() directly on images in memory, so neither OcrImageFile() nor the resolution in
// the program state takes part. It ends with 1 when the host's engine is not a TesseractEngine.
int survey(const std::vector<Sample>& list)
{
    if (!startEngine())
        return 1;
    auto* engine = dynamic_cast<TesseractEngine*>(ocrEngineHost().engine());
    if (!engine)
        return 1;
    for (const Sample& s : list) {
        // Fractions are cut off: 299.9 becomes 299.
        const int dpi = int(s.dpi);
        // The upright page first; every turn below is relative to it.
        const QImage upright = turnedClockwise(readGreyImageFile(s.path), s.rotationCw.value_or(0));
        QJsonObject line;
        line[QStringLiteral("file")] = QFileInfo(s.path).fileName();
        QJsonArray turns;
        for (int turn : {0, 90, 180, 270}) {
            const QImage image = turnedClockwise(upright, turn);
            const TesseractPass pass = engine->recognize(image, dpi);
            QJsonArray words;
            // Each word is an array of text, confidence, box width and box height, in that order.
            // The box is measured in the turned image, not in the upright one.
            for (const ScoredWord& w : pass.words)
                words.append(
                    QJsonArray{w.text, double(w.confidence), w.box.width(), w.box.height()});
            turns.append(QJsonObject{
                {QStringLiteral("turn"), turn},
                {QStringLiteral("horizontal"), axisScores(pass.words).horizontal},
                {QStringLiteral("vertical"), axisScores(pass.words).vertical},
                {QStringLiteral("sure"), axisScores(pass.words).horizontalSure},
                {QStringLiteral("ocr_s"), pass.seconds},
                {QStringLiteral("ocr_cpu"), pass.cpuSeconds},
                {QStringLiteral("words"), words},
            });
        }
        line[QStringLiteral("turns")] = turns;
        print(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
    }
    return 0;
}

int once(const QString& image, double dpi)
{
    programState().scanResolution = dpi;
    ocrEngineHost().start();
    SWords phrases;
    QString listing;
    try {
        OcrImageFile(image, dpi, phrases, listing);
    } catch (const std::exception& e) {
        print(QString::fromUtf8(e.what()));
        return 1;
    }
    print(QStringLiteral("phrases %1").arg(phrases.size()));
    return 0;
}

// Times whole child processes, so engine start and program exit are part of each figure. The first
// failed run ends the series without a median.
int processStarts(int count, const QString& image, double dpi)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        QProcess child;
        QElapsedTimer t;
        // Started before the child is, so that creating the process is counted too.
        t.start();
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--once"), image, QStringLiteral("--dpi"), QString::number(dpi)});
        // Waits up to 120 seconds for each child. A timeout and a non-zero exit code are treated
        // alike.
        if (!child.waitForFinished(120'000) || child.exitCode() != 0) {
            print(
                QStringLiteral("run %1 failed: %2").arg(i).arg(QString::fromUtf8(child.readAll())));
            return 1;
        }
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        times.push_back(seconds);
        print(QStringLiteral("run %1  %2 s  %3")
                  .arg(i)
                  .arg(seconds, 0, 'f', 3)
                  .arg(QString::fromUtf8(child.readAll()).trimmed()));
    }
    print(QStringLiteral("process start to words: median %1 s  slowest %2 s")
              .arg(median(times), 0, 'f', 3)
              .arg(*std::max_element(times.begin(), times.end()), 0, 'f', 3));
    return 0;
}

constexpr const char* kUsage =
    "usage: vesikon-bench-ocr [--turns] [--repeat N] [--dpi N] PATH...\n"
    "       vesikon-bench-ocr --process N [--dpi N] IMAGE\n"
    "       vesikon-bench-ocr --survey PATH...\n";

} // namespace

int main(int argc, char** argv)
{
    if (const auto done = vesikon::tools::answerToolCommandLine(
            argc, argv, {"vesikon-bench-ocr", kUsage, {"--dpi", "--repeat", "--lang", "--set", "--psm", "--working-dpi", "--process"}, {"--turns", "--survey", "--once", "--resample-outside"}}))
        return *done;
    ensureOmpThreadLimit(argv);
    QCoreApplication app(argc, argv);
    // Settings in a folder of our own unless the caller names one.
    std::unique_ptr<QTemporaryDir> home;
    if (qEnvironmentVariableIsEmpty("VESIKON_HOME")) {
        home = std::make_unique<QTemporaryDir>();
        setProgramFolderOverride(home->path());
    }

    QStringList args = app.arguments().mid(1);
    double dpi = 300;
    int repeat = 1;
    bool turns = false;
    TesseractTuning tuning;
    QString mode;
    int processCount = 0;
    QStringList paths;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--dpi") && i + 1 < args.size())
            dpi = args[++i].toDouble();
        else if (a == QStringLiteral("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (a == QStringLiteral("--turns"))
            turns = true;
        else if (a == QStringLiteral("--lang") && i + 1 < args.size())
            tuning.languages = args[++i].toLatin1();
        else if (a == QStringLiteral("--set") && i + 1 < args.size()) {
            const QString v = args[++i];
            tuning.variables.emplace_back(v.section(u'=', 0, 0).toLatin1(),
                                          v.section(u'=', 1).toLatin1());
        } else if (a == QStringLiteral("--psm") && i + 1 < args.size())
            tuning.pageSegMode = args[++i].toInt();
        else if (a == QStringLiteral("--working-dpi") && i + 1 < args.size())
            tuning.workingDpi = args[++i].toInt();
        else if (a == QStringLiteral("--resample-outside") && i + 2 < args.size()) {
            tuning.minDpi = args[++i].toInt();
            tuning.maxDpi = args[++i].toInt();
        } else if (a == QStringLiteral("--survey") || a == QStringLiteral("--once"))
            mode = a;
        else if (a == QStringLiteral("--process") && i + 1 < args.size()) {
            mode = a;
            processCount = std::max(1, args[++i].toInt());
        } else
            paths << a;
    }
    if (paths.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    setTesseractTuning(tuning);
    int result = 0;
    if (mode == QStringLiteral("--once"))
        result = once(paths.first(), dpi);
    else if (mode == QStringLiteral("--process"))
        result =
            processStarts(processCount, paths.first(), samples({paths.first()}, dpi).front().dpi);
    else if (mode == QStringLiteral("--survey"))
        result = survey(samples(paths, dpi));
    else
        result = benchFolder(samples(paths, dpi), turns, repeat);
    ocrEngineHost().release();
    return result;
}
