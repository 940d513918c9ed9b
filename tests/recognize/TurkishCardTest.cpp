// SPDX-License-Identifier: Apache-2.0
#include "recognize/TurkishCard.h"

#include "Printers.h"
#include "app/ProgramState.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

TEST(TurkishCardTest, DigitFilterReplacesLookalikesAndDropsTheRest)
{
    struct Case {
        QString read;
        QString filtered;
    };
    const Case cases[] = {
        {u"0l.O2.l98O"_s, u"01.02.1980"_s},
        {u"A 12B4S"_s, u"12845"_s},
        {u"QOIlZSGB"_s, u"00112568"_s},
        {u"1234567890-"_s, u"1234567890-"_s},
        {u"01/02/1980"_s, u"01/02/1980"_s},
        {u"ÇŞ xyz"_s, u""_s},
        {u"i o s"_s, u""_s}, // lower-case lookalikes other than l stay letters
    };
    for (const Case& c : cases)
        EXPECT_EQ(DigitFilter(c.read), c.filtered) << c.read.toStdString();
    EXPECT_EQ(DigitsOnly(u"A 12B4S"), u"12845");
    EXPECT_EQ(DigitsOnly(u"1.2-3/4"), u"1234");
}

TEST(TurkishCardTest, DatesFormatOnlyWithEightDigits)
{
    struct Case {
        QString read;
        QString separator;
        QString result;
    };
    const Case cases[] = {
        {u"0l.O2.l98O"_s, u"."_s, u"01.02.1980"_s},
        {u"01/02/1980"_s, u"."_s, u"01.02.1980"_s},
        {u"01-02-1980"_s, u"."_s, u"01.02.1980"_s},
        {u"01021980"_s, u"/"_s, u"01/02/1980"_s},
        {u"1.2.1980"_s, u"."_s, u"1.2.1980"_s},       // seven digits: left as filtered
        {u"01.02.19801"_s, u"."_s, u"01.02.19801"_s}, // nine digits
        {u""_s, u"."_s, u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateDigits(DigitFilter(c.read), c.separator), c.result)
            << c.read.toStdString();
}

TEST(TurkishCardTest, SexComesFromTheFirstFragmentFound)
{
    struct Case {
        QString given;
        QString sex;
    };
    const Case cases[] = {
        {u"MEHMET"_s, u"M"_s}, {u"AYŞE GÜL"_s, u"F"_s},
        {u"SERAP"_s, u"M"_s}, // "ER" of the male list is tested first
        {u"BERNA"_s, u"M"_s},  {u"HALİL"_s, u"M"_s},
        {u"ALI"_s, u""_s}, // dotless I does not match "ALİ"
        {u"ZEYNEP"_s, u"F"_s}, {u"EMİNE"_s, u"F"_s},
        {u"ÖZLEM"_s, u"F"_s},  {u"SÜLEYMAN"_s, u""_s},
        {u"mehmet"_s, u""_s},  {u""_s, u""_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SexFromGivenName(c.given), c.sex) << c.given.toStdString();
    EXPECT_EQ(MaleNameParts.size(), 28u);
    EXPECT_EQ(FemaleNameParts.size(), 19u);
}

// A word whose box is centred on (x, y).
SWord at(const QString& text, int x, int y)
{
    return {text, x - 40, y - 10, x + 40, y + 10};
}

// The front of a card as the engine might read it: the identity number is
// centred on (600, 400), the other texts at their template offsets.
SWords frontWords(const QString& seri = u"U28"_s)
{
    SWords w{at(u"TÜRKİYE CUMHURİYETİ NÜFUS CÜZDANI"_s, 600, 250),
             at(u"78633538610"_s, 600, 400),
             at(u"DOĞAN"_s, 606, 442),
             at(u"EMİNE"_s, 606, 482),
             at(u"ŞEREF"_s, 606, 522),
             at(u"ÖZLEM"_s, 606, 564),
             at(u"ÜSKÜDAR"_s, 510, 603),
             at(u"O7.02.l97O"_s, 702, 603),
             at(u"A 1327B"_s, 730, 361)};
    if (!seri.isNull())
        w.push_back(at(seri, 567, 361));
    return w;
}

class TurkishCardReaderTest : public ::testing::Test {
protected:
    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    Reading reading;
};

TEST_F(TurkishCardReaderTest, FrontFillsAndCleansItsFields)
{
    reading.setText(Field::EDIT_NKO_IL, u"ANKARA"_s);
    const SWords words = frontWords();
    const SideOutcome outcome = ReadCardFront({words, u"/a/kimlik7.jpg"_s, reading});

    EXPECT_EQ(outcome, (SideOutcome{true, SidePlace::Front, true}));
    EXPECT_EQ(reading.text(Field::EDIT_NKO_IL), QString()) << "the front starts a new reading";
    EXPECT_EQ(reading.text(Field::EDIT_TCNO), u"78633538610");
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"DOĞAN");
    EXPECT_EQ(reading.text(Field::EDIT_ADI), u"EMİNE");
    EXPECT_EQ(reading.text(Field::EDIT_BABAADI), u"ŞEREF");
    EXPECT_EQ(reading.text(Field::EDIT_ANAADI), u"ÖZLEM");
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMYERI), u"ÜSKÜDAR");
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMTARIHI), u"07.02.1970");
    EXPECT_EQ(reading.text(Field::EDIT_SERI), u"U28");
    EXPECT_EQ(reading.text(Field::EDIT_SERINO), u"13278");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_UYRUK), u"TC");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_CINSIYET), u"F");
    EXPECT_EQ(reading.text(Field::EDIT_BELGETIPI), u"NÜFUS CUZDANI");
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), u"/a/kimlik7.jpg");
}

