// SPDX-License-Identifier: Apache-2.0
// The chip's zone as reading fields, and the fields where it and the zone
// read on the page differ.
#include "chip/ChipFields.h"

#include "ChipFiles.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace vesikon::chip;

namespace {

QString fieldText(const std::vector<ChipField>& fields, Field f)
{
    for (const ChipField& c : fields)
        if (c.field == f)
            return c.text;
    return QStringLiteral("(yok)");
}

TEST(ChipFields, ZoneFieldsAreCutAsTheZoneReadersCutThem)
{
    const std::vector<ChipField> p = zoneFields(chiptest::passportZone(), QStringLiteral("."));
    EXPECT_EQ(fieldText(p, Field::EDIT_SOYADI), QStringLiteral("ERIKSSON"));
    EXPECT_EQ(fieldText(p, Field::EDIT_ADI), QStringLiteral("ANNA MARIA"));
    EXPECT_EQ(fieldText(p, Field::EDIT_PASS_NO), QStringLiteral("L898902C3"));
    EXPECT_EQ(fieldText(p, Field::EDIT_PASS_UYRUK), QStringLiteral("UTO"));
    EXPECT_EQ(fieldText(p, Field::EDIT_DOGUMTARIHI), QStringLiteral("12.08.1974"));
    EXPECT_EQ(fieldText(p, Field::EDIT_PASS_EXPIRE), QStringLiteral("15.04.2012"));
    EXPECT_EQ(fieldText(p, Field::EDIT_PASS_CINSIYET), QStringLiteral("F"));
    EXPECT_EQ(fieldText(p, Field::EDIT_PASS_IDNO), QStringLiteral("ZE184226B"));
    EXPECT_EQ(fieldText(p, Field::EDIT_PASS_LINE2), chiptest::passportZone()[1]);

    const std::vector<ChipField> card = zoneFields(chiptest::cardZone(), QStringLiteral("/"));
    EXPECT_EQ(fieldText(card, Field::EDIT_SOYADI), QStringLiteral("YILMAZ"));
    EXPECT_EQ(fieldText(card, Field::EDIT_ADI), QStringLiteral("AHMET MEHMET"));
    EXPECT_EQ(fieldText(card, Field::EDIT_PASS_NO), QStringLiteral("A12B34567"));
    EXPECT_EQ(fieldText(card, Field::EDIT_DOGUMTARIHI), QStringLiteral("01/01/1985"));
    EXPECT_EQ(fieldText(card, Field::EDIT_PASS_LINE3), chiptest::cardZone()[2]);

    const std::vector<ChipField> german =
        zoneFields({QStringLiteral("IDD<<MUSTERMANN<<ERIKA<<<<<<<<<<<<<<"),
                    QStringLiteral("T220001293D<<6408125F2010315<<<<<<<4")},
                   QStringLiteral("."));
    EXPECT_EQ(fieldText(german, Field::EDIT_PASS_UYRUK), QStringLiteral("DEU"));
}

TEST(ChipFields, MismatchesNameTheFieldsThePageReadOtherwise)
{
    const std::vector<ChipField> chip = zoneFields(chiptest::passportZone(), QStringLiteral("."));
    struct Case {
        const char* name;
        std::vector<ChipField> page;
        std::vector<Field> expected;
    };
    const Case cases[] = {
        {"SameInOtherLetters",
         {{Field::EDIT_SOYADI, QStringLiteral("Erİksson")},
          {Field::EDIT_ADI, QStringLiteral("ANNA  MARİA")}},
         {}},
        {"EmptyOnThePage", {{Field::EDIT_PASS_NO, QString()}}, {}},
        {"MisreadNumberAndName",
         {{Field::EDIT_PASS_NO, QStringLiteral("L898902CB")},
          {Field::EDIT_SOYADI, QStringLiteral("ERIKSON")},
          {Field::EDIT_PASS_LINE1, QStringLiteral("P<UTO...")}},
         {Field::EDIT_SOYADI, Field::EDIT_PASS_NO}},
        {"OtherBirthDate",
         {{Field::EDIT_DOGUMTARIHI, QStringLiteral("12.08.1947")}},
         {Field::EDIT_DOGUMTARIHI}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chipMismatches(chip, c.page), c.expected) << c.name;

    ChipReading reading;
    reading.zoneLines = chiptest::passportZone();
    const std::vector<ChipField> page{{Field::EDIT_PASS_UYRUK, QStringLiteral("UTD")}};
    completeChipReading(reading, QStringLiteral("."), &page);
    EXPECT_EQ(reading.mismatches, std::vector<Field>{Field::EDIT_PASS_UYRUK});
    EXPECT_FALSE(reading.fields.empty());
}

} // namespace
