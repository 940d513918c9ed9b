// SPDX-License-Identifier: Apache-2.0
// vesikon-bench-zone: how well machine-readable zones are read over folders
// of sample images with a ground_truth.json each.
//
//   vesikon-bench-zone [--route glyph|tesseract|tesseract-alphabet|engine|engine+zone]
//                      [--upright] [--synthetic N [--skew DEG] [--photo]] [--dump DIR]
//                      [--verbose]
//                      FOLDER...
//
// With --upright each image is first turned upright by its ground truth and
// read with the engine's finding of no turn, as the OCR layer hands the
// processed page to the zone reader; without it the reader finds the turn.
//
// Route "glyph" is the zone reader of the program (OCR-B glyph matching with
// check digits). Route "tesseract" cuts the same located lines out of the
// image and gives each to the stock Tesseract command line (eng, one line
// per call); "tesseract-alphabet" the same, allowed only the 37 zone
// characters. Route "engine" reads the image through the program's OCR layer
// (OcrImageFile with its Tesseract engine, the way a read does) without the
// zone pass, and takes for each zone line the phrase closest to it: the
// reading the program had before the zone reader. Route "engine+zone" does
// the same with the zone pass installed.
//
// Printed per folder and in total: documents read with every zone field
// exact, zone lines exact, wrong field values that carry no mark (neither a
// failing check digit nor a cell in doubt), right values marked all the same,
// zones found where a document has none, and the median and slowest time per
// image (decoding excluded), and which characters were read as which others
// (a count of confusions, truth>read).
//
// --synthetic N adds N generated documents at each of 300, 200, 150, 120,
// 100, 85 and 72 dpi (random well-formed zones drawn in OCR-B, slanted by up
// to --skew degrees, 2.5 unless told, blurred, speckled and JPEG-compressed),
// read with the glyph route. With --photo they are photographs of the page
// lying on a table instead: seen at a slant, lit unevenly, out of focus
// (--skew 20 turns them as a document lies on a desk).
//
// With --format F[,F...] the generated documents are of the formats named
// (td1, td2, mrva, mrvb: cards and visas of other states; fr-td2: the French
// identity card of 1988-2021 with its own zone; tr-td1: the back of
// the Turkish identity card; tr-front: its front; tr-card: front and back
// read into one reading), N of each at each resolution of --dpi (300,150
// unless told). Besides the zone figures, each is read into a reading as the
// program reads it and its reading fields are compared with what the
// document carries: with the glyph route from the zone alone (kind
// detection and the zone readers on the zone's lines), with route
// engine+zone (and always for the Turkish front) through the whole read
// pipeline with the program's OCR engine.
//
// --lang L (tur+eng unless told) and --tess-var NAME=VALUE (repeatable) set
// the engine's languages and further Tesseract variables, and --working-dpi N
// the resolution pages scanned outside 200-400 dpi are resampled to (300
// unless told), to measure what they give.

#include "ToolCommandLine.h"
#include "Synthetic.h"
#include "app/Errors.h"
#include "app/ProgramFolder.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "app/Startup.h"
#include "ocr/EngineHost.h"
#include "ocr/Ocr.h"
#include "ocr/TesseractEngine.h"
#include "ocr/WordReading.h"
#include "ocr/zone/ZoneCheck.h"
#include "ocr/zone/ZonePhrases.h"
#include "ocr/zone/ZoneReader.h"
#include "recognize/FieldChecks.h"
#include "recognize/KindDetection.h"
#include "desk/Desk.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

double threadCpuSeconds();

struct Options {
    QString route = QStringLiteral("glyph");
    QString dump;
    bool verbose = false;
    bool upright = false;
    int synthetic = 0;
    double skew = 2.5;
    bool photo = false;
    QStringList folders;
    QStringList formats;
    QList<double> dpis = {300, 150};
};

struct Totals {
    int documents = 0; // with a readable zone
    int exact = 0;     // every zone field exact
    int lines = 0;
    int exactLines = 0;
    int wrongFields = 0;
    int unmarked = 0;    // wrong field values without a mark
    int rightMarked = 0; // right field values marked all the same
    int notFound = 0;
    int falseZones = 0; // zone reported on an image without one
    int images = 0;
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    // Characters read as others: "E>F" counts an E of the truth read as F.
    std::map<QString, int> confusions;