TEST_F(TurkishCardReaderTest, SeriesIsCutToALetterAndTwoDigits)
{
    struct Case {
        QString read; // a null text: no word in the series window
        QString seri;
        bool noted; // a look-alike put right, beyond the re-cut
    };
    const Case cases[] = {
        {u"A1"_s, u"A_1"_s, false},   {QString(), u"___"_s, false}, {u"U 28"_s, u"U28"_s, false},
        {u"TGO"_s, u"T60"_s, true},   {u"RO3"_s, u"R03"_s, true},   {u"812"_s, u"B12"_s, true},
        {u"|10"_s, u"|10"_s, false}, // a bar could be I or L: left for the series check
        {u"010"_s, u"010"_s, false}, // 0 could be O, D or Q
    };
    for (const Case& c : cases) {
        const SWords words = frontWords(c.read);
        const SideOutcome outcome = ReadCardFront({words, u"f.jpg"_s, reading});
        EXPECT_EQ(reading.text(Field::EDIT_SERI), c.seri) << c.read.toStdString();
        EXPECT_EQ(outcome.corrections.filter(u"Seri"_s).size(), c.noted ? 1 : 0)
            << c.read.toStdString();
    }
    EXPECT_EQ(CardSeries(u"TGO").note, u"TGO → T60 (seri biçimi)");
}

TEST_F(TurkishCardReaderTest, SerialNumberLeavesItsCaptionOut)
{
    const QString cases[][2] = {{u"NO 62238"_s, u"62238"_s},
                                {u"No:03782"_s, u"03782"_s},
                                {u"no 12049"_s, u"12049"_s},
                                {u"A 1327B"_s, u"13278"_s}};
    for (const auto& c : cases) {
        SWords words = frontWords();
        words[8].text = c[0];
        ReadCardFront({words, u"f.jpg"_s, reading});
        EXPECT_EQ(reading.text(Field::EDIT_SERINO), c[1]) << c[0].toStdString();
    }
}

TEST_F(TurkishCardReaderTest, DateUsesTheProgramSeparatorAndNumberKeepsStrayMarks)
{
    ReadOptions options;
    options.dateSeparator = u"/"_s;
    SWords words = frontWords();
    words[1].text = u"78633-538610"_s;
    ReadCardFront({words, u"f.jpg"_s, reading, nullptr, {}, {}, options});
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMTARIHI), u"07/02/1970");
    EXPECT_EQ(reading.text(Field::EDIT_TCNO), u"78633-538610");
}

TEST_F(TurkishCardReaderTest, UnknownGivenNameKeepsTheSexField)
{
    SWords words = frontWords();
    words[3].text = u"SÜLEYMAN"_s;
    ReadCardFront({words, u"f.jpg"_s, reading});
    EXPECT_EQ(reading.text(Field::EDIT_PASS_CINSIYET), QString());
}

TEST_F(TurkishCardReaderTest, BackAddsToTheFrontReading)
{
    const SWords front = frontWords();
    ReadCardFront({front, u"/a/on.jpg"_s, reading});

    // The family number is centred on (800, 700); the rest at their offsets.
    const SWords back{
        at(u"EVLİ"_s, 658, 554),       at(u"İSLAM"_s, 789, 552), at(u"AB RH-"_s, 920, 553),
        at(u"DİYARBAKIR"_s, 703, 604), at(u"SUR"_s, 886, 606),   at(u"CEVATPAŞA"_s, 797, 652),
        at(u"9O95"_s, 671, 701),       at(u"l96"_s, 795, 705),   at(u"7O3l"_s, 920, 700),
        at(u"SUR"_s, 704, 745),        at(u"KAYIP"_s, 887, 749), at(u"831887"_s, 703, 796)};
    const SideOutcome outcome = ReadCardBack({back, u"/a/arka.jpg"_s, reading});

    EXPECT_EQ(outcome, (SideOutcome{false, SidePlace::Back, true}));
    EXPECT_EQ(reading.text(Field::EDIT_TCNO), u"78633538610") << "the front stays";
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), u"/a/on.jpg");
    EXPECT_EQ(reading.text(Field::EDIT_ARKAYUZ), u"/a/arka.jpg");
    EXPECT_EQ(reading.text(Field::EDIT_NKO_IL), u"DİYARBAKIR");
    EXPECT_EQ(reading.text(Field::EDIT_NKO_ILCE), u"SUR");
    EXPECT_EQ(reading.text(Field::EDIT_NKO_MAHALLEKOY), u"CEVATPAŞA");
    EXPECT_EQ(reading.text(Field::EDIT_NKO_CILTNO), u"9095");
    EXPECT_EQ(reading.text(Field::EDIT_NKO_AILESIRANO), u"196");
    EXPECT_EQ(reading.text(Field::EDIT_NKO_SIRANO), u"7031");
    EXPECT_EQ(reading.text(Field::EDIT_MEDENIHALI), u"EVLİ");
    EXPECT_EQ(reading.text(Field::EDIT_KANGRUBU), u"AB RH-");
    EXPECT_EQ(reading.text(Field::EDIT_BELGETIPI), u"NÜFUS CUZDANI");
}

