// SPDX-License-Identifier: Apache-2.0
#include "acquire/ImageFiles.h"

#include "acquire/ImageOps.h"
#include "app/Errors.h"
#include "support/FileBytes.h"
#include "support/SampleSets.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace vesikon;
using namespace vesikon::test;

namespace {

// A colour test picture with edges and flat areas, like a card.
QImage testPicture(int w = 64, int h = 40)
{
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? qRgb(200, 40, 40) : qRgb(30, 60, 220 - y));
    image::setDotsPerInch(image, 300);
    return image;
}

struct Difference {
    int worst = 0;
    double mean = 0;
};

Difference difference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    Difference d;
    qint64 sum = 0;
    for (int j = 0; j < x.height(); ++j) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(j));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(j));
        for (int i = 0; i < x.width(); ++i) {
            for (const int e :
                 {std::abs(qRed(p[i]) - qRed(q[i])), std::abs(qGreen(p[i]) - qGreen(q[i])),
                  std::abs(qBlue(p[i]) - qBlue(q[i]))}) {
                d.worst = std::max(d.worst, e);
                sum += e;
            }
        }
    }
    d.mean = x.isNull() ? 0 : double(sum) / (3.0 * x.width() * x.height());
    return d;
}

QString errorOf(const QString& path)
{
    try {
        loadImageFile(path);
    } catch (const EException& e) {
        return e.message();
    }
    return u"(no error)"_s;
}

} // namespace

TEST(ImageFiles, JpegAndTiffRoundTrip)
{
    QTemporaryDir dir;
    const QImage colour = testPicture();
    const QImage grey = image::toGrey(colour);
    // JPEG is lossy (colour edges most): a small mean error; TIFF is exact.
    struct Case {
        const char* name;
        QImage image;
        bool jpeg;
        double meanTolerance;
    };
    const Case cases[] = {
        {"colour jpeg", colour, true, 4},
        {"grey jpeg", grey, true, 2},
        {"colour tiff", colour, false, 0},
        {"grey tiff", grey, false, 0},
    };
    for (const Case& c : cases) {
        // No extension: the reader goes by the content, as for temp/lastimage.
        const QString path = dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'_'));
        if (c.jpeg)
            saveJpeg(c.image, path);
        else
            saveTiff(c.image, path);
        const QImage back = loadImageFile(path);
        ASSERT_EQ(back.size(), c.image.size()) << c.name;
        EXPECT_EQ(back.format() == QImage::Format_Grayscale8,
                  c.image.format() == QImage::Format_Grayscale8)
            << c.name;
        EXPECT_LE(difference(back, c.image).mean, c.meanTolerance) << c.name;
        EXPECT_NEAR(image::dotsPerInch(back), 300, 0.5) << c.name;
    }
    // Only the files themselves: no temporary left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST(ImageFiles, JpegQualityIsLibjpegsDefault)
{
    const QImage image = testPicture(256, 256);
    const QByteArray standard = encodeJpeg(image);
    EXPECT_EQ(standard, encodeJpeg(image, 75));
    EXPECT_LT(encodeJpeg(image, 30).size(), standard.size());
    EXPECT_GT(encodeJpeg(image, 95).size(), standard.size());
}

TEST(ImageFiles, OtherFormatsAndNamesThatLie)
{
    QTemporaryDir dir;
    const QImage image = testPicture();
    ASSERT_TRUE(image.save(dir.filePath(u"a.png"_s), "PNG"));
    ASSERT_TRUE(image.save(dir.filePath(u"b.bmp"_s), "BMP"));
    saveJpeg(image, dir.filePath(u"c.tif"_s)); // a JPEG named .tif
    // The kinds of PNG a scanner or an editor writes: palette, 16 bits a
    // sample, an alpha channel.
    ASSERT_TRUE(image.convertToFormat(QImage::Format_Indexed8).save(dir.filePath(u"palette.png"_s)));
    ASSERT_TRUE(image.convertToFormat(QImage::Format_RGBA64).save(dir.filePath(u"deep.png"_s)));
    ASSERT_TRUE(image.convertToFormat(QImage::Format_ARGB32).save(dir.filePath(u"alpha.png"_s)));
    for (const QString& name :
         {u"a.png"_s, u"b.bmp"_s, u"c.tif"_s, u"palette.png"_s, u"deep.png"_s, u"alpha.png"_s}) {
        const QImage back = loadImageFile(dir.filePath(name));
        EXPECT_EQ(back.size(), image.size()) << name.toStdString();
        EXPECT_LE(difference(back, image).mean, 4) << name.toStdString();
    }
    EXPECT_NEAR(image::dotsPerInch(loadImageFile(dir.filePath(u"a.png"_s))), 300, 0.5);

    // Grey stays grey; 1 bit a pixel comes out black and white.
    const QImage grey = image::toGrey(image);
    ASSERT_TRUE(grey.save(dir.filePath(u"grey.png"_s)));
    const QImage greyBack = loadImageFile(dir.filePath(u"grey.png"_s));
    EXPECT_EQ(greyBack.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(difference(greyBack, grey).worst, 0);
    const QImage mono = grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    ASSERT_TRUE(mono.save(dir.filePath(u"mono.png"_s)));
    EXPECT_EQ(difference(loadImageFile(dir.filePath(u"mono.png"_s)), mono).worst, 0);
}

// Runs `work` with the process's stderr going to a file, and returns what
// was written there.
template <typename Work> QByteArray stderrOf(Work&& work)
{
    QTemporaryFile sink;
    EXPECT_TRUE(sink.open());
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(sink.handle(), 2);
    work();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    sink.seek(0);
    return sink.readAll();
}

// Runs `work` and returns the lines the program logged meanwhile.
QStringList* loggedLines = nullptr;
template <typename Work> QStringList logOf(Work&& work)
{
    QStringList lines;
    loggedLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& text) {
            loggedLines->append(QString::fromLatin1(context.category) + u": "_s + text);
        });
    work();
    qInstallMessageHandler(previous);
    loggedLines = nullptr;
    return lines;
}