    void add(const Totals& o)
    {
        for (const auto& [pair, n] : o.confusions)
            confusions[pair] += n;
        documents += o.documents;
        exact += o.exact;
        lines += o.lines;
        exactLines += o.exactLines;
        wrongFields += o.wrongFields;
        unmarked += o.unmarked;
        rightMarked += o.rightMarked;
        notFound += o.notFound;
        falseZones += o.falseZones;
        images += o.images;
        seconds.insert(seconds.end(), o.seconds.begin(), o.seconds.end());
        cpuSeconds.insert(cpuSeconds.end(), o.cpuSeconds.begin(), o.cpuSeconds.end());
    }
};

void print(const char* title, Totals t);
double percent(int a, int b);

// A zone field: its name, its spans and the checked field that marks it
// when wrong (none for the fields without a check digit).
struct FieldDef {
    const char* name;
    std::vector<ZoneSpan> spans;
    std::optional<ZoneField> mark;
};

std::vector<FieldDef> fieldsOf(ZoneFormat f, bool visa)
{
    switch (f) {
    case ZoneFormat::TD3:
    case ZoneFormat::TD2: {
        const int n = zoneLineLength(f);
        std::vector<FieldDef> d = {
            {"code", {{0, 0, 2}}, {}},         {"state", {{0, 2, 3}}, {}},
            {"names", {{0, 5, n - 5}}, {}},    {"number", {{1, 0, 10}}, ZoneField::DocumentNumber},
            {"nationality", {{1, 10, 3}}, {}}, {"birth", {{1, 13, 7}}, ZoneField::BirthDate},
            {"sex", {{1, 20, 1}}, {}},         {"expiry", {{1, 21, 7}}, ZoneField::ExpiryDate},
        };
        if (visa)
            d.push_back({"optional", {{1, 28, n - 28}}, {}});
        else if (f == ZoneFormat::TD3) {
            d.push_back({"optional", {{1, 28, 15}}, ZoneField::OptionalData});
            d.push_back({"composite", {{1, 43, 1}}, ZoneField::Composite});
        } else {
            d.push_back({"optional", {{1, 28, 7}}, ZoneField::Composite});
            d.push_back({"composite", {{1, 35, 1}}, ZoneField::Composite});
        }
        return d;
    }
    case ZoneFormat::TD1:
        return {
            {"code", {{0, 0, 2}}, {}},
            {"state", {{0, 2, 3}}, {}},
            {"number", {{0, 5, 10}}, ZoneField::DocumentNumber},
            {"optional", {{0, 15, 15}}, ZoneField::Composite},
            {"birth", {{1, 0, 7}}, ZoneField::BirthDate},
            {"sex", {{1, 7, 1}}, {}},
            {"expiry", {{1, 8, 7}}, ZoneField::ExpiryDate},
            {"nationality", {{1, 15, 3}}, {}},
            {"optional2", {{1, 18, 11}}, ZoneField::Composite},
            {"composite", {{1, 29, 1}}, ZoneField::Composite},
            {"names", {{2, 0, 30}}, {}},
        };
    case ZoneFormat::Unknown:
        break;
    }
    return {};
}

QString cut(const QStringList& lines, const FieldDef& f)
{
    QString s;
    for (const ZoneSpan& sp : f.spans)
        s += lines.value(sp.line).mid(sp.start, sp.length);
    return s;
}

// The line as an upright grey image of its own, a little larger than its
// cells, at the resolution of the page or, for glyphs under 32 pixels high,
// enlarged to that (Tesseract reads small print badly).
QImage lineImage(const QImage& page, const ZoneLine& line)
{
    const QPointF tl = line.corners[0], tr = line.corners[1], bl = line.corners[3];
    const QPointF along = tr - tl, across = bl - tl;
    const double len = std::hypot(along.x(), along.y());
    const double hgt = std::hypot(across.x(), across.y());
    const QPointF u = along / len, v = across / hgt;
    const double scale = std::max(1.0, 32.0 / hgt);
    const int margin = int(hgt * 0.6 * scale);
    const int w = int(len * scale) + 2 * margin, h = int(hgt * scale) + 2 * margin;
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    auto at = [&](int x, int y) {
        return grey.constScanLine(
            std::clamp(y, 0, grey.height() - 1))[std::clamp(x, 0, grey.width() - 1)];
    };
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const QPointF p = tl + u * ((x - margin) / scale) + v * ((y - margin) / scale);
            const int x0 = int(std::floor(p.x())), y0 = int(std::floor(p.y()));
            const double fx = p.x() - x0, fy = p.y() - y0;
            const double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
            const double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
            row[x] = uchar(std::lround(top * (1 - fy) + bottom * fy));
        }
    }
    return out;
}

