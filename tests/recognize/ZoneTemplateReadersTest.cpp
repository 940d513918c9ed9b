// SPDX-License-Identifier: Apache-2.0
// The passport and the German and Belgian cards read through their
// template: the zone lines cut into their fields, and the marks check digits
// and doubtful cells set.
#include "recognize/ZoneDocument.h"

#include "Printers.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "recognize/FieldChecks.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

QString padded(const QString& s, int length)
{
    return s + QString(length - s.size(), u'<');
}

class ZoneReaderTest : public ::testing::Test {
protected:
    ZoneReaderTest()
    {
        setStatusSink([this](const QString& s) { statuses << s; });
    }
    ~ZoneReaderTest() override
    {
        setStatusSink({});
        programState().dateSeparator = u"."_s;
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    Reading reading;
    QStringList statuses;
};

TEST_F(ZoneReaderTest, PassportLinesGiveTheirFields)
{
    PassYerlestir(reading, u"P<TURORNEK<<BIRINCI<IKINCI<<<<<<<<<<<<<<<<<<"_s,
                  u"U554233916TUR6602211<3204119<<64363226316<24"_s);
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"ORNEK");
    EXPECT_EQ(reading.text(Field::EDIT_ADI), u"BIRINCI IKINCI");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_NO), u"U55423391");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_UYRUK), u"TUR");
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMTARIHI), u"21.02.1966");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_CINSIYET), QString()) << "sex '<' stays empty";
    EXPECT_EQ(reading.text(Field::EDIT_PASS_IDNO), u"64363226316");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_EXPIRE), u"11.04.2032");
}

TEST_F(ZoneReaderTest, PassportLinesWithSpacesAndShortNumber)
{
    // The engine's spaces go; fillers inside the number and nationality go.
    PassYerlestir(reading, padded(u"P<D<<WEISS<<KLAUS<PETER"_s, 44),
                  u"C0307597<2D<<5707244M2612055<<<<<<<<<<<<<<00"_s.insert(10, u' '));
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"WEISS");
    EXPECT_EQ(reading.text(Field::EDIT_ADI), u"KLAUS PETER");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_NO), u"C0307597");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_UYRUK), u"D");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_CINSIYET), u"M");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_IDNO), QString());
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMTARIHI), u"24.07.1957");
}

TEST_F(ZoneReaderTest, EmptyPassportLinesGiveUnderscores)
{
    PassYerlestir(reading, QString(), QString());
    EXPECT_EQ(reading.text(Field::EDIT_PASS_NO), QString(9, u'_'));
    EXPECT_EQ(reading.text(Field::EDIT_PASS_UYRUK), u"___");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_CINSIYET), u"_");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_IDNO), QString(14, u'_'));
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMTARIHI), u"__.__.20__");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_EXPIRE), u"__.__.20__");
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), QString(38, u'_'));
    EXPECT_EQ(reading.text(Field::EDIT_ADI), u"_");
}

TEST_F(ZoneReaderTest, DatesUseTheProgramSeparator)
{
    PassYerlestir(reading, QString(), u"U554233916TUR6602211F3204119<<64363226316<24"_s, u"/"_s);
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMTARIHI), u"21/02/1966");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_EXPIRE), u"11/04/2032");
}

