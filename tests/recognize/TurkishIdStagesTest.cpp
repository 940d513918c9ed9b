// SPDX-License-Identifier: Apache-2.0
// Stages of the new Turkish card's front reader taken alone: the label
// matching the engine's misreads are allowed in, the serial number's places,
// and the rows and columns a side's values place, where the second looks
// are cut.
#include "Printers.h"
#include "recognize/TurkishIdCardDetail.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace vesikon::turkish_id;
using namespace vesikon::turkish_id::detail;
using namespace Qt::StringLiterals;

namespace {

// A short label word must be read exactly, a longer one may have a letter
// wrong, a long one two; a label is found only where a word begins.
TEST(TurkishIdStagesTest, LabelWordsAllowMisreadsByTheirLength)
{
    struct Case {
        QString text;
        QStringView label;
        qsizetype start; // -1: not found
    };
    const Case cases[] = {
        {u"Soyadı / Surname"_s, u"Soyadı", 0},
        {u"Soyadi / Surname"_s, u"Soyadı", 0}, // one letter wrong in six
        {u"Soyadı / Surname"_s, u"Surname", 9},
        {u"Adı / Given Name(s)"_s, u"Adı", 0},
        {u"Ad1 / Given"_s, u"Adı", -1}, // three letters: exactly
        {u"BabaAdı"_s, u"Adı", -1},     // inside a word
        {u"Cinsiyet1 / Gender"_s, u"Cinsiyeti", 0},
        {u"T.C. Kimlik No"_s, u"Kimlik No", 5},
        {u"Date 0f Blrth"_s, u"Date of Birth", 0},  // two wrong in thirteen
        {u"Dote 0f Blrth"_s, u"Date of Birth", -1}, // three
        {u"Son Geçerlilik / Valid Until"_s, u"Doğum Tarihi", -1},
    };
    for (const Case& c : cases) {
        const TextMatch m = findLabelWords(c.text, c.label);
        EXPECT_EQ(m.start, c.start)
            << c.text.toStdString() << " / " << c.label.toString().toStdString();
    }
    EXPECT_TRUE(holdsLabel(u"Soyadi / Surnane"_s));
    EXPECT_FALSE(holdsLabel(u"ÖZTÜRK"_s));
    EXPECT_FALSE(holdsLabel(u"12345678950"_s));
}

// The serial "A00A00000": a letter, two digits, a letter, five digits; what
// an engine reads in a place of the other kind is put right, in doubt where
// it could stand for more than one character.
TEST(TurkishIdStagesTest, SerialNumberIsPutRightByItsPlaces)
{
    struct Case {
        QString read;
        QString text;
        bool fits;
        bool doubtful;
        int digitsRead;
    };
    const Case cases[] = {
        {u"A01B23456"_s, u"A01B23456"_s, true, false, 7},
        {u"A01 B23456"_s, u"A01B23456"_s, true, false, 7},
        {u"AO1B2345G"_s, u"A01B23456"_s, true, false, 5}, // O and G in digit places
        {u"5O1Z23456"_s, u"S01Z23456"_s, true, false, 6}, // a 5 in a letter place is an S
        {u"101B23456"_s, u"I01B23456"_s, true, true, 7},  // a 1 may be I or L
        {u"A01M23456"_s, u"A01M23456"_s, true, true, 7},  // M and H are taken for each other
        {u"A01B2345"_s, u"A01B2345"_s, false, false, 0},  // a place short
        {u"A01B2345#"_s, u"A01B2345#"_s, false, false, 6},
    };
    for (const Case& c : cases) {
        const SerialRead s = serialNumber(c.read);
        EXPECT_EQ(s.text, c.text) << c.read.toStdString();
        EXPECT_EQ(s.fits, c.fits) << c.read.toStdString();
        EXPECT_EQ(s.doubtful, c.doubtful) << c.read.toStdString();
        EXPECT_EQ(s.digitsRead, c.digitsRead) << c.read.toStdString();
    }
}

FoundValue valueAt(const QString& text, int x, int middle, bool guessed = false)
{
    FoundValue v;
    v.text = text;
    v.box = {text, x, middle - 10, x + 100, middle + 10};
    v.guessed = guessed;
    return v;
}

// The values found place the card's rows (the number's row 0, the names'
// 1 and 2, the birth date's 3) and columns; a value placed by its place
// alone places nothing. A field neither read nor labelled is looked at in
// its row and column.
TEST(TurkishIdStagesTest, ValuesPlaceTheRowsWhereTheMissedFieldsAreLookedAt)
{
    constexpr double pitch = 40, top = 100;
    FrontPlaces places;
    places.found[Field::EDIT_TCNO] = valueAt(u"12345678950"_s, 200, int(top));
    places.found[Field::EDIT_SOYADI] = valueAt(u"ÖZTÜRK"_s, 200, int(top + pitch));
    places.found[Field::EDIT_DOGUMTARIHI] = valueAt(u"01.01.1990"_s, 200, int(top + 3 * pitch));
    // Guessed a row off: it must not move the rows.
    places.found[Field::EDIT_PASS_CINSIYET] = valueAt(u"K"_s, 420, int(top + 2 * pitch), true);

    const std::optional<FrontRows> rows = frontRows({}, places);
    ASSERT_TRUE(rows);
    EXPECT_NEAR(rows->top, top, 1e-9);
    EXPECT_NEAR(rows->pitch, pitch, 1e-9);
    ASSERT_TRUE(rows->columnLeft[0] && rows->columnLeft[1]);
    EXPECT_EQ(*rows->columnLeft[0], 200);
    // Nothing of the second column read: it stands where the card prints it.
    EXPECT_NEAR(*rows->columnLeft[1], 200 + kFront.columnsApart.value * pitch, 1e-9);

    // The given names are looked at in row 2, between the surname and the
    // birth date; the expiry in row 4 of the second column.
    const FieldPrint given{Field::EDIT_ADI, u"ABC", 16};
    const std::optional<FrontFieldLook> look = lookInRow(*rows, given);
    ASSERT_TRUE(look);
    EXPECT_TRUE(look->inRow);
    EXPECT_EQ(look->value.x1, 200);
    EXPECT_GT(look->value.y1, places.found[Field::EDIT_SOYADI].box.y2);
    EXPECT_LT(look->value.y2, places.found[Field::EDIT_DOGUMTARIHI].box.y1);
    EXPECT_LT(look->value.x2, *rows->columnLeft[1]) << "cut before the second column";

    const FieldPrint expiry{Field::EDIT_PASS_EXPIRE, u"0123456789.", 10};
    const std::optional<FrontFieldLook> expiryLook = lookInRow(*rows, expiry);
    ASSERT_TRUE(expiryLook);
    EXPECT_EQ(expiryLook->value.x1, int(std::lround(*rows->columnLeft[1])));
    EXPECT_GT(expiryLook->value.y1, places.found[Field::EDIT_DOGUMTARIHI].box.y2);

    // One row alone places nothing.
    FrontPlaces oneRow;
    oneRow.found[Field::EDIT_TCNO] = places.found[Field::EDIT_TCNO];
    EXPECT_FALSE(frontRows({}, oneRow));
}

// Only the second column read (the first taken in with the photo): the
// first stands where the card prints it, left of the second.
TEST(TurkishIdStagesTest, SecondColumnAlonePlacesTheFirst)
{
    FrontPlaces places;
    places.found[Field::EDIT_PASS_CINSIYET] = valueAt(u"K / F"_s, 400, 220);
    places.found[Field::EDIT_PASS_EXPIRE] = valueAt(u"01.01.2030"_s, 400, 260);
    const std::optional<FrontRows> rows = frontRows({}, places);
    ASSERT_TRUE(rows);
    EXPECT_NEAR(rows->pitch, 40, 1e-9);
    EXPECT_NEAR(rows->top, 100, 1e-9);
    ASSERT_TRUE(rows->columnLeft[0]);
    EXPECT_NEAR(*rows->columnLeft[0], 400 - kFront.columnsApart.value * 40, 1e-9);
    EXPECT_EQ(printedRow(Field::EDIT_PASS_CINSIYET), 3);
    EXPECT_EQ(printedRow(Field::EDIT_BELGETIPI), -1);
}

} // namespace