// The stock Tesseract reading of each located line.
// With `alphabetOnly`, Tesseract may answer only with the 37 zone characters.
QStringList tesseractLines(const QImage& page, const ZoneReading& zone, const QString& tmp,
                           bool alphabetOnly)
{
    QStringList out;
    for (size_t i = 0; i < zone.lines.size(); ++i) {
        const QString file = tmp + QStringLiteral("/line%1.png").arg(i);
        lineImage(page, zone.lines[i]).save(file);
        QStringList args = {file,
                            QStringLiteral("stdout"),
                            QStringLiteral("--psm"),
                            QStringLiteral("7"),
                            QStringLiteral("-l"),
                            QStringLiteral("eng")};
        if (alphabetOnly)
            args << QStringLiteral("-c")
                 << QStringLiteral("tessedit_char_whitelist=") + kZoneAlphabet.toString();
        QProcess p;
        p.start(QStringLiteral("tesseract"), args);
        QString text;
        if (p.waitForFinished(30000))
            text = QString::fromUtf8(p.readAllStandardOutput());
        else
            p.kill();
        text.remove(u' ');
        text.remove(u'\n');
        out << text.trimmed();
    }
    return out;
}

// Levenshtein distance, for finding the phrase that stands for a line.
int distance(const QString& a, const QString& b)
{
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int up = row[size_t(j)];
            row[size_t(j)] = std::min(
                {up + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row.back();
}

// The zone lines as the OCR layer hands them to the readers: for each line
// of the truth, the phrase (spaces taken out) nearest to it.
QStringList engineLines(const QString& path, double dpi, const QStringList& truth, bool withZone)
{
    if (withZone)
        setPhrasePostProcessor([](const OcrPageView& page, SWords& phrases) {
            if (!page.image.isNull())
                correctZonePhrases(page.image, 0, page.resolution, phrases);
        });
    else
        setPhrasePostProcessor({});
    programState().scanResolution = dpi;
    SWords phrases;
    QString listing;
    try {
        OcrImageFile(path, dpi, phrases, listing);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), e.what());
    }
    QStringList out;
    for (const QString& line : truth) {
        QString best;
        int bestDistance = 1 << 30;
        for (const SWord& p : phrases) {
            QString text = p.text;
            text.remove(u' ');
            const int d = distance(text, line);
            if (d < bestDistance) {
                bestDistance = d;
                best = text;
            }
        }
        out << best;
    }
    return out;
}

// Whether the glyph reader put a cell of `f` in doubt (only when `read` is
// its reading: the other routes have no cells).
bool inDoubt(const ZoneReading& zone, const QStringList& read, const FieldDef& f)
{
    if (read != zone.texts())
        return false;
    // A zone read in another format than the truth's has cells the field
    // does not reach: those count as not in doubt.
    for (const ZoneSpan& s : f.spans) {
        if (size_t(s.line) >= zone.lines.size())
            continue;
        const std::vector<bool>& doubtful = zone.lines[size_t(s.line)].doubtful;
        for (int p = s.start; p < s.start + s.length && size_t(p) < doubtful.size(); ++p)
            if (doubtful[size_t(p)])
                return true;
    }
    return false;
}