TEST_F(ZoneReaderTest, GermanLinesGiveNamesNumberBirthAndNationality)
{
    reading.setText(Field::EDIT_PASS_CINSIYET, u"F"_s);
    reading.setText(Field::EDIT_PASS_EXPIRE, u"01.01.2030"_s);
    AlmanKimligiYerlestir(reading, padded(u"IDD<<HARTMANN<<PETRA"_s, 36),
                          u"1630201274D<<3912088<2809140<<<<<<<6"_s);
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"HARTMANN");
    EXPECT_EQ(reading.text(Field::EDIT_ADI), u"PETRA");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_NO), u"163020127");
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMTARIHI), u"08.12.1939");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_UYRUK), u"DEU");
    // Sex and expiry the reading holds stay.
    EXPECT_EQ(reading.text(Field::EDIT_PASS_CINSIYET), u"F");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_EXPIRE), u"01.01.2030");

    // Empty, they take the zone's expiry, and its sex where it has one
    // (the older cards print a filler there).
    for (const auto& [sexCell, sex] : {std::pair{u'<', u""_s}, std::pair{u'F', u"F"_s}}) {
        reading.setText(Field::EDIT_PASS_CINSIYET, QString());
        reading.setText(Field::EDIT_PASS_EXPIRE, QString());
        QString line2 = u"1630201274D<<3912088<2809140<<<<<<<6"_s;
        line2[20] = sexCell;
        AlmanKimligiYerlestir(reading, padded(u"IDD<<HARTMANN<<PETRA"_s, 36), line2);
        EXPECT_EQ(reading.text(Field::EDIT_PASS_EXPIRE), u"14.09.2028");
        EXPECT_EQ(reading.text(Field::EDIT_PASS_CINSIYET), sex);
    }

    // The nationality is the zone's: Germany's "D<<" is written DEU.
    AlmanKimligiYerlestir(reading, padded(u"IDD<<OH<<EVA"_s, 36),
                          u"1630201274UTO3912088<2809140<<<<<<<6"_s);
    EXPECT_EQ(reading.text(Field::EDIT_PASS_UYRUK), u"UTO");
}

TEST_F(ZoneReaderTest, BelgianLinesGiveTheirFields)
{
    BelcikaKimligiYerlestir(reading, u"IDBEL590019713<2<<<<<<<<<<<<<<"_s,
                            u"8512317F2608014BEL<<<<<<<<<<<8"_s,
                            padded(u"VAN<DEN<BOSSCHE<<ANNEL"_s, 30));
    EXPECT_EQ(reading.text(Field::EDIT_PASS_NO), u"590019713");
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"VAN DEN BOSSCHE");
    EXPECT_EQ(reading.text(Field::EDIT_ADI), u"ANNEL");
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMTARIHI), u"31.12.1985");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_EXPIRE), u"01.08.2026");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_CINSIYET), u"F");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_UYRUK), u"BEL");
}

TEST_F(ZoneReaderTest, BelgianSexOtherThanMOrFLeavesTheField)
{
    BelcikaKimligiYerlestir(reading, QString(), u"8512317<2608014BEL<<<<<<<<<<<8"_s, QString());
    EXPECT_EQ(reading.text(Field::EDIT_PASS_CINSIYET), QString());
    reading.setText(Field::EDIT_PASS_CINSIYET, u"M"_s);
    BelcikaKimligiYerlestir(reading, QString(), u"8512317X2608014BEL<<<<<<<<<<<8"_s, QString());
    EXPECT_EQ(reading.text(Field::EDIT_PASS_CINSIYET), u"M");
}

SWords passportWords()
{
    return {{u"PASSPORT"_s, 100, 100, 300, 130},
            {u"P<TURORNEK<<BIRINCI<IKINCI<<<<<<<<<<<<<<<<<<"_s, 100, 490, 900, 510},
            {u"U554233916TUR6602211F3204119<<64363226316<24"_s, 100, 512, 900, 532}};
}