QString fixture(const char* name)
{
    return QStringLiteral(VESIKON_TEST_DATA_DIR "/images/") + QString::fromLatin1(name);
}

TEST(ImageFiles, ClearErrorsForBadFiles)
{
    QTemporaryDir dir;
    const QByteArray jpeg = encodeJpeg(testPicture(300, 200));
    const QByteArray tiff = encodeTiff(testPicture(300, 200));
    writeBytes(dir.filePath(u"cut.tif"_s), tiff.left(tiff.size() / 2));
    writeBytes(dir.filePath(u"garbage.jpg"_s), QByteArray(5000, 'x'));
    // A frame header claiming 9-bit samples, which no baseline decoder takes.
    QByteArray broken = jpeg;
    broken[broken.indexOf("\xFF\xC0") + 4] = 9;
    writeBytes(dir.filePath(u"broken.jpg"_s), broken);
    writeBytes(dir.filePath(u"empty.jpg"_s), {});
    QDir(dir.path()).mkdir(u"folder"_s);
    // A PNG whole in length with 64 bytes of its image data zeroed.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(testPicture(300, 200).save(&buffer, "PNG"));
    }
    const qsizetype idat = png.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    QByteArray zeroedPng = png;
    zeroedPng.replace(idat + 40, 64, QByteArray(64, '\0'));
    writeBytes(dir.filePath(u"zeroed.png"_s), zeroedPng);
    // A header that claims more pixels than any scan, with data behind it.
    QByteArray huge = encodeJpeg(testPicture(16, 16));
    const qsizetype sof = huge.indexOf("\xFF\xC0");
    huge[sof + 5] = char(0x30); // 12288 x 12288
    huge[sof + 6] = 0;
    huge[sof + 7] = char(0x30);
    huge[sof + 8] = 0;
    huge.append(QByteArray(1 << 20, '\x55'));
    writeBytes(dir.filePath(u"huge.jpg"_s), huge);
    // A file of 1 GB: a JPEG header and nothing but zeros behind it (sparse
    // on disk).
    {
        QFile big(dir.filePath(u"gigabyte.jpg"_s));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(jpeg.left(600));
        ASSERT_TRUE(big.resize(qint64(1) << 30));
    }

    const QString damaged = u"Resim dosyası eksik veya bozuk; belgeyi yeniden tarayınız"_s;
    struct Case {
        QString file;
        QString expected;
    };
    const Case cases[] = {
        {dir.filePath(u"missing.jpg"_s), u"Resim dosyası bulunamadı"_s},
        {dir.filePath(u"empty.jpg"_s), u"Resim dosyası boş"_s},
        {dir.filePath(u"folder"_s), u"Resim dosyası açılamadı"_s},
        {dir.filePath(u"garbage.jpg"_s), u"Resim dosyası tanınmadı"_s},
        {dir.filePath(u"broken.jpg"_s), u"Resim dosyası bozuk"_s},
        // Cut or damaged, whatever the format: one message, the clerk rescans.
        {fixture("cut.jpg"), damaged},
        {fixture("zeroed.jpg"), damaged},
        {fixture("header-only-16384.jpg"), damaged},
        {fixture("cut.png"), damaged},
        {dir.filePath(u"zeroed.png"_s), damaged},
        {dir.filePath(u"cut.tif"_s), damaged},
        // Too large: told before any pixel memory is taken.
        {dir.filePath(u"huge.jpg"_s), u"Resim çok büyük, belleğe sığmıyor"_s},
        {dir.filePath(u"gigabyte.jpg"_s), u"Resim dosyası çok büyük (1024 MB)"_s},
    };
    for (const Case& c : cases) {
        QString message;
        const QByteArray printed = stderrOf([&] { message = errorOf(c.file); });
        EXPECT_TRUE(message.startsWith(c.expected))
            << c.file.toStdString() << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(c.file)) << message.toStdString();
        // Nothing of the libraries' own printing; their words reach the log.
        for (const QByteArray& line : printed.split('\n'))
            EXPECT_TRUE(line.isEmpty() || line.startsWith("vesikon.images: "))
                << c.file.toStdString() << " printed " << printed.toStdString();
    }
}