// Counts one read against its truth, and prints it when it is wrong (or
// always, when asked).
void scoreRead(Totals& t, const QString& name, const QStringList& truth, const QStringList& read,
               const ZoneReading& zone, const Options& opt)
{
    for (int i = 0; i < truth.size(); ++i) {
        const QString line = read.value(i);
        if (line == truth[i])
            ++t.exactLines;
        else if (line.size() == truth[i].size())
            for (qsizetype p = 0; p < line.size(); ++p)
                if (line[p] != truth[i][p])
                    ++t.confusions[QString(truth[i][p]) + u'>' + line[p]];
    }
    const ZoneFormat format = zoneFormatOf(truth);
    const std::vector<ZoneField> failing = doubtfulZoneFields(read);
    bool allExact = read.size() == truth.size();
    QStringList wrongNames;
    for (const FieldDef& d : fieldsOf(format, truth[0].startsWith(u'V'))) {
        const bool marked =
            (d.mark && std::find(failing.begin(), failing.end(), *d.mark) != failing.end()) ||
            inDoubt(zone, read, d);
        if (cut(read, d) == cut(truth, d)) {
            if (marked)
                ++t.rightMarked;
            continue;
        }
        allExact = false;
        ++t.wrongFields;
        if (!marked)
            ++t.unmarked;
        wrongNames << QString::fromLatin1(d.name) +
                          (marked ? QString() : QStringLiteral("(unmarked)"));
    }
    if (allExact)
        ++t.exact;
    if (!allExact || opt.verbose) {
        std::printf("  %-28s %s rot %d pitch %.1f score %.3f time %.3f s %s\n", qPrintable(name),
                    allExact ? "ok   " : "WRONG", zone.rotation, zone.pitch, zone.meanScore,
                    t.seconds.back(), qPrintable(wrongNames.join(u' ')));
        if (!allExact)
            for (int i = 0; i < truth.size(); ++i)
                if (read.value(i) != truth[i])
                    std::printf("      read  %s\n      truth %s\n", qPrintable(read.value(i)),
                                qPrintable(truth[i]));
    }
}

// Reads `image` and times it.
std::optional<ZoneReading> timedRead(Totals& t, const QImage& image, int hint)
{
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuSeconds();
    std::optional<ZoneReading> zone = readZone(image, hint);
    t.cpuSeconds.push_back(threadCpuSeconds() - cpuStart);
    t.seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    return zone;
}

// Synthetic documents at several resolutions: how far down the reader
// holds.
void runSynthetic(int count, const Options& opt)
{
    std::mt19937 rng(20240611);
    // The dumped documents with their zones, so that the folder can be read
    // again on its own (a miss looked at alone).
    QJsonObject dumped;
    for (double dpi : {300.0, 200.0, 150.0, 120.0, 100.0, 85.0, 72.0}) {
        Totals t;
        for (int i = 0; i < count; ++i) {
            const bench::SyntheticDocument doc = bench::makeSyntheticDocument(
                dpi, opt.skew, rng, bench::SyntheticFormat::Mixed, opt.photo);
            if (doc.image.isNull()) {
                std::fprintf(stderr, "OCR-B glyphs missing\n");
                return;
            }
            ++t.images;
            ++t.documents;
            t.lines += int(doc.lines.size());
            if (!opt.dump.isEmpty()) {
                QDir().mkpath(opt.dump);
                const QString file = QStringLiteral("synthetic_%1_%2.png").arg(dpi).arg(i);
                doc.image.save(opt.dump + u'/' + file);
                dumped[file] = QJsonObject{{u"mrz_lines"_s, QJsonArray::fromStringList(doc.lines)},
                                           {u"dpi"_s, dpi}};
            }
            const std::optional<ZoneReading> zone = timedRead(t, doc.image, 0);
            const QString name = QStringLiteral("synthetic %1 dpi #%2").arg(dpi).arg(i);
            if (!zone) {
                ++t.notFound;
                std::printf("  %-28s NOT FOUND\n", qPrintable(name));
                continue;
            }
            scoreRead(t, name, doc.lines, zone->texts(), *zone, opt);
        }
        print(qPrintable(QStringLiteral("synthetic %1 dpi").arg(dpi)), t);
    }
    if (!opt.dump.isEmpty()) {
        QFile truth(opt.dump + QStringLiteral("/ground_truth.json"));
        if (truth.open(QIODevice::WriteOnly))
            truth.write(QJsonDocument(QJsonObject{{u"images"_s, dumped}}).toJson());
    }
}