TEST_F(ZoneReaderTest, ReadPassportClearsFillsAndPlacesTheFront)
{
    reading.setText(Field::EDIT_TCNO, u"12345678901"_s);
    reading.setText(Field::EDIT_ARKAYUZ, u"/old/back.jpg"_s);
    const SWords words = passportWords();
    const SideOutcome outcome = ReadPassport({words, u"/a/kimlik1.jpg"_s, reading});

    EXPECT_EQ(outcome, (SideOutcome{true, SidePlace::Front, true, {},
                                    {u"Pasaport Formatında Yerleştiriliyor..."_s}}));
    EXPECT_EQ(reading.text(Field::EDIT_TCNO), QString()) << "cleared first";
    EXPECT_EQ(reading.text(Field::EDIT_ARKAYUZ), QString());
    EXPECT_EQ(reading.text(Field::EDIT_NULL), QString()) << "clearing empties the sink too";
    EXPECT_EQ(reading.text(Field::EDIT_PASS_LINE1), words[1].text);
    EXPECT_EQ(reading.text(Field::EDIT_PASS_LINE2), words[2].text);
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"ORNEK");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_CINSIYET), u"F");
    EXPECT_EQ(reading.text(Field::EDIT_BELGETIPI), u"PASAPORT");
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), u"/a/kimlik1.jpg");
    EXPECT_TRUE(statuses.isEmpty()) << "the status line is the desk's";
}

TEST_F(ZoneReaderTest, FailingCheckDigitsMarkTheirFieldsUntilTheClerkChangesThem)
{
    FieldChecks checks(reading);
    struct Case {
        const char* name;
        QString line2;
        std::vector<Field> marked;
    };
    const QString good = u"U554233916TUR6602211F3204119<<64363226316<24"_s;
    const Case cases[] = {
        {"every digit fits", good, {}},
        {"document number digit", QString(good).replace(9, 1, u'7'), {Field::EDIT_PASS_NO}},
        {"birth date digit", QString(good).replace(19, 1, u'5'), {Field::EDIT_DOGUMTARIHI}},
        {"expiry date digit", QString(good).replace(27, 1, u'0'), {Field::EDIT_PASS_EXPIRE}},
    };
    for (const Case& c : cases) {
        const SWords words{{u"P<TURORNEK<<BIRINCI<IKINCI<<<<<<<<<<<<<<<<<<"_s, 100, 490, 900, 510},
                           {c.line2, 100, 512, 900, 532}};
        ReadPassport({words, u"p.jpg"_s, reading});
        for (Field f : {Field::EDIT_PASS_NO, Field::EDIT_DOGUMTARIHI, Field::EDIT_PASS_EXPIRE}) {
            const bool expected = std::find(c.marked.begin(), c.marked.end(), f) != c.marked.end();
            EXPECT_EQ(reading.isMarked(f), expected)
                << c.name << " " << fieldInfo(f).name.toString().toStdString();
        }
        EXPECT_EQ(reading.text(Field::EDIT_PASS_NO), u"U55423391") << "the text stays as read";
    }
    // The clerk's correction lifts the doubt.
    reading.setText(Field::EDIT_PASS_EXPIRE, u"11.04.2033"_s);
    EXPECT_FALSE(reading.isMarked(Field::EDIT_PASS_EXPIRE));
}

