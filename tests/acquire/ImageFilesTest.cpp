#include "acquire/ImageFiles.h"

#include "acquire/ImageOps.h"
#include "app/Errors.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vesikon;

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

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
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
    for (const QString& name : {u"a.png"_s, u"b.bmp"_s, u"c.tif"_s}) {
        const QImage back = loadImageFile(dir.filePath(name));
        EXPECT_EQ(back.size(), image.size()) << name.toStdString();
        EXPECT_LE(difference(back, image).mean, 4) << name.toStdString();
    }
}

TEST(ImageFiles, ClearErrorsForBadFiles)
{
    QTemporaryDir dir;
    const QByteArray jpeg = encodeJpeg(testPicture(300, 200));
    const QByteArray tiff = encodeTiff(testPicture(300, 200));
    writeBytes(dir.filePath(u"cut.jpg"_s), jpeg.left(jpeg.size() / 2));
    writeBytes(dir.filePath(u"cut.tif"_s), tiff.left(tiff.size() / 2));
    writeBytes(dir.filePath(u"garbage.jpg"_s), QByteArray(5000, 'x'));
    // A frame header claiming 9-bit samples, which no baseline decoder takes.
    QByteArray broken = jpeg;
    broken[broken.indexOf("\xFF\xC0") + 4] = 9;
    writeBytes(dir.filePath(u"broken.jpg"_s), broken);
    writeBytes(dir.filePath(u"empty.jpg"_s), {});
    QDir(dir.path()).mkdir(u"folder"_s);

    struct Case {
        QString file;
        QString expected;
    };
    const Case cases[] = {
        {u"missing.jpg"_s, u"Resim dosyası bulunamadı"_s},
        {u"empty.jpg"_s, u"Resim dosyası boş"_s},
        {u"cut.jpg"_s, u"Resim dosyası eksik, yarım kalmış"_s},
        {u"cut.tif"_s, u"Resim dosyası eksik, yarım kalmış"_s},
        {u"garbage.jpg"_s, u"Resim dosyası tanınmadı"_s},
        {u"broken.jpg"_s, u"Resim dosyası bozuk"_s},
        {u"folder"_s, u"Resim dosyası açılamadı"_s},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.file);
        const QString message = errorOf(path);
        EXPECT_TRUE(message.startsWith(c.expected))
            << c.file.toStdString() << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
    }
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
    // Every JPEG sample through our libjpeg reader, against Qt's own reader.
    const QDir samples(QStringLiteral(VESIKON_SAMPLES_DIR));
    int checked = 0;
    for (const QString& set : {u"mrz"_s, u"tr-card"_s}) {
        const QDir folder(samples.filePath(set));
        for (const QString& name : folder.entryList({u"*.jpg"_s}, QDir::Files)) {
            const QString path = folder.filePath(name);
            const QImage ours = loadImageFile(path);
            const QImage qt(path);
            ASSERT_EQ(ours.size(), qt.size()) << name.toStdString();
            EXPECT_LE(difference(ours, qt).worst, 4) << name.toStdString();
            ++checked;
        }
    }
    if (checked == 0)
        GTEST_SKIP() << "no sample images in " << VESIKON_SAMPLES_DIR;
}