// Reading fields against what a document carries.
struct ReadingTally {
    int documents = 0;
    int exact = 0;    // every field as carried
    int wrong = 0;    // a value, but another one
    int unmarked = 0; // ... of them without a mark
    int missing = 0;  // a value carried, none read
    std::vector<double> seconds;
};

// Compares the reading with the fields; prints what differs.
void scoreReading(ReadingTally& t, const QString& name, const Reading& reading,
                  const bench::ExpectedFields& fields, const Options& opt)
{
    ++t.documents;
    QStringList misses;
    for (const auto& [key, value] : fields) {
        const std::optional<Field> field = fieldByName(key);
        if (!field)
            continue;
        const QString got = reading.text(*field);
        if (got == value)
            continue;
        (got.isEmpty() ? t.missing : t.wrong) += 1;
        const bool marked = reading.isMarked(*field);
        if (!got.isEmpty() && !marked)
            ++t.unmarked;
        misses << key + u": \""_s + value + u"\" -> \""_s + got + u'"' +
                      (marked || got.isEmpty() ? QString() : u" (unmarked)"_s);
    }
    if (misses.isEmpty())
        ++t.exact;
    if (!misses.isEmpty() || opt.verbose)
        std::printf("  %-28s reading %s %s (%s)\n", qPrintable(name),
                    misses.isEmpty() ? "ok   " : "WRONG", qPrintable(misses.join(u"; ")),
                    qPrintable(reading.text(Field::EDIT_BELGETIPI)));
    if (!misses.isEmpty())
        for (Field f : {Field::EDIT_PASS_LINE1, Field::EDIT_PASS_LINE2, Field::EDIT_PASS_LINE3})
            if (!reading.text(f).isEmpty())
                std::printf("      zone  %s\n", qPrintable(reading.text(f)));
}

void printReading(const QString& title, ReadingTally t)
{
    std::sort(t.seconds.begin(), t.seconds.end());
    const double median = t.seconds.empty() ? 0 : t.seconds[t.seconds.size() / 2];
    std::printf("%s: readings %d/%d exact (%.1f%%), wrong fields %d of which unmarked %d, "
                "missing %d; time median %.3f s\n",
                qPrintable(title), t.exact, t.documents, percent(t.exact, t.documents), t.wrong,
                t.unmarked, t.missing, median);
}

// The side as the program reads it from its zone alone: the zone's lines
// as the phrases, kind detection and the reader of the kind.
void readFromZone(const QImage& image, const std::optional<ZoneReading>& zone, Reading& reading)
{
    SWords phrases;
    if (zone)
        for (const ZoneLine& line : zone->lines)
            phrases.push_back(zoneLinePhrase(line, image.width(), image.height(), zone->rotation,
                                             zone->pitch * 10));
    const QString listing = phraseListing(phrases);
    const ZoneReading* found = zone ? &*zone : nullptr;
    const KindDecision d = DecideKind(phrases, listing, templates(), found);
    ReadByKind(d.kind, {phrases, QString(), reading, found, d.zoneLines}, true);
}

// The side through the whole read pipeline with the program's engine.
void readThroughPipeline(const QImage& image, double dpi, Reading& reading)
{
    HeadlessReadViews views;
    Desk desk(reading, views, nullptr);
    DeskOutcome outcome = desk.read({image, dpi, ResolutionSource::Scan});
    if (outcome.step == DeskStep::Asks)
        outcome = desk.answer(false);
    if (outcome.step == DeskStep::Failed)
        std::fprintf(stderr, "read failed: %s\n", qPrintable(outcome.error));
}

// The fields of one reading of both sides of a Turkish card: the front's,
// with the zone's optional data.
bench::ExpectedFields bothSides(const bench::ExpectedFields& front,
                                const bench::ExpectedFields& back)
{
    bench::ExpectedFields out = front;
    for (const auto& [key, value] : back)
        if (key == u"EDIT_PASS_IDNO")
            out.append({key, value});
    return out;
}