TEST_F(ZoneReaderTest, CellsTheGlyphReaderDoubtsMarkTheFieldsCutFromThem)
{
    FieldChecks checks(reading);
    const QString line1 = u"P<TURORNEK<<BIRINCI<IKINCI<<<<<<<<<<<<<<<<<<"_s;
    const QString line2 = u"U554233916TUR6602211F3204119<<64363226316<24"_s;
    struct Case {
        const char* name;
        int line;
        int cell;
        std::vector<Field> marked;
    };
    const Case cases[] = {
        {"no cell in doubt", 0, -1, {}},
        {"surname", 0, 7, {Field::EDIT_SOYADI}},
        {"given names", 0, 14, {Field::EDIT_ADI}},
        {"nationality", 1, 11, {Field::EDIT_PASS_UYRUK}},
        {"sex", 1, 20, {Field::EDIT_PASS_CINSIYET}},
        {"personal number", 1, 30, {Field::EDIT_PASS_IDNO}},
        {"birth date", 1, 15, {Field::EDIT_DOGUMTARIHI}},
        {"issuing state: no reading field", 0, 3, {}},
    };
    const Field watched[] = {Field::EDIT_SOYADI,     Field::EDIT_ADI,
                             Field::EDIT_PASS_UYRUK, Field::EDIT_PASS_CINSIYET,
                             Field::EDIT_PASS_IDNO,  Field::EDIT_DOGUMTARIHI,
                             Field::EDIT_PASS_NO,    Field::EDIT_PASS_EXPIRE};
    for (const Case& c : cases) {
        ZoneReading zone;
        zone.format = ZoneFormat::TD3;
        for (const QString& text : {line1, line2})
            zone.lines.push_back({text, {}, {}, std::vector<bool>(44, false)});
        if (c.cell >= 0)
            zone.lines[size_t(c.line)].doubtful[size_t(c.cell)] = true;
        const SWords words{{line1, 100, 490, 900, 510}, {line2, 100, 512, 900, 532}};
        ReadPassport({words, u"p.jpg"_s, reading, &zone});
        for (Field f : watched) {
            const bool expected = std::find(c.marked.begin(), c.marked.end(), f) != c.marked.end();
            EXPECT_EQ(reading.isMarked(f), expected)
                << c.name << " " << fieldInfo(f).name.toString().toStdString();
        }
    }

    // Lines the template took from elsewhere than the glyph reader's zone
    // get no marks from its cells.
    ZoneReading other;
    other.format = ZoneFormat::TD3;
    other.lines.push_back({QString(line1).replace(7, 1, u'X'), {}, {}, {}});
    other.lines.push_back({line2, {}, {}, {}});
    other.lines[0].doubtful.assign(44, true);
    other.lines[1].doubtful.assign(44, true);
    ReadPassport(
        {{{line1, 100, 490, 900, 510}, {line2, 100, 512, 900, 532}}, u"p.jpg"_s, reading, &other});
    EXPECT_FALSE(reading.isMarked(Field::EDIT_SOYADI));

    // The clerk's correction lifts the doubt.
    ZoneReading doubtedName;
    doubtedName.format = ZoneFormat::TD3;
    for (const QString& text : {line1, line2})
        doubtedName.lines.push_back({text, {}, {}, std::vector<bool>(44, true)});
    const SWords words{{line1, 100, 490, 900, 510}, {line2, 100, 512, 900, 532}};
    ReadPassport({words, u"p.jpg"_s, reading, &doubtedName});
    ASSERT_TRUE(reading.isMarked(Field::EDIT_ADI));
    reading.setText(Field::EDIT_ADI, u"BİRİNCİ İKİNCİ"_s);
    EXPECT_FALSE(reading.isMarked(Field::EDIT_ADI));
}

TEST_F(ZoneReaderTest, FieldsFromALineTheTemplateDidNotFindAreMarked)
{
    FieldChecks checks(reading);
    // Only the second line was found: the first is all "_" after alignment.
    const SWords words{{u"U554233916TUR6602211F3204119<<64363226316<24"_s, 100, 512, 900, 532}};
    ReadPassport({words, u"p.jpg"_s, reading});
    EXPECT_TRUE(reading.text(Field::EDIT_SOYADI).startsWith(u"___"_s));
    EXPECT_TRUE(reading.isMarked(Field::EDIT_SOYADI));
    EXPECT_FALSE(reading.isMarked(Field::EDIT_PASS_NO)) << "the second line is whole";
    EXPECT_FALSE(reading.isMarked(Field::EDIT_PASS_UYRUK));
}

// Fillers of the names' end read as letters ("ANNA<MARIA<<<<<MLC<<<"):
// the given names are in doubt, though no check digit covers them.
TEST_F(ZoneReaderTest, LettersBehindTheNamesFillersMarkTheGivenNames)
{
    const QString line2 = u"L898902C36UTO7408122F1204159ZE184226B<<<<<10"_s;
    for (const auto& [line1, marked] :
         {std::pair{u"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<MLC<<<<<<<MLC<<"_s, true},
          std::pair{u"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"_s, false}}) {
        const QStringList lines = PassYerlestir(reading, line1, line2);
        MarkDoubtfulZoneFields(reading, lines);
        EXPECT_EQ(reading.isMarked(Field::EDIT_ADI), marked) << line1.toStdString();
        EXPECT_FALSE(reading.isMarked(Field::EDIT_SOYADI)) << line1.toStdString();
    }
}