// A file cut at any point is refused with the one message, whatever its
// format: the clerk scans again instead of storing a picture with a black
// block. Qt's readers of BMP, GIF and XBM paint what is missing and report
// success; the rest refuse a short file themselves.
TEST(ImageFiles, ACutFileOfEveryFormatIsRefused)
{
    const QImage picture = testPicture(64, 40);
    const auto written = [](const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format)) << format;
        return bytes;
    };
    const QImage mono = picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    struct Case {
        const char* name;
        QByteArray whole;
    };
    const Case cases[] = {
        {"jpeg", encodeJpeg(picture)},
        {"tiff", encodeTiff(picture)},
        {"png", written(picture, "PNG")},
        {"bmp 24-bit", written(picture, "BMP")},
        {"bmp palette", written(picture.convertToFormat(QImage::Format_Indexed8), "BMP")},
        {"bmp 1-bit", written(mono, "BMP")},
        {"bmp run-length", fileBytes(fixture("whole-rle8.bmp"))},
        {"gif", fileBytes(fixture("whole.gif"))},
        {"ppm", written(picture, "PPM")},
        {"pgm", written(picture, "PGM")},
        {"pbm", written(mono, "PBM")},
        {"xbm", written(mono, "XBM")},
        {"xpm", written(picture.convertToFormat(QImage::Format_Indexed8), "XPM")},
        {"ico", written(picture, "ICO")},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        ASSERT_FALSE(c.whole.isEmpty()) << c.name;
        const QString whole = dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'-'));
        writeBytes(whole, c.whole);
        EXPECT_EQ(loadImageFile(whole).size(), QSize(64, 40)) << c.name;
        for (const int percent : {30, 60, 95}) {
            const QString cut = whole + u"-cut-"_s + QString::number(percent);
            writeBytes(cut, c.whole.left(c.whole.size() * percent / 100));
            const QString message = errorOf(cut);
            EXPECT_EQ(message.toStdString(), damagedImageMessage(cut).toStdString())
                << c.name << " cut at " << percent << " %";
        }
    }
}

// What the image libraries say goes to the log; the clerk reads in Turkish
// what to do.
TEST(ImageFiles, LibraryTextsGoToTheLogAndTheClerkIsToldWhatToDo)
{
    QTemporaryDir dir;
    const QByteArray jpeg = encodeJpeg(testPicture(64, 40));
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    QByteArray noHeight = jpeg;
    noHeight[sof + 5] = 0;
    noHeight[sof + 6] = 0;
    QByteArray tooWide = jpeg;
    tooWide[sof + 7] = char(0xFF);
    tooWide[sof + 8] = char(0xFF);
    // A TIFF whose first directory starts in its last bytes.
    QByteArray tiff = encodeTiff(testPicture(64, 40));
    const quint32 lastBytes = quint32(tiff.size() - 4);
    for (int i = 0; i < 4; ++i)
        tiff[4 + i] = char(lastBytes >> (8 * i) & 0xFF);
    writeBytes(dir.filePath(u"no-height.jpg"_s), noHeight);
    writeBytes(dir.filePath(u"too-wide.jpg"_s), tooWide);
    writeBytes(dir.filePath(u"directory.tif"_s), tiff);

    struct Case {
        QString file;
        const char* library;
        QString told;
    };
    const Case cases[] = {
        {dir.filePath(u"no-height.jpg"_s), "Empty JPEG image",
         u"Resim dosyası bozuk veya okunamayan türde; belgeyi yeniden tarayınız ya da başka bir "
         "resim seçiniz"_s},
        {dir.filePath(u"too-wide.jpg"_s), "Maximum supported image dimension",
         u"Resim çok büyük, belleğe sığmıyor"_s},
        {dir.filePath(u"directory.tif"_s), "TIFF directory",
         u"Resim dosyası eksik veya bozuk; belgeyi yeniden tarayınız"_s},
    };
    for (const Case& c : cases) {
        QString message;
        const QStringList logged = logOf([&] { message = errorOf(c.file); });
        EXPECT_TRUE(message.startsWith(c.told)) << c.library << ": " << message.toStdString();
        EXPECT_FALSE(message.contains(QLatin1String(c.library))) << message.toStdString();
        EXPECT_TRUE(logged.join(u'\n').contains(QLatin1String(c.library)))
            << c.library << " not in the log: " << logged.join(u'\n').toStdString();
    }

    // Wider than JPEG can hold: the archive copy cannot be made.
    QImage wide(65501, 2, QImage::Format_Grayscale8);
    wide.fill(200);
    QString message;
    const QStringList logged = logOf([&] {
        try {
            encodeJpeg(wide);
        } catch (const EException& e) {
            message = e.message();
        }
    });
    EXPECT_EQ(message.toStdString(),
              u"Resim JPEG olarak saklanamayacak kadar büyük (en çok 65500 nokta); "
              "belgeyi daha düşük çözünürlükle tarayınız."_s.toStdString());
    EXPECT_TRUE(logged.join(u'\n').contains(u"Maximum supported image dimension"_s))
        << logged.join(u'\n').toStdString();
}

