// SPDX-License-Identifier: Apache-2.0
// The data groups as issuers write them: the zone of DG1 in its three
// formats, EF.COM's list, the face of DG2 in JPEG and JPEG 2000, DG11.
#include "chip/DataGroups.h"

#include "ChipFiles.h"
#include "Hex.h"
#include "chip/FaceImage.h"
#include "chip/FacePicture.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesikon::chip;

namespace {

TEST(DataGroups, ZoneOfDg1InEachFormat)
{
    const QStringList td2{QStringLiteral("I<UTOSTEVENSON<<PETER<JOHN<<<<<<<<<<"),
                          QStringLiteral("D23145890<UTO3407127M95071227349<<<8")};
    for (const QStringList& lines : {chiptest::passportZone(), chiptest::cardZone(), td2}) {
        const std::optional<QStringList> zone = parseDg1(chiptest::dg1(lines));
        ASSERT_TRUE(zone) << lines.join(u'|').toStdString();
        EXPECT_EQ(*zone, lines);
    }
    // A zone of another length, or with characters no zone has.
    EXPECT_FALSE(parseDg1(chiptest::dg1({QStringLiteral("P<UTO")})));
    EXPECT_FALSE(parseDg1(
        chiptest::dg1({chiptest::passportZone()[0], chiptest::passportZone()[1].toLower()})));
    EXPECT_FALSE(parseDg1(chiptest::efCom(hex("61"))));
}

TEST(DataGroups, EfComListsTheGroupsPresent)
{
    const std::optional<EfCom> com = parseEfCom(chiptest::efCom(hex("61756B")));
    ASSERT_TRUE(com);
    EXPECT_EQ(com->ldsVersion, QStringLiteral("0107"));
    EXPECT_EQ(com->dataGroups, (std::vector<int>{1, 2, 11}));
}

TEST(DataGroups, JpegFaceIsTakenByItsSignature)
{
    const QByteArray jpeg = hex("FFD8FFE000104A464946") + QByteArray(500, 'j') + hex("FFD9");
    const std::optional<FaceImage> face =
        parseDg2(chiptest::dg2(chiptest::faceRecord(jpeg, 240, 320, 0)));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->format, FaceFormat::Jpeg);
    EXPECT_EQ(face->bytes, jpeg);
    EXPECT_EQ(face->width, 240);
    EXPECT_EQ(face->height, 320);
    // A record that is no face record, or an image of no known format.
    EXPECT_FALSE(parseDg2(chiptest::dg2(QByteArray("XYZ\0", 4) + QByteArray(60, '\0'))));
    EXPECT_FALSE(parseDg2(chiptest::dg2(chiptest::faceRecord(QByteArray(40, 'q'), 1, 1, 0))));
}

TEST(DataGroups, RecordLengthRunningPastItsBytesGivesTheImageToTheEnd)
{
    const QByteArray jpeg = hex("FFD8FFE0") + QByteArray(100, 'j');
    QByteArray record = chiptest::faceRecord(jpeg, 10, 10, 0);
    record.replace(14, 4, chiptest::be(0x7FFFFFFF, 4));
    const std::optional<FaceImage> face = parseDg2(chiptest::dg2(record));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->bytes, jpeg);
}

// A JPEG 2000 face made by OpenJPEG's own encoder from known pixels.
QByteArray encodeJpeg2000(const QTemporaryDir& dir, int width, int height)
{
    QByteArray ppm = QStringLiteral("P6\n%1 %2\n255\n").arg(width).arg(height).toLatin1();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ppm.append(char(x * 5)).append(char(y * 4)).append(char(128));
    QFile in(dir.filePath(QStringLiteral("face.ppm")));
    if (!in.open(QIODevice::WriteOnly) || in.write(ppm) != ppm.size())
        return {};
    in.close();
    QProcess opj;
    opj.start(QStringLiteral("opj_compress"),
              {QStringLiteral("-i"), in.fileName(), QStringLiteral("-o"),
               dir.filePath(QStringLiteral("face.jp2"))});
    if (!opj.waitForFinished(30000) || opj.exitCode() != 0)
        return {};
    QFile out(dir.filePath(QStringLiteral("face.jp2")));
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

TEST(FaceImage, Jpeg2000FaceDecodesToItsPixels)
{
    QTemporaryDir dir;
    const QByteArray jp2 = encodeJpeg2000(dir, 40, 50);
    ASSERT_FALSE(jp2.isEmpty()) << "opj_compress (libopenjp2-tools) made no image";
    const std::optional<FaceImage> face =
        parseDg2(chiptest::dg2(chiptest::faceRecord(jp2, 40, 50, 1)));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->format, FaceFormat::Jpeg2000);

    const std::optional<DecodedFace> decoded = decodeJpeg2000(face->bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 40);
    EXPECT_EQ(decoded->height, 50);
    ASSERT_EQ(decoded->channels, 3);
    const auto pixel = [&](int x, int y, int k) {
        return quint8(decoded->pixels[(qsizetype(y) * 40 + x) * 3 + k]);
    };
    EXPECT_EQ(pixel(10, 20, 0), 50);
    EXPECT_EQ(pixel(10, 20, 1), 80);
    EXPECT_EQ(pixel(39, 49, 2), 128);

    const QImage picture = facePicture(*face);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(40, 50));
    EXPECT_EQ(picture.pixelColor(10, 20), QColor(50, 80, 128));

    // Cut images give nothing rather than a read past their end.
    for (const qsizetype cut : {qsizetype(0), qsizetype(12), jp2.size() / 2, jp2.size() - 1})
        (void)decodeJpeg2000(QByteArrayView(jp2).first(cut));
    EXPECT_FALSE(decodeJpeg2000(QByteArrayView(jp2).first(40)));
}

TEST(FaceImage, JpegFaceBecomesAPictureAndADamagedOneNone)
{
    QImage drawn(30, 40, QImage::Format_RGB888);
    drawn.fill(QColor(200, 100, 50));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(drawn.save(&buffer, "JPEG", 95));
    const QImage picture = facePicture(FaceImage{FaceFormat::Jpeg, jpeg, 30, 40});
    EXPECT_EQ(picture.size(), QSize(30, 40));
    EXPECT_TRUE(facePicture(FaceImage{FaceFormat::Jpeg, jpeg.left(20), 30, 40}).isNull());
    EXPECT_TRUE(facePicture(FaceImage{FaceFormat::Jpeg2000, jpeg, 30, 40}).isNull());
}

TEST(DataGroups, PersonalDetailsInNationalCharacters)
{
    const std::optional<PersonalDetails> d =
        parseDg11(chiptest::dg11(QStringLiteral("ÖZTÜRK<<AYŞE<GÜL"), QStringLiteral("İZMİR<TUR")));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->fullName, QStringLiteral("ÖZTÜRK<<AYŞE<GÜL"));
    EXPECT_EQ(d->placeOfBirth, QStringLiteral("İZMİR<TUR"));
    EXPECT_FALSE(parseDg11(chiptest::dg1(chiptest::passportZone())));
}

} // namespace
