// SPDX-License-Identifier: Apache-2.0
// vesikon-bench-acquire: how long the image steps of one read take.
//
//   vesikon-bench-acquire [--repeat N] PATH...
//
// For every image (PATH: files or folders of .jpg, .png, .tif) it times,
// each N times (default 10), and prints the median in milliseconds:
//   load     loadImageFile (our libjpeg/libpng/libtiff readers, else Qt's)
//   qtload   QImage's own reader, for comparison
//   grey     the grey working copy
//   tiff     the working file written as TIFF (temp + rename, synced)
//   jpeg     the archive copy written as JPEG, quality 75 (claimed name)
//   border   cutting a pure white border
//   turn     a quarter turn
// and the sizes of the TIFF and JPEG written. A file that cannot be loaded
// prints its message and how long refusing it took. The process's peak
// memory comes last.
//
//   vesikon-bench-acquire --window PATH...
//
// Hands every file to the main window as a second start does (a fresh
// program folder each, an OCR engine that finds no words, so that the
// image steps and the window are what is measured) and prints how long the
// read command took and the longest stretch in which the GUI thread did not
// get to its events (a 5 ms timer): how long the window stood frozen.
// Needs a display, or QT_QPA_PLATFORM=offscreen.
#include "ToolCommandLine.h"
#include "acquire/Archive.h"
#include "acquire/ImageFiles.h"
#include "acquire/ImageOps.h"
#include "app/Errors.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "ocr/EngineHost.h"
#include "support/FakeOcrEngine.h"
#include "windows/MainWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vesikon;

namespace {

double medianMs(int repeat, const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QStringList collect(const QStringList& paths)
{
    QStringList files;
    for (const QString& p : paths) {
        if (QFileInfo(p).isDir()) {
            QDirIterator it(
                p, {QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.tif")},
                QDir::Files);
            while (it.hasNext())
                files << it.next();
        } else {
            files << p;
        }
    }
    files.sort();
    return files;
}

// The peak resident memory of the process so far, in MB.
long peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

int measureWindow(const QStringList& files)
{
    FakeOcrEngine blank;
    std::printf("%-28s %10s %14s  %s\n", "image", "read ms", "frozen max ms", "status line");
    for (const QString& file : files) {
        QTemporaryDir home;
        setProgramFolderOverride(home.path());
        {
            QFile ini(home.filePath(QStringLiteral("Vesikon.Ini")));
            if (ini.open(QIODevice::WriteOnly))
                ini.write("[Yedekleme]\nAc\xC4\xB1l\xC4\xB1sta Otomatik Yedekleme Atif=0\n");
        }
        MainWindow window;
        ocrEngineHost().setEngineOverride(&blank);
        window.show();
        QCoreApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start();
        QString status;
        setStatusSink([&](const QString& text) { status = text; });
        last = clock.elapsed();
        const qint64 start = last;
        window.receiveHandOff(file);
        const qint64 end = clock.elapsed();
        longest = std::max(longest, end - last);
        tick.stop();
        std::printf("%-28s %10lld %14lld  %s\n", qPrintable(QFileInfo(file).fileName().left(28)),
                    end - start, longest, qPrintable(status));
        setStatusSink({});
        ocrEngineHost().setEngineOverride(nullptr);
    }
    setProgramFolderOverride(QString());
    std::printf("peak memory %ld MB\n", peakMegabytes());
    return 0;
}

constexpr const char* kUsage = "usage: vesikon-bench-acquire [--repeat N | --window] PATH...\n";

} // namespace

int main(int argc, char** argv)
{
    if (const auto done = vesikon::tools::answerToolCommandLine(
            argc, argv, {"vesikon-bench-acquire", kUsage, {"--repeat"}, {"--window"}}))
        return *done;
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int repeat = 10;
    bool window = false;
    if (args.size() >= 2 && args[0] == QStringLiteral("--repeat")) {
        repeat = std::max(1, args[1].toInt());
        args = args.mid(2);
    } else if (!args.isEmpty() && args[0] == QStringLiteral("--window")) {
        window = true;
        args = args.mid(1);
    }
    const QStringList files = collect(args);
    if (files.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (window)
        return measureWindow(files);
    QTemporaryDir out;
    const QString folder = out.path() + QLatin1Char('/');
    std::printf("%-28s %9s %6s %6s %6s %6s %6s %6s %6s %8s %8s\n", "image", "size", "load",
                "qtload", "grey", "tiff", "jpeg", "border", "turn", "tiff kB", "jpeg kB");
    for (const QString& file : files) {
        QImage image;
        QElapsedTimer refusal;
        refusal.start();
        try {
            image = loadImageFile(file);
        } catch (const EException& e) {
            std::printf("%-28s refused in %lld ms: %s\n",
                        qPrintable(QFileInfo(file).fileName().left(28)), refusal.elapsed(),
                        qPrintable(e.message()));
            continue;
        }
        const double load = medianMs(repeat, [&] { image = loadImageFile(file); });
        const double qtload = medianMs(repeat, [&] { QImage q(file); });
        QImage grey;
        const double greyMs = medianMs(repeat, [&] { grey = image::toGrey(image); });
        const QString tiffPath = folder + QStringLiteral("lastimage");
        const double tiff = medianMs(repeat, [&] { saveTiff(grey, tiffPath); });
        QStringList archived;
        const QDateTime when = QDateTime::currentDateTime();
        const double jpeg =
            medianMs(repeat, [&] { archived << archiveImage(image, folder, when); });
        const double border = medianMs(repeat, [&] { image::cutBorder(image); });
        const double turn = medianMs(repeat, [&] { image::turn(image, 1); });
        std::printf("%-28s %4dx%-4d %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %6.1f %8lld %8lld\n",
                    qPrintable(QFileInfo(file).fileName().left(28)), image.width(), image.height(),
                    load, qtload, greyMs, tiff, jpeg, border, turn,
                    QFileInfo(tiffPath).size() / 1024, QFileInfo(archived.value(0)).size() / 1024);
        for (const QString& a : archived)
            QFile::remove(a);
    }
    std::printf("peak memory %ld MB\n", peakMegabytes());
    return 0;
}