TEST_F(ZoneReaderTest, PassportNationalityThatNamesNoStateIsMarked)
{
    FieldChecks checks(reading);
    const QString line1 = u"P<GBRUNITED<KINGDOM<TWENTY<SIX<<JODIE<PIPPA<"_s;
    for (const auto& [nationality, marked] :
         {std::pair{u"GBR"_s, false}, {u"QBM"_s, true}, {u"D<<"_s, false}}) {
        const QString line2 = u"1071828900"_s + nationality + u"8501178F1601312<<<<<<<<<<<<<<06"_s;
        ReadPassport(
            {{{line1, 100, 490, 900, 510}, {line2, 100, 512, 900, 532}}, u"p.jpg"_s, reading});
        EXPECT_EQ(reading.isMarked(Field::EDIT_PASS_UYRUK), marked) << nationality.toStdString();
    }
}

TEST_F(ZoneReaderTest, FrontPreparationKeepsTheReadingWhenAskedTo)
{
    const SWords words = passportWords();
    struct Case {
        const char* name;
        QString setting;
        QString type;
        bool cleared;
    };
    const Case cases[] = {
        {"setting on", u"1"_s, u"NÜFUS CUZDANI"_s, true},
        {"setting off", u"0"_s, u"NÜFUS CUZDANI"_s, false},
        {"setting not exactly 1", u"yes"_s, u""_s, false},
        {"image stored without reading", u"1"_s, u"Sadece Kaydet !"_s, false},
    };
    for (const Case& c : cases) {
        ReadOptions options;
        options.frontClearsFirst = isOn(c.setting);
        reading.clear();
        reading.setText(Field::EDIT_TCNO, u"12345678901"_s);
        reading.setText(Field::EDIT_BELGETIPI, c.type);
        const SideOutcome outcome =
            ReadPassport({words, u"x.jpg"_s, reading, nullptr, {}, {}, options});
        EXPECT_EQ(outcome.sideViewsCleared, c.cleared) << c.name;
        EXPECT_EQ(reading.text(Field::EDIT_TCNO).isEmpty(), c.cleared) << c.name;
        EXPECT_EQ(reading.text(Field::EDIT_BELGETIPI), u"PASAPORT") << c.name;
    }
}

TEST_F(ZoneReaderTest, GermanAndBelgianReadersSetTheirType)
{
    const SWords german{{padded(u"IDD<<HARTMANN<<PETRA"_s, 36), 100, 490, 700, 510},
                        {u"1630201274D<<3912088<2809140<<<<<<<6"_s, 100, 512, 700, 532}};
    EXPECT_EQ(ReadGermanCard({german, u"g.jpg"_s, reading}).place, SidePlace::Front);
    EXPECT_EQ(reading.text(Field::EDIT_BELGETIPI), u"Alman Kimliği");
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"HARTMANN");
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), u"g.jpg");

    const SWords belgian{{u"IDBEL590019713<2<<<<<<<<<<<<<<"_s, 100, 490, 600, 510},
                         {u"8512317F2608014BEL<<<<<<<<<<<8"_s, 100, 512, 600, 532},
                         {padded(u"VAN<DEN<BOSSCHE<<ANNEL"_s, 30), 100, 534, 600, 554}};
    EXPECT_EQ(ReadBelgianCard({belgian, u"b.jpg"_s, reading}).place, SidePlace::Front);
    EXPECT_EQ(reading.text(Field::EDIT_BELGETIPI), u"Belçika Kimliği");
    EXPECT_EQ(reading.text(Field::EDIT_PASS_LINE3), belgian[2].text);
    EXPECT_EQ(reading.text(Field::EDIT_ADI), u"ANNEL");
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), u"b.jpg");
}

} // namespace