bool runFormats(const Options& opt)
{
    struct Named {
        const char* name;
        bench::SyntheticFormat format;
    };
    const Named zoneFormats[] = {
        {"td1", bench::SyntheticFormat::Td1},           {"td2", bench::SyntheticFormat::Td2},
        {"mrva", bench::SyntheticFormat::VisaA},        {"mrvb", bench::SyntheticFormat::VisaB},
        {"tr-td1", bench::SyntheticFormat::TurkishTd1}, {"fr-td2", bench::SyntheticFormat::FrenchTd2},
    };
    const bool throughEngine = opt.route == u"engine+zone";
    for (const QString& name : opt.formats) {
        const auto zoneFormat =
            std::find_if(std::begin(zoneFormats), std::end(zoneFormats),
                         [&](const Named& n) { return name == QLatin1String(n.name); });
        const bool front = name == u"tr-front", card = name == u"tr-card";
        if (zoneFormat == std::end(zoneFormats) && !front && !card) {
            std::fprintf(stderr, "unknown format %s\n", qPrintable(name));
            return false;
        }
        std::mt19937 rng(20240611);
        for (double dpi : opt.dpis) {
            Totals t;
            ReadingTally r;
            for (int i = 0; i < opt.synthetic; ++i) {
                const QString docName = QStringLiteral("%1 %2 dpi #%3").arg(name).arg(dpi).arg(i);
                Reading reading;
                FieldChecks checks(reading);
                QElapsedTimer timer;
                timer.start();
                if (front || card) {
                    const auto [f, b] = bench::makeTurkishIdCard(dpi, opt.skew, rng);
                    if (f.image.isNull() || b.image.isNull()) {
                        std::fprintf(stderr, "fonts missing\n");
                        return false;
                    }
                    if (!opt.dump.isEmpty()) {
                        QDir().mkpath(opt.dump);
                        f.image.save(
                            opt.dump +
                            QStringLiteral("/%1_%2_%3_front.png").arg(name).arg(dpi).arg(i));
                        b.image.save(
                            opt.dump +
                            QStringLiteral("/%1_%2_%3_back.png").arg(name).arg(dpi).arg(i));
                    }
                    readThroughPipeline(f.image, dpi, reading);
                    if (card)
                        readThroughPipeline(b.image, dpi, reading);
                    r.seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
                    scoreReading(r, docName, reading,
                                 card ? bothSides(f.fields, b.fields) : f.fields, opt);
                    continue;
                }
                const bench::SyntheticDocument doc =
                    bench::makeSyntheticDocument(dpi, opt.skew, rng, zoneFormat->format);
                if (doc.image.isNull()) {
                    std::fprintf(stderr, "OCR-B glyphs or fonts missing\n");
                    return false;
                }
                if (!opt.dump.isEmpty()) {
                    QDir().mkpath(opt.dump);
                    doc.image.save(opt.dump +
                                   QStringLiteral("/%1_%2_%3.png").arg(name).arg(dpi).arg(i));
                }
                ++t.images;
                ++t.documents;
                t.lines += int(doc.lines.size());
                const std::optional<ZoneReading> zone = timedRead(t, doc.image, 0);
                if (!zone) {
                    ++t.notFound;
                    std::printf("  %-28s NOT FOUND\n", qPrintable(docName));
                } else {
                    scoreRead(t, docName, doc.lines, zone->texts(), *zone, opt);
                }
                timer.restart();
                if (throughEngine)
                    readThroughPipeline(doc.image, dpi, reading);
                else
                    readFromZone(doc.image, zone, reading);
                r.seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
                scoreReading(r, docName, reading, doc.fields, opt);
            }
            const QString title = QStringLiteral("%1 %2 dpi").arg(name).arg(dpi);
            if (t.documents)
                print(qPrintable(title), t);
            printReading(title, r);
        }
    }
    return true;
}

