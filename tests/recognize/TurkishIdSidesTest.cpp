// SPDX-License-Identifier: Apache-2.0
// The new Turkish card's back read from its zone, and its two sides made
// one reading.
#include "Printers.h"
#include "app/Reading.h"
#include "recognize/FieldChecks.h"
#include "recognize/TurkishIdCard.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

const QStringList kTurkishBack = {u"I<TURA01B23456612345678950<<<<"_s,
                                  u"9001011F3001019TUR<<<<<<<<<<<6"_s,
                                  u"OZTURK<<AYSE<GUL<<<<<<<<<<<<<<"_s};

class TurkishIdSidesTest : public ::testing::Test {
protected:
    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    Reading reading;
    FieldChecks checks{reading};
};

TEST_F(TurkishIdSidesTest, BackGivesTheIdentityNumberCheckedByItsRule)
{
    const FieldReading good = TurkishIdBackFields(kTurkishBack, u"."_s);
    EXPECT_EQ(good.text(Field::EDIT_TCNO), u"12345678950");
    EXPECT_EQ(good.text(Field::EDIT_BELGETIPI), u"T.C. KİMLİK KARTI");
    applyFieldReading(reading, good);
    EXPECT_FALSE(reading.isMarked(Field::EDIT_TCNO));

    // A number whose own digits do not fit: the zone's digits still fit
    // (the composite is made to), the identity number rule marks it.
    QStringList bad = kTurkishBack;
    bad[0].replace(15, 11, u"12345678951"_s);
    bad[1].replace(29, 1, u"7"_s);
    applyFieldReading(reading, TurkishIdBackFields(bad, u"."_s));
    EXPECT_EQ(reading.text(Field::EDIT_TCNO), u"12345678951");
    EXPECT_TRUE(reading.isMarked(Field::EDIT_TCNO));
}

TEST_F(TurkishIdSidesTest, SidesMergeIntoOneReading)
{
    FieldReading front;
    front.set(Field::EDIT_TCNO, u"12345678950"_s);
    front.set(Field::EDIT_SOYADI, u"ÖZTÜRK"_s);
    front.set(Field::EDIT_ADI, u"AYŞE GÜL"_s);
    front.set(Field::EDIT_DOGUMTARIHI, u"01.01.1990"_s);
    front.set(Field::EDIT_PASS_CINSIYET, u"F"_s);
    front.set(Field::EDIT_PASS_NO, u"A01B23458"_s); // misread; the zone's digit vouches
    front.set(Field::EDIT_PASS_EXPIRE, u"01.01.2030"_s);
    front.set(Field::EDIT_BELGETIPI, u"T.C. KİMLİK KARTI"_s);
    const FieldReading back = TurkishIdBackFields(kTurkishBack, u"."_s);

    FieldReading merged = MergeTurkishIdSides(front, back);
    EXPECT_EQ(merged.text(Field::EDIT_SOYADI), u"ÖZTÜRK") << "Turkish letters from the front";
    EXPECT_FALSE(merged.isMarked(Field::EDIT_SOYADI));
    EXPECT_EQ(merged.text(Field::EDIT_ADI), u"AYŞE GÜL");
    EXPECT_EQ(merged.text(Field::EDIT_PASS_NO), u"A01B23456");
    EXPECT_EQ(merged.text(Field::EDIT_TCNO), u"12345678950");
    EXPECT_EQ(merged.text(Field::EDIT_PASS_IDNO), u"12345678950");

    // A name that does not spell the zone's is kept but marked; a birth date
    // a century off on the zone takes the front's century.
    front.set(Field::EDIT_ADI, u"AYŞE GÖL"_s);
    front.set(Field::EDIT_DOGUMTARIHI, u"01.01.1915"_s);
    FieldReading oldBack = back;
    oldBack.set(Field::EDIT_DOGUMTARIHI, u"01.01.2015"_s); // "150101" in the zone
    merged = MergeTurkishIdSides(front, oldBack);
    EXPECT_EQ(merged.text(Field::EDIT_ADI), u"AYŞE GÖL");
    EXPECT_TRUE(merged.isMarked(Field::EDIT_ADI));
    EXPECT_EQ(merged.text(Field::EDIT_DOGUMTARIHI), u"01.01.1915");
}

// The zone writes a Turkish card's names without their Turkish letters: a
// name from the zone alone stands unmarked only where the name list vouches
// for its spelling; with a front that read no names, the list puts the
// letters back.
TEST_F(TurkishIdSidesTest, ZoneNamesAreMarkedUnlessTheNameListVouches)
{
    struct NameCase {
        QString zoneNames;
        QString surname;
        bool surnameMarked;
        QString given;
        bool givenMarked;
        QString mergedSurname; // with a front that read no names
        QString mergedGiven;
    };
    const NameCase cases[] = {
        {u"ARSLAN<<MEHMET"_s, u"ARSLAN"_s, false, u"MEHMET"_s, false, u"ARSLAN"_s, u"MEHMET"_s},
        {u"YILMAZ<<EMINE"_s, u"YILMAZ"_s, false, u"EMINE"_s, true, u"YILMAZ"_s, u"EMİNE"_s},
        {u"OZTURK<<AYSE<GUL"_s, u"OZTURK"_s, true, u"AYSE GUL"_s, true, u"ÖZTÜRK"_s, u"AYŞE GÜL"_s},
        {u"CAKIR<<ALI"_s, u"CAKIR"_s, true, u"ALI"_s, true, u"ÇAKIR"_s, u"ALİ"_s},
        {u"XQWZ<<MEHMET"_s, u"XQWZ"_s, true, u"MEHMET"_s, false, u"XQWZ"_s, u"MEHMET"_s},
    };
    FieldReading front;
    front.set(Field::EDIT_TCNO, u"12345678950"_s);
    front.set(Field::EDIT_BELGETIPI, u"T.C. KİMLİK KARTI"_s);
    for (const NameCase& c : cases) {
        QStringList lines = kTurkishBack;
        lines[2] = c.zoneNames.leftJustified(30, u'<');
        const FieldReading back = TurkishIdBackFields(lines, u"."_s);
        const std::string name = c.zoneNames.toStdString();
        EXPECT_EQ(back.text(Field::EDIT_SOYADI), c.surname) << name;
        EXPECT_EQ(back.isMarked(Field::EDIT_SOYADI), c.surnameMarked) << name;
        EXPECT_EQ(back.text(Field::EDIT_ADI), c.given) << name;
        EXPECT_EQ(back.isMarked(Field::EDIT_ADI), c.givenMarked) << name;

        const FieldReading merged = MergeTurkishIdSides(front, back);
        EXPECT_EQ(merged.text(Field::EDIT_SOYADI), c.mergedSurname) << name;
        EXPECT_EQ(merged.isMarked(Field::EDIT_SOYADI), c.mergedSurname == u"XQWZ") << name;
        EXPECT_EQ(merged.text(Field::EDIT_ADI), c.mergedGiven) << name;
        EXPECT_FALSE(merged.isMarked(Field::EDIT_ADI)) << name;
    }
}

} // namespace
