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
// was written there: the loaders must print nothing of their libraries'.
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
        EXPECT_TRUE(printed.isEmpty()) << c.file.toStdString() << " printed " << printed.toStdString();
    }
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