Totals runFolder(const QString& folder, const Options& opt)
{
    Totals t;
    QFile f(folder + QStringLiteral("/ground_truth.json"));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: no ground_truth.json\n", qPrintable(folder));
        return t;
    }
    const QJsonObject images = QJsonDocument::fromJson(f.readAll()).object()[u"images"].toObject();
    QTemporaryDir tmp;
    QStringList names = images.keys();
    names.sort();
    for (const QString& name : names) {
        const QJsonObject e = images[name].toObject();
        QStringList truth;
        for (const QJsonValue& v : e[u"mrz_lines"].toArray())
            truth << v.toString();
        const bool hasZone = !truth.isEmpty();
        if (hasZone && e[u"unreadable"].toBool())
            continue;
        QImage image(folder + u'/' + name);
        if (image.isNull()) {
            std::fprintf(stderr, "%s: cannot read\n", qPrintable(name));
            continue;
        }
        ++t.images;
        int hint = -1;
        if (opt.upright) {
            image = image.transformed(QTransform().rotate(e[u"rotation_cw"].toInt()));
            hint = 0;
        }
        std::optional<ZoneReading> zone = timedRead(t, image, hint);
        if (!hasZone) {
            if (zone) {
                ++t.falseZones;
                std::printf("  %-28s FALSE ZONE %s\n", qPrintable(name),
                            qPrintable(zone->texts().join(u'|')));
            }
            continue;
        }
        ++t.documents;
        t.lines += int(truth.size());
        if (!zone) {
            ++t.notFound;
            std::printf("  %-28s NOT FOUND\n", qPrintable(name));
            continue;
        }
        QStringList read = zone->texts();
        if (opt.route.startsWith(u"tesseract"))
            read = tesseractLines(image, *zone, tmp.path(), opt.route == u"tesseract-alphabet");
        else if (opt.route.startsWith(u"engine"))
            read = engineLines(folder + u'/' + name, e[u"dpi"].toDouble(300), truth,
                               opt.route == u"engine+zone");
        scoreRead(t, name, truth, read, *zone, opt);
        if (!opt.dump.isEmpty()) {
            QDir().mkpath(opt.dump);
            for (size_t i = 0; i < zone->lines.size(); ++i)
                lineImage(image, zone->lines[i])
                    .save(opt.dump + u'/' + QFileInfo(name).completeBaseName() +
                          QStringLiteral("_line%1.png").arg(i));
        }
    }
    return t;
}

// Processor time of this thread: on a machine shared with other work it
// tells the cost of a read better than the clock on the wall.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double percent(int a, int b)
{
    return b ? 100.0 * a / b : 0.0;
}

void print(const char* title, Totals t)
{
    std::sort(t.seconds.begin(), t.seconds.end());
    std::sort(t.cpuSeconds.begin(), t.cpuSeconds.end());
    const double median = t.seconds.empty() ? 0 : t.seconds[t.seconds.size() / 2];
    const double slowest = t.seconds.empty() ? 0 : t.seconds.back();
    const double cpuMedian = t.cpuSeconds.empty() ? 0 : t.cpuSeconds[t.cpuSeconds.size() / 2];
    std::printf("%s: documents %d/%d all zone fields exact (%.1f%%), lines %d/%d exact "
                "(%.1f%%), wrong fields %d of which unmarked %d, right fields marked %d, not found "
                "%d, false zones %d "
                "of %d images; time median %.3f s, slowest %.3f s (processor time median %.3f s)\n",
                title, t.exact, t.documents, percent(t.exact, t.documents), t.exactLines, t.lines,
                percent(t.exactLines, t.lines), t.wrongFields, t.unmarked, t.rightMarked,
                t.notFound, t.falseZones, t.images, median, slowest, cpuMedian);
    if (t.confusions.empty())
        return;
    // The confusions, most frequent first.
    std::vector<std::pair<int, QString>> byCount;
    for (const auto& [pair, n] : t.confusions)
        byCount.push_back({n, pair});
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList listed;
    for (const auto& [n, pair] : byCount)
        listed << pair + u' ' + QString::number(n);
    std::printf("  confusions (truth>read): %s\n", qPrintable(listed.join(u", ")));
}

constexpr const char* kUsage =
    "usage: vesikon-bench-zone [--route glyph|tesseract|tesseract-alphabet|engine|engine+zone]\n"
    "         [--upright] [--synthetic N [--skew DEG] [--photo] [--format F,... [--dpi D,...]]]\n"
    "         [--lang L] [--working-dpi N] [--tess-var NAME=VALUE] [--dump DIR] [--verbose]\n"
    "         FOLDER...\n";

} // namespace