TEST_F(TurkishCardReaderTest, NumberKeepsItsWordWhenTheWindowCatchesTheCaptionBelow)
{
    // The family line number is centred on (800, 700); the caption of the
    // row below reaches into the line number's window after it.
    const SWords back{
        at(u"EVLİ"_s, 658, 554),       at(u"İSLAM"_s, 789, 552), at(u"AB RH-"_s, 920, 553),
        at(u"DİYARBAKIR"_s, 703, 604), at(u"SUR"_s, 886, 606),   at(u"CEVATPAŞA"_s, 797, 652),
        at(u"9O95"_s, 671, 701),       at(u"l96"_s, 795, 705),   at(u"7O3l"_s, 920, 700),
        {u"VERİLİŞ NEDENİ"_s, 880, 708, 980, 722}};
    ReadCardBack({back, u"/a/arka.jpg"_s, reading});
    EXPECT_EQ(reading.text(Field::EDIT_NKO_SIRANO), u"7031");
    EXPECT_EQ(reading.text(Field::EDIT_NKO_AILESIRANO), u"196");
}

TEST_F(TurkishCardReaderTest, LostLettersAndRunTogetherValuesArePutRightAndNoted)
{
    // The front: a given name and a birthplace whose dots the OCR lost.
    SWords front = frontWords();
    front[3].text = u"ELIF"_s;
    front[6].text = u"USKUDAR"_s;
    const SideOutcome frontOutcome = ReadCardFront({front, u"/a/on.jpg"_s, reading});
    EXPECT_EQ(reading.text(Field::EDIT_ADI), u"ELİF");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_CINSIYET), u"F") << "the sex from the restored name";
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMYERI), u"ÜSKÜDAR");
    EXPECT_EQ(frontOutcome.corrections,
              (QStringList{u"Adı: ELIF → ELİF (ad listesi)"_s,
                           u"Doğum Yeri: USKUDAR → ÜSKÜDAR (il/ilçe listesi)"_s}));

    // The back: province and district read as one phrase across both
    // windows, the blood group as one word.
    const SWords back{
        at(u"EVLİ"_s, 658, 554),      at(u"İSLAM"_s, 789, 552),
        at(u"ARH-"_s, 920, 553),      {u"KAHRAMANMARAŞ _ ELBiSTAN"_s, 663, 594, 926, 614},
        at(u"CEVATPAŞA"_s, 797, 652), at(u"9O95"_s, 671, 701),
        at(u"l96"_s, 795, 705),       at(u"7O3l"_s, 920, 700)};
    const SideOutcome backOutcome = ReadCardBack({back, u"/a/arka.jpg"_s, reading});
    EXPECT_EQ(reading.text(Field::EDIT_NKO_IL), u"KAHRAMANMARAŞ");
    EXPECT_EQ(reading.text(Field::EDIT_NKO_ILCE), u"ELBİSTAN");
    EXPECT_EQ(reading.text(Field::EDIT_KANGRUBU), u"A RH-");
    EXPECT_FALSE(reading.isMarked(Field::EDIT_KANGRUBU));
    EXPECT_EQ(backOutcome.corrections.size(), 3) << backOutcome.corrections.join(u'\n').toStdString();
    EXPECT_TRUE(backOutcome.corrections.contains(u"Kan: ARH- → A RH- (kan grupları)"_s));

    // A blood group outside the set stays as read, marked.
    SWords unreadable = back;
    unreadable[2].text = u"X?"_s;
    ReadCardBack({unreadable, u"/a/arka.jpg"_s, reading});
    EXPECT_EQ(reading.text(Field::EDIT_KANGRUBU), u"X?");
    EXPECT_TRUE(reading.isMarked(Field::EDIT_KANGRUBU));
}

} // namespace
