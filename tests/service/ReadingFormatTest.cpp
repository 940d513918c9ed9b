// SPDX-License-Identifier: Apache-2.0
// The reading format: its mapping of the reading fields, and its schema
// checked against readings of every sample of the repository made by the
// real read pipeline.
#include "service/ReadingFormat.h"

#include "ServiceTestSupport.h"
#include "TestDesk.h"
#include "app/ProgramState.h"
#include "ocr/EngineHost.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

QJsonObject guestField(const QJsonObject& reading, const QString& key)
{
    return reading.value(u"guest"_s).toObject().value(key).toObject();
}

QStringList emptyKeys(const QJsonObject& reading)
{
    QStringList out;
    for (const QJsonValue& v : reading.value(u"empty"_s).toArray())
        out << v.toString();
    return out;
}

TEST(ReadingFormat, DatesBecomeIsoOnlyWhenWhole)
{
    const struct {
        QString text;
        std::optional<QString> iso;
    } cases[] = {
        {u"15.03.1990"_s, u"1990-03-15"_s},
        {u"15/03/1990"_s, u"1990-03-15"_s},
        {u"5-3-1990"_s, u"1990-03-05"_s},
        {u"15031990"_s, u"1990-03-15"_s},
        {u" 01.02.1980 "_s, u"1980-02-01"_s},
        {u"29.02.2024"_s, u"2024-02-29"_s},
        {u"29.02.2023"_s, std::nullopt},
        {u"31.13.1990"_s, std::nullopt},
        {u"<<.03.19<<"_s, std::nullopt},
        {u"15.03.90"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isoDate(c.text), c.iso) << c.text.toStdString();
}

TEST(ReadingFormat, KindsHaveStableKeys)
{
    const struct {
        QString type;
        QString key;
    } cases[] = {
        {u"PASAPORT"_s, u"passport"_s},
        {u"NÜFUS CUZDANI"_s, u"turkish_identity_card_old"_s},
        {u"T.C. KİMLİK KARTI"_s, u"turkish_identity_card"_s},
        {u"Alman Kimliği"_s, u"german_identity_card"_s},
        {u"Belçika Kimliği"_s, u"belgian_identity_card"_s},
        {u"KİMLİK KARTI"_s, u"identity_card"_s},
        {u"VİZE"_s, u"visa"_s},
        {u"Sadece Kaydet !"_s, u"stored_without_reading"_s},
        {u"KIMLIK"_s, u"unknown"_s},
        {u"something typed"_s, u"unknown"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kindKey(c.type).toString(), c.key) << c.type.toStdString();
}

TEST(ReadingFormat, EveryGuestFieldHasOneKey)
{
    QStringList keys;
    for (Field f : formatFields())
        keys << formatKey(f).toString();
    EXPECT_EQ(keys.size(), 29);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    for (Field f : {Field::EDIT_BELGETIPI, Field::EDIT_KIMLIKID, Field::EDIT_PASS_LINE1,
                    Field::EDIT_ONYUZ, Field::EDIT_ARKAYUZ, Field::EDIT_NULL})
        EXPECT_TRUE(formatKey(f).isEmpty()) << fieldInfo(f).name.toString().toStdString();
}

TEST(ReadingFormat, FieldsKeepTheirLettersDatesGoIsoEmptyOnesAreListed)
{
    TempProgramFolder home;
    ReadingRecord record = turkishCardReading();
    const QString picture = home.file(u"kimlik.jpg"_s);
    QFile(picture).open(QIODevice::WriteOnly);
    record.setText(Field::EDIT_ONYUZ, picture);
    record.setText(Field::EDIT_ARKAYUZ, home.file(u"gone.jpg"_s));
    record.setText(Field::EDIT_KIMLIKID, u"42"_s);
    record.setText(Field::EDIT_PASS_EXPIRE, u"<<.05.2031"_s);
    const QJsonObject json = readingToJson(record);

    EXPECT_EQ(json.value(u"format"_s).toInt(), 1);
    EXPECT_EQ(json.value(u"document"_s).toObject().value(u"kind"_s).toString(),
              u"turkish_identity_card_old"_s);
    EXPECT_EQ(json.value(u"document"_s).toObject().value(u"side"_s).toString(), u"front"_s);
    EXPECT_EQ(guestField(json, u"surname"_s).value(u"value"_s).toString(), u"ÇAĞLAYAN"_s);
    EXPECT_EQ(guestField(json, u"given_names"_s).value(u"value"_s).toString(), u"ŞÜKRÜ İHSAN"_s);
    EXPECT_EQ(guestField(json, u"birth_place"_s).value(u"value"_s).toString(), u"IĞDIR"_s);
    EXPECT_EQ(guestField(json, u"birth_date"_s).value(u"value"_s).toString(), u"1990-03-15"_s);
    EXPECT_EQ(guestField(json, u"birth_date"_s).value(u"text"_s).toString(), u"15.03.1990"_s);
    EXPECT_EQ(guestField(json, u"arrival_date"_s).value(u"source"_s).toString(), u"program"_s);
    EXPECT_EQ(guestField(json, u"room_number"_s).value(u"source"_s).toString(), u"clerk"_s);
    EXPECT_EQ(guestField(json, u"surname"_s).value(u"source"_s).toString(), u"page"_s);
    EXPECT_TRUE(guestField(json, u"card_serial_number"_s).value(u"in_doubt"_s).toBool());
    EXPECT_FALSE(guestField(json, u"surname"_s).value(u"in_doubt"_s).toBool());
    // A date that is not whole is given as read, with no ISO value, in doubt.
    EXPECT_TRUE(guestField(json, u"expiry_date"_s).value(u"value"_s).isNull());
    EXPECT_EQ(guestField(json, u"expiry_date"_s).value(u"text"_s).toString(), u"<<.05.2031"_s);
    EXPECT_TRUE(guestField(json, u"expiry_date"_s).value(u"in_doubt"_s).toBool());

    const QStringList empty = emptyKeys(json);
    EXPECT_TRUE(empty.contains(u"document_number"_s));
    EXPECT_TRUE(empty.contains(u"email"_s));
    EXPECT_FALSE(empty.contains(u"surname"_s));

    const QJsonObject correction = json.value(u"corrections"_s).toArray().at(0).toObject();
    EXPECT_EQ(correction.value(u"field"_s).toString(), u"surname"_s);
    EXPECT_EQ(correction.value(u"from"_s).toString(), u"CAGLAYAN"_s);
    EXPECT_EQ(correction.value(u"to"_s).toString(), u"ÇAĞLAYAN"_s);
    EXPECT_EQ(correction.value(u"reason"_s).toString(), u"ad listesi"_s);

    const QJsonObject pictures = json.value(u"pictures"_s).toObject();
    EXPECT_EQ(pictures.value(u"front"_s).toString(), QFileInfo(picture).absoluteFilePath());
    EXPECT_TRUE(pictures.value(u"back"_s).isNull()) << "a picture that is not there is not named";
    EXPECT_EQ(json.value(u"entry_id"_s).toInteger(), 42);
    // The older shape stays beside the new one.
    EXPECT_EQ(json.value(u"fields"_s).toObject().value(u"EDIT_SOYADI"_s).toString(), u"ÇAĞLAYAN"_s);
    EXPECT_EQ(json.value(u"marked"_s).toArray(), QJsonArray{u"EDIT_SERINO"_s});

    EXPECT_EQ(checkReadings({json}), QString());
}

TEST(ReadingFormat, CheckerRefusesWhatBreaksTheFormat)
{
    const QJsonObject good = readingToJson(turkishCardReading());
    QJsonObject noFormat = good;
    noFormat.insert(u"format"_s, 2);
    QJsonObject missingKey = good;
    QJsonArray empty = good.value(u"empty"_s).toArray();
    empty.removeFirst();
    missingKey.insert(u"empty"_s, empty);
    QJsonObject badDate = good;
    QJsonObject guest = good.value(u"guest"_s).toObject();
    QJsonObject birth = guest.value(u"birth_date"_s).toObject();
    birth.insert(u"value"_s, u"15.03.1990"_s);
    guest.insert(u"birth_date"_s, birth);
    badDate.insert(u"guest"_s, guest);
    QJsonObject missingPicture = good;
    missingPicture.insert(u"pictures"_s, QJsonObject{{u"front"_s, u"/nonexistent/kimlik.jpg"_s},
                                                     {u"back"_s, QJsonValue::Null}});
    for (const QJsonObject& bad : {noFormat, missingKey, badDate, missingPicture})
        EXPECT_NE(checkReadings({bad}), QString());
}

// Every sample of the repository read by the real pipeline gives a reading
// the schema accepts, with the same values as the older shape.
class SampleReadings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ocrEngineHost().start();
        ASSERT_NE(ocrEngineHost().engine(), nullptr)
            << dialogs.messages.join(QLatin1Char('\n')).toStdString();
        ProgramState& state = programState();
        state.dateSeparator = u"."_s;
        state.showOriginal = false;
        state.archiveFolder = home.file(u"Archive/"_s);
        QDir().mkpath(state.archiveFolder);
    }
    void TearDown() override { ocrEngineHost().release(); }

    TempProgramFolder home;
    ScriptedDialogs dialogs;
};

