// SPDX-License-Identifier: Apache-2.0
// The chip's reading applied to the reading at the desk: fields in doubt
// filled, differing fields marked and named, the face archived, failures
// put into words without touching the reading.
#include "desk/DeskChip.h"

#include "app/Reading.h"
#include "chip/ChipFields.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace vesikon::chip;

namespace {

const QStringList kZone{QStringLiteral("P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"),
                        QStringLiteral("L898902C36UTO7408122F1204159ZE184226B<<<<<10")};

QByteArray jpegFace()
{
    QImage face(60, 80, QImage::Format_RGB32);
    face.fill(QColor(200, 160, 120));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    face.save(&buffer, "JPEG");
    return bytes;
}

ChipReading goodChip(ChipVerdict verdict)
{
    ChipReading chip;
    chip.read = true;
    chip.zoneLines = kZone;
    chip.authentication.verdict = verdict;
    chip.face = FaceImage{FaceFormat::Jpeg, jpegFace(), 60, 80};
    return chip;
}

ChipReading failedChip(ChipFailure failure)
{
    ChipReading chip;
    chip.failure = failure;
    chip.message = chipFailureMessage(failure);
    return chip;
}

// The page as the zone reader left it: every field read right.
void fillAsRead(Reading& reading)
{
    for (const ChipField& f : zoneFields(kZone, QStringLiteral(".")))
        reading.setText(f.field, f.text);
}

bool has(const std::vector<Field>& fields, Field f)
{
    return std::find(fields.begin(), fields.end(), f) != fields.end();
}

TEST(DeskChip, ChipReadingAppliedToTheReading)
{
    struct Case {
        const char* name;
        ChipReading chip;
        std::function<void(Reading&)> page; // the page's reading before the chip
        std::vector<Field> filled;
        std::vector<Field> mismatches;
        QStringList statusHas;
        bool keyRefused = false;
        bool faceArchived = false;
    };
    const Case cases[] = {
        {"ZoneInDoubtIsFilled",
         goodChip(ChipVerdict::Valid),
         [](Reading& r) {
             fillAsRead(r);
             r.setText(Field::EDIT_SOYADI, QStringLiteral("ER1KSS0N"));
             r.setMarked(Field::EDIT_SOYADI, true);
             r.setText(Field::EDIT_ADI, QString());
         },
         {Field::EDIT_SOYADI, Field::EDIT_ADI},
         {},
         {QStringLiteral("Çip doğrulandı")},
         false,
         true},
        {"PrintedAndChipDifferAndAreNamed",
         goodChip(ChipVerdict::DataChanged),
         [](Reading& r) {
             fillAsRead(r);
             r.setText(Field::EDIT_DOGUMTARIHI, QStringLiteral("12.08.1975"));
         },
         {},
         {Field::EDIT_DOGUMTARIHI},
         {QStringLiteral("Çip verisi değiştirilmiş!"), QStringLiteral("DOGUMTARIHI")},
         false,
         true},
        {"IssuerUnknown",
         goodChip(ChipVerdict::IssuerUnknown),
         fillAsRead,
         {},
         {},
         {QStringLiteral("Belgeyi veren ülkenin sertifikası bulunamadı")},
         false,
         true},
        {"RefusedKeyNamesTheFieldsToCheck",
         failedChip(ChipFailure::AccessRefused),
         fillAsRead,
         {},
         {},
         {QStringLiteral("Belge No, Doğum Tarihi"), QStringLiteral("Son Geçerlilik")},
         true,
         false},
        {"NoCard",
         failedChip(ChipFailure::NoCard),
         fillAsRead,
         {},
         {},
         {QStringLiteral("Kart okuyucuda belge yok")},
         false,
         false},
        {"CardRemoved",
         failedChip(ChipFailure::CardRemoved),
         fillAsRead,
         {},
         {},
         {QStringLiteral("okuyucudan kaldırıldı")},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir archive;
        ASSERT_TRUE(archive.isValid());
        Reading reading;
        c.page(reading);
        Reading before;
        c.page(before);

        const ChipStep step =
            applyChipReading(reading, c.chip, QStringLiteral("."), archive.path() + u'/');

        EXPECT_EQ(step.read, c.chip.read);
        EXPECT_EQ(step.keyRefused, c.keyRefused);
        for (const QString& words : c.statusHas)
            EXPECT_TRUE(step.status.contains(words)) << step.status.toStdString();
        EXPECT_EQ(step.filled.size(), c.filled.size());
        for (const Field f : c.filled) {
            EXPECT_TRUE(has(step.filled, f));
            EXPECT_FALSE(reading.isMarked(f));
        }
        EXPECT_EQ(step.mismatches, c.mismatches);
        for (const Field f : c.mismatches) {
            EXPECT_TRUE(reading.isMarked(f));
            EXPECT_EQ(reading.text(f), before.text(f)) << "a printed field is kept, only marked";
        }
        if (c.chip.read) {
            EXPECT_EQ(reading.text(Field::EDIT_SOYADI), QStringLiteral("ERIKSSON"));
            EXPECT_EQ(reading.text(Field::EDIT_ADI), QStringLiteral("ANNA MARIA"));
        } else {
            for (int i = 0; i < kFieldCount; ++i) {
                EXPECT_EQ(reading.text(Field(i)), before.text(Field(i)));
                EXPECT_EQ(reading.isMarked(Field(i)), before.isMarked(Field(i)));
            }
        }
        EXPECT_EQ(!step.facePath.isEmpty(), c.faceArchived);
        if (c.faceArchived) {
            EXPECT_EQ(QFileInfo(step.facePath).absolutePath(), QDir(archive.path()).absolutePath());
            const QImage stored(step.facePath);
            EXPECT_EQ(stored.size(), QSize(60, 80));
            EXPECT_EQ(QImageReader(step.facePath).format(), QByteArray("jpeg"));
            EXPECT_FALSE(step.face.isNull());
        }
    }
}

TEST(DeskChip, FaceIsNotArchivedWithoutAFolder)
{
    Reading reading;
    fillAsRead(reading);
    const ChipStep step =
        applyChipReading(reading, goodChip(ChipVerdict::Valid), QStringLiteral("."), QString());
    EXPECT_TRUE(step.read);
    EXPECT_TRUE(step.facePath.isEmpty());
    EXPECT_FALSE(step.face.isNull());
}

TEST(DeskChip, AccessKeyComesFromTheCorrectedFieldsThenFromTheZone)
{
    Reading reading;
    EXPECT_FALSE(chipAccessKey(reading));

    for (int i = 0; i < kZone.size(); ++i)
        reading.setText(i == 0 ? Field::EDIT_PASS_LINE1 : Field::EDIT_PASS_LINE2, kZone[i]);
    std::optional<AccessKey> key = chipAccessKey(reading);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->documentNumber, QStringLiteral("L898902C3"));
    EXPECT_EQ(key->birthDate, QStringLiteral("740812"));
    EXPECT_EQ(key->expiryDate, QStringLiteral("120415"));

    // The clerk corrects a misread birth date in its field: that is the key
    // tried next.
    reading.setText(Field::EDIT_PASS_NO, QStringLiteral("l898902c3"));
    reading.setText(Field::EDIT_DOGUMTARIHI, QStringLiteral("13.08.1974"));
    reading.setText(Field::EDIT_PASS_EXPIRE, QStringLiteral("15/04/2012"));
    key = chipAccessKey(reading);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->documentNumber, QStringLiteral("L898902C3"));
    EXPECT_EQ(key->birthDate, QStringLiteral("740813"));
    EXPECT_EQ(key->expiryDate, QStringLiteral("120415"));

    // A date that is no date leaves the zone's key.
    reading.setText(Field::EDIT_DOGUMTARIHI, QStringLiteral("32.13.1974"));
    key = chipAccessKey(reading);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->birthDate, QStringLiteral("740812"));
}

} // namespace