int main(int argc, char** argv)
{
    if (const auto done = vesikon::tools::answerToolCommandLine(
            argc, argv, {"vesikon-bench-zone", kUsage, {"--route", "--dump", "--synthetic", "--skew", "--format", "--dpi", "--lang", "--working-dpi", "--tess-var"}, {"--verbose", "--upright", "--photo"}}))
        return *done;
    // One engine thread, as the program reads: benchmarks run side by side
    // would otherwise crowd the machine with spinning OpenMP threads.
    ensureOmpThreadLimit(argv);
    QCoreApplication app(argc, argv);
    Options opt;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--route" && i + 1 < args.size())
            opt.route = args[++i];
        else if (args[i] == u"--dump" && i + 1 < args.size())
            opt.dump = args[++i];
        else if (args[i] == u"--verbose")
            opt.verbose = true;
        else if (args[i] == u"--upright")
            opt.upright = true;
        else if (args[i] == u"--synthetic" && i + 1 < args.size())
            opt.synthetic = args[++i].toInt();
        else if (args[i] == u"--skew" && i + 1 < args.size())
            opt.skew = args[++i].toDouble();
        else if (args[i] == u"--photo")
            opt.photo = true;
        else if (args[i] == u"--format" && i + 1 < args.size())
            opt.formats = args[++i].split(u',', Qt::SkipEmptyParts);
        else if (args[i] == u"--dpi" && i + 1 < args.size()) {
            opt.dpis.clear();
            for (const QString& d : args[++i].split(u',', Qt::SkipEmptyParts))
                opt.dpis << d.toDouble();
        } else if (args[i] == u"--lang" && i + 1 < args.size()) {
            TesseractTuning tuning = tesseractTuning();
            tuning.languages = args[++i].toLatin1();
            setTesseractTuning(tuning);
        } else if (args[i] == u"--working-dpi" && i + 1 < args.size()) {
            TesseractTuning tuning = tesseractTuning();
            tuning.workingDpi = args[++i].toInt();
            setTesseractTuning(tuning);
        } else if (args[i] == u"--tess-var" && i + 1 < args.size()) {
            const QString nameValue = args[++i];
            const qsizetype eq = nameValue.indexOf(u'=');
            TesseractTuning tuning = tesseractTuning();
            tuning.variables.emplace_back(nameValue.left(eq).toUtf8(),
                                          nameValue.mid(eq + 1).toUtf8());
            setTesseractTuning(tuning);
        } else if (args[i].startsWith(u"--")) {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(args[i]));
            return 2;
        } else
            opt.folders << args[i];
    }
    const QStringList routes = {u"glyph"_s, u"tesseract"_s, u"tesseract-alphabet"_s, u"engine"_s,
                                u"engine+zone"_s};
    if ((opt.folders.isEmpty() && opt.synthetic <= 0) || !routes.contains(opt.route)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The readers and the engine routes work in a program folder of their
    // own.
    QTemporaryDir home;
    setProgramFolderOverride(home.path());
    programState().dateSeparator = u"."_s;
    programState().nationalityIntoBirthplace = false;
    programState().archiveFolder = home.path() + u"/Archive/"_s;
    QDir().mkpath(programState().archiveFolder);
    const bool needsEngine = opt.route.startsWith(u"engine") ||
                             opt.formats.contains(u"tr-front"_s) ||
                             opt.formats.contains(u"tr-card"_s);
    if (needsEngine) {
        ocrEngineHost().start();
        if (!ocrEngineHost().engine()) {
            std::fprintf(stderr, "%s\n", qPrintable(ocrNotAvailableMessage()));
            return 1;
        }
    }
    Totals all;
    for (const QString& folder : opt.folders) {
        std::printf("%s (route %s)\n", qPrintable(folder), qPrintable(opt.route));
        const Totals t = runFolder(folder, opt);
        print(qPrintable(QDir(folder).dirName()), t);
        all.add(t);
    }
    if (opt.folders.size() > 1)
        print("total", all);
    bool ok = true;
    if (opt.synthetic > 0 && opt.formats.isEmpty())
        runSynthetic(opt.synthetic, opt);
    else if (opt.synthetic > 0)
        ok = runFormats(opt);
    if (needsEngine)
        ocrEngineHost().release();
    return ok ? 0 : 2;
}