TEST(ImageFiles, FirstPageOfAMultiPageTiffWithAWordAboutTheOthers)
{
    const LoadedImage loaded = readImageFile(fixture("two-pages.tif"));
    EXPECT_EQ(loaded.pageCount, 2);
    ASSERT_EQ(loaded.image.size(), QSize(64, 40));
    EXPECT_LT(qGray(loaded.image.pixel(5, 5)), 60) << "the first page's dark corner";
    EXPECT_GT(qGray(loaded.image.pixel(40, 30)), 200);
    EXPECT_EQ(firstPageOnlyNote(loaded.pageCount),
              u"Çok sayfalı TIFF: ilk sayfa okundu, diğer 1 sayfa okunmadı."_s);

    QTemporaryDir dir;
    const QString single = dir.filePath(u"single.tif"_s);
    saveTiff(testPicture(), single);
    EXPECT_EQ(readImageFile(single).pageCount, 1);
    EXPECT_TRUE(firstPageOnlyNote(1).isEmpty());
}

// A 600 dpi A4 colour page (4960 x 7016) as PNG is above Qt's own 128 MB
// limit as 32-bit pixels; the program takes it.
TEST(ImageFiles, A4ColourPageAt600DpiLoadsAsPng)
{
    QTemporaryDir dir;
    QImage page(4960, 7016, QImage::Format_RGB888);
    page.fill(qRgb(250, 250, 245));
    for (int y = 1000; y < 1100; ++y)
        for (int x = 500; x < 4500; ++x)
            page.setPixel(x, y, qRgb(200, 30, 30));
    const QString path = dir.filePath(u"a4.png"_s);
    ASSERT_TRUE(page.save(path, "PNG", 10));
    const QImage back = loadImageFile(path);
    ASSERT_EQ(back.size(), page.size());
    EXPECT_EQ(back.pixel(600, 1050), qRgb(200, 30, 30));
    EXPECT_EQ(back.pixel(10, 10), qRgb(250, 250, 245));
}

TEST(ImageFiles, SavingReplacesWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"image.jpg"_s);
    saveJpeg(testPicture(10, 10), path);
    saveJpeg(testPicture(30, 20), path);
    EXPECT_EQ(loadImageFile(path).size(), QSize(30, 20));

    // A folder that does not exist: an error, and nothing written anywhere.
    try {
        saveTiff(testPicture(), dir.filePath(u"no/such/folder/x.tif"_s));
        FAIL() << "no error";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().contains(u"yazılamadı"_s)) << e.message().toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"image.jpg"_s});
    EXPECT_THROW(saveJpeg(QImage(), dir.filePath(u"null.jpg"_s)), EException);
}

TEST(ImageFiles, SampleImagesDecodeAsQtDecodesThem)
{
    // Every JPEG sample through our libjpeg reader, against Qt's own reader:
    // the repository's own and, when present, the larger sets.
    QStringList folders = {test::testData(u"zone"_s), test::testData(u"tr-card"_s)};
    if (const QString corpus = test::externalSamples(); !corpus.isEmpty())
        folders << corpus + u"/mrz"_s << corpus + u"/tr-card"_s;
    int checked = 0;
    for (const QString& set : folders) {
        const QDir folder(set);
        for (const QString& name : folder.entryList({u"*.jpg"_s}, QDir::Files)) {
            const QString path = folder.filePath(name);
            const QImage ours = loadImageFile(path);
            const QImage qt(path);
            ASSERT_EQ(ours.size(), qt.size()) << name.toStdString();
            EXPECT_LE(difference(ours, qt).worst, 4) << name.toStdString();
            ++checked;
        }
    }
    EXPECT_GE(checked, 4);
}