TEST_F(SampleReadings, SchemaHoldsForEverySample)
{
    QList<QJsonObject> readings;
    for (const QString folder : {u"zone"_s, u"tr-card"_s}) {
        const QDir dir(QStringLiteral(VESIKON_TEST_DATA_DIR "/") + folder);
        const QStringList images = dir.entryList({u"*.png"_s, u"*.jpg"_s}, QDir::Files, QDir::Name);
        ASSERT_FALSE(images.isEmpty()) << folder.toStdString();
        for (const QString& name : images) {
            SCOPED_TRACE(name.toStdString());
            const ReadingRecord record = readSideFile(dir.filePath(name));
            const QJsonObject json = readingToJson(record);
            readings << json;
            // The archive copy of the side is named and exists.
            const QJsonObject pictures = json.value(u"pictures"_s).toObject();
            const QString side = json.value(u"document"_s).toObject().value(u"side"_s).toString();
            EXPECT_TRUE(QFileInfo::exists(
                pictures.value(side == u"back"_s ? u"back"_s : u"front"_s).toString()));
            // Each value is the field's text, dates in ISO.
            const QJsonObject legacy = json.value(u"fields"_s).toObject();
            for (Field f : formatFields()) {
                const QString key = formatKey(f).toString();
                const QString text = legacy.value(fieldInfo(f).name.toString()).toString();
                const QJsonObject field = guestField(json, key);
                if (text.isEmpty()) {
                    EXPECT_TRUE(emptyKeys(json).contains(key)) << key.toStdString();
                    continue;
                }
                const QJsonValue expected = isDateField(f)
                                                ? (isoDate(text) ? QJsonValue(*isoDate(text))
                                                                 : QJsonValue(QJsonValue::Null))
                                                : QJsonValue(text);
                EXPECT_EQ(field.value(u"value"_s), expected) << key.toStdString();
            }
        }
    }
    EXPECT_EQ(readings.size(), 10);
    EXPECT_EQ(checkReadings(readings), QString());
}

} // namespace
