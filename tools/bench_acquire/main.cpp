// vesikon-bench-acquire: how long the image steps of one read take.
//
//   vesikon-bench-acquire [--repeat N] PATH...
//
// For every image (PATH: files or folders of .jpg, .png, .tif) it times,
// each N times (default 10), and prints the median in milliseconds:
//   load     loadImageFile (our libjpeg/libtiff readers, else Qt's)
//   qtload   QImage's own reader, for comparison
//   grey     the grey working copy
//   tiff     the working file written as TIFF (temp + rename, synced)
//   jpeg     the archive copy written as JPEG, quality 75 (claimed name)
//   border   cutting a pure white border
//   turn     a quarter turn
// and the sizes of the TIFF and JPEG written.
#include "acquire/Archive.h"
#include "acquire/ImageFiles.h"
#include "acquire/ImageOps.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int repeat = 10;
    if (args.size() >= 2 && args[0] == QStringLiteral("--repeat")) {
        repeat = std::max(1, args[1].toInt());
        args = args.mid(2);
    }
    const QStringList files = collect(args);
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: vesikon-bench-acquire [--repeat N] PATH...\n");
        return 2;
    }
    QTemporaryDir out;
    const QString folder = out.path() + QLatin1Char('/');
    std::printf("%-28s %9s %6s %6s %6s %6s %6s %6s %6s %8s %8s\n", "image", "size", "load",
                "qtload", "grey", "tiff", "jpeg", "border", "turn", "tiff kB", "jpeg kB");
    for (const QString& file : files) {
        QImage image;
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
    return 0;
}
