// SPDX-License-Identifier: Apache-2.0
// Zone documents of any state read from their zone alone: zone lines to
// reading fields per format, and the kind a zone decides.
#include "recognize/ZoneDocument.h"

#include "Printers.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "recognize/FieldChecks.h"
#include "recognize/KindDetection.h"
#include "ocr/zone/ZoneCheck.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

using Expected = std::map<Field, QString>;

struct ZoneCase {
    const char* name;
    QStringList lines;
    Expected fields;
    std::vector<Field> marked;
};

// The fields the zone reader fills, to compare in full.
constexpr Field kZoneFields[] = {Field::EDIT_SOYADI,      Field::EDIT_ADI,
                                 Field::EDIT_PASS_NO,     Field::EDIT_PASS_UYRUK,
                                 Field::EDIT_DOGUMTARIHI, Field::EDIT_PASS_CINSIYET,
                                 Field::EDIT_PASS_IDNO,   Field::EDIT_PASS_EXPIRE};

const QStringList kUtopiaTd1 = {u"I<UTOD231458907<<<<<<<<<<<<<<<"_s,
                                u"7408122F1204159UTO<<<<<<<<<<<6"_s,
                                u"ERIKSSON<<ANNA<MARIA<<<<<<<<<<"_s};
const QStringList kTurkishBack = {u"I<TURA01B23456612345678950<<<<"_s,
                                  u"9001011F3001019TUR<<<<<<<<<<<6"_s,
                                  u"OZTURK<<AYSE<GUL<<<<<<<<<<<<<<"_s};

TEST(ZoneDocumentTest, LinesGiveTheirFieldsPerFormat)
{
    const ZoneCase cases[] = {
        {"card of three lines",
         kUtopiaTd1,
         {{Field::EDIT_SOYADI, u"ERIKSSON"_s},
          {Field::EDIT_ADI, u"ANNA MARIA"_s},
          {Field::EDIT_PASS_NO, u"D23145890"_s},
          {Field::EDIT_PASS_UYRUK, u"UTO"_s},
          {Field::EDIT_DOGUMTARIHI, u"12.08.1974"_s},
          {Field::EDIT_PASS_CINSIYET, u"F"_s},
          {Field::EDIT_PASS_IDNO, u""_s},
          {Field::EDIT_PASS_EXPIRE, u"15.04.2012"_s}},
         {}},
        {"long document number continues in the optional data",
         {u"I<UTOD23145890<7349<<<<<<<<<<<"_s, u"3407127M9507122UTO<<<<<<<<<<<2"_s,
          u"STEVENSON<<PETER<JOHN<<<<<<<<<"_s},
         {{Field::EDIT_SOYADI, u"STEVENSON"_s},
          {Field::EDIT_ADI, u"PETER JOHN"_s},
          {Field::EDIT_PASS_NO, u"D23145890734"_s},
          {Field::EDIT_PASS_UYRUK, u"UTO"_s},
          {Field::EDIT_DOGUMTARIHI, u"12.07.1934"_s},
          {Field::EDIT_PASS_CINSIYET, u"M"_s},
          {Field::EDIT_PASS_IDNO, u""_s},
          {Field::EDIT_PASS_EXPIRE, u"12.07.2095"_s}},
         {}},
        {"Turkish card: identity number in the optional data",
         kTurkishBack,
         {{Field::EDIT_SOYADI, u"OZTURK"_s},
          {Field::EDIT_ADI, u"AYSE GUL"_s},
          {Field::EDIT_PASS_NO, u"A01B23456"_s},
          {Field::EDIT_PASS_UYRUK, u"TUR"_s},
          {Field::EDIT_DOGUMTARIHI, u"01.01.1990"_s},
          {Field::EDIT_PASS_CINSIYET, u"F"_s},
          {Field::EDIT_PASS_IDNO, u"12345678950"_s},
          {Field::EDIT_PASS_EXPIRE, u"01.01.2030"_s}},
         {}},
        {"sex '<' stays empty; Germany's state code",
         {u"IDD<<T220001293<<<<<<<<<<<<<<<"_s, u"6408125<2010315D<<<<<<<<<<<<<4"_s,
          u"MUSTERMANN<<ERIKA<<<<<<<<<<<<<"_s},
         {{Field::EDIT_SOYADI, u"MUSTERMANN"_s},
          {Field::EDIT_ADI, u"ERIKA"_s},
          {Field::EDIT_PASS_NO, u"T22000129"_s},
          {Field::EDIT_PASS_UYRUK, u"D"_s},
          {Field::EDIT_PASS_CINSIYET, u""_s},
          {Field::EDIT_PASS_EXPIRE, u"31.10.2020"_s}},
         {}},
        {"card of two lines",
         {u"I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<"_s, u"D231458907UTO7408122F1204159<<<<<<<6"_s},
         {{Field::EDIT_SOYADI, u"ERIKSSON"_s},
          {Field::EDIT_ADI, u"ANNA MARIA"_s},
          {Field::EDIT_PASS_NO, u"D23145890"_s},
          {Field::EDIT_PASS_UYRUK, u"UTO"_s},
          {Field::EDIT_DOGUMTARIHI, u"12.08.1974"_s},
          {Field::EDIT_PASS_CINSIYET, u"F"_s},
          {Field::EDIT_PASS_IDNO, u""_s},
          {Field::EDIT_PASS_EXPIRE, u"15.04.2012"_s}},
         {}},
        {"visa of two lines of 44: optional data to the end",
         {u"VIUSATRAVELER<<HAPPYPERSON<<<<<<<<<<<<<<<<<<"_s,
          u"555123ABC6GBR6502056F0412236IFLND00AMS803085"_s},
         {{Field::EDIT_SOYADI, u"TRAVELER"_s},
          {Field::EDIT_ADI, u"HAPPYPERSON"_s},
          {Field::EDIT_PASS_NO, u"555123ABC"_s},
          {Field::EDIT_PASS_UYRUK, u"GBR"_s},
          {Field::EDIT_DOGUMTARIHI, u"05.02.1965"_s},
          {Field::EDIT_PASS_CINSIYET, u"F"_s},
          {Field::EDIT_PASS_IDNO, u"IFLND00AMS803085"_s},
          {Field::EDIT_PASS_EXPIRE, u"23.12.2004"_s}},
         {}},
        {"visa of two lines of 36",
         {u"VCPOLKOWALSKA<KWIATKOWSKA<<BEATA<<<<"_s, u"PL00000008POL6002084F0505011<<<<<<<0"_s},
         {{Field::EDIT_SOYADI, u"KOWALSKA KWIATKOWSKA"_s},
          {Field::EDIT_ADI, u"BEATA"_s},
          {Field::EDIT_PASS_NO, u"PL0000000"_s},
          {Field::EDIT_PASS_IDNO, u"0"_s}},
         {}},
        {"a failing check digit marks its field, the text stays",
         {kUtopiaTd1[0], u"7408125F1204159UTO<<<<<<<<<<<6"_s, kUtopiaTd1[2]},
         {{Field::EDIT_DOGUMTARIHI, u"12.08.1974"_s}},
         {Field::EDIT_DOGUMTARIHI}},
        {"only the composite fails: every field it covers",
         {u"I<UTOD231458907<<<<<<<<<<<<<<<"_s, u"7408122F1204159UTO<<<<<<<<<<<7"_s, kUtopiaTd1[2]},
         {{Field::EDIT_PASS_NO, u"D23145890"_s}},
         {Field::EDIT_PASS_NO, Field::EDIT_DOGUMTARIHI, Field::EDIT_PASS_EXPIRE,
          Field::EDIT_PASS_IDNO}},
        {"a letter beyond the zone's alphabet is kept and marked",
         {u"I<ESPAAA1000018<<<<<<<<<<<<<<<"_s, u"7212011X3101230ESP<<<<<<<<<<<4"_s,
          u"ESPAÑOLA<ESPAÑOLA<<CARMEN<<<<<"_s},
         {{Field::EDIT_SOYADI, u"ESPAÑOLA ESPAÑOLA"_s},
          {Field::EDIT_ADI, u"CARMEN"_s},
          {Field::EDIT_PASS_CINSIYET, u""_s}},
         {Field::EDIT_SOYADI}},
        {"a nationality that names no state is marked",
         {u"IDROUSAVA<<SUPERMAN<<<<<<<<<<<<<<<<<"_s, u"HD198025<51328505095M130509012049941"_s},
         {{Field::EDIT_PASS_UYRUK, u"132"_s}, {Field::EDIT_PASS_IDNO, u"1204994"_s}},
         {Field::EDIT_PASS_UYRUK}},
    };
    for (const ZoneCase& c : cases) {
        const FieldReading r = ZoneDocumentFields(c.lines, u"."_s);
        for (const auto& [field, text] : c.fields)
            EXPECT_EQ(r.text(field), text)
                << c.name << " " << fieldInfo(field).name.toString().toStdString();
        for (Field f : kZoneFields) {
            const bool expected = std::find(c.marked.begin(), c.marked.end(), f) != c.marked.end();
            EXPECT_EQ(r.isMarked(f), expected)
                << c.name << " mark of " << fieldInfo(f).name.toString().toStdString();
        }
        EXPECT_EQ(r.text(Field::EDIT_PASS_LINE1), c.lines[0]) << c.name;
    }
}

TEST(ZoneDocumentTest, CellsTheGlyphReaderDoubtsMarkTheirFields)
{
    ZoneReading zone;
    zone.format = ZoneFormat::TD1;
    for (const QString& text : kUtopiaTd1)
        zone.lines.push_back({text, {}, {}, std::vector<bool>(30, false)});
    zone.lines[2].doubtful[12] = true; // in "ANNA"
    zone.lines[1].doubtful[16] = true; // in the nationality
    const FieldReading r = ZoneDocumentFields(kUtopiaTd1, u"."_s, &zone);
    EXPECT_TRUE(r.isMarked(Field::EDIT_ADI));
    EXPECT_TRUE(r.isMarked(Field::EDIT_PASS_UYRUK));
    EXPECT_FALSE(r.isMarked(Field::EDIT_SOYADI));
    EXPECT_FALSE(r.isMarked(Field::EDIT_PASS_NO));
}

TEST(ZoneDocumentTest, ZoneDecidesTheKind)
{
    struct Case {
        const char* name;
        QStringList lines;
        DocumentKind kind;
    };
    const Case cases[] = {
        {"passport",
         {u"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"_s,
          u"L898902C36UTO7408122F1204159ZE184226B<<<<<10"_s},
         DocumentKind::Passport},
        {"visa of 44",
         {u"VIUSATRAVELER<<HAPPYPERSON<<<<<<<<<<<<<<<<<<"_s,
          u"555123ABC6GBR6502056F0412236IFLND00AMS803085"_s},
         DocumentKind::Visa},
        {"visa of 36",
         {u"VCPOLKOWALSKA<KWIATKOWSKA<<BEATA<<<<"_s, u"PL00000008POL6002084F0505011<<<<<<<0"_s},
         DocumentKind::Visa},
        {"old German card",
         {u"IDD<<HARTMANN<<PETRA<<<<<<<<<<<<<<<<"_s, u"1630201274D<<3912088<2809140<<<<<<<6"_s},
         DocumentKind::GermanCard},
        {"card of two lines of another state",
         {u"I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<"_s, u"D231458907UTO7408122F1204159<<<<<<<6"_s},
         DocumentKind::IdCard},
        {"Belgian card",
         {u"IDBEL5900197139<<<<<<<<<<<<<<<"_s, u"8512316F2608019BEL<<<<<<<<<<<6"_s,
          u"VAN<DEN<BOSSCHE<<ANNEL<<<<<<<<"_s},
         DocumentKind::BelgianCard},
        {"German card of three lines",
         {u"IDD<<T220001293<<<<<<<<<<<<<<<"_s, u"6408125<2010315D<<<<<<<<<<<<<4"_s,
          u"MUSTERMANN<<ERIKA<<<<<<<<<<<<<"_s},
         DocumentKind::GermanIdCard},
        {"Turkish card", kTurkishBack, DocumentKind::TurkishIdCard},
        {"card of three lines of another state", kUtopiaTd1, DocumentKind::IdCard},
    };
    for (const Case& c : cases) {
        SWords words{{u"NÜFUS VE VATANDAŞLIK"_s, 100, 300, 500, 320}};
        for (qsizetype i = 0; i < c.lines.size(); ++i)
            words.push_back({c.lines[i], 100, 490 + 22 * int(i), 100 + 13 * int(c.lines[i].size()),
                             510 + 22 * int(i)});
        // The listing's "NÜFUS " would take the side for an old Turkish
        // card: a zone that reads as one outweighs it.
        const KindDecision d = DecideKind(words, u"1. NÜFUS VE VATANDAŞLIK\n"_s);
        EXPECT_EQ(d.kind, c.kind) << c.name;
        EXPECT_EQ(d.zoneLines, c.lines) << c.name;
    }
}

// A photographed passport's zone read as a card's of two lines, its first
// three cells lost: the lines have the shape and the number fits its digit,
// but "M" is no document code.
TEST(ZoneDocumentTest, LinesOutOfStepAreNoZone)
{
    const QStringList outOfStep = {u"MITH<<AYSE<<<<<<<<<<<<<<<<<<<<<<<<<<"_s,
                                   u"9S3D35IS49UTO4904232<871003124381326"_s};
    EXPECT_FALSE(isRecognisedZone(outOfStep));
    EXPECT_TRUE(isRecognisedZone({u'I' + outOfStep[0].mid(1), outOfStep[1]}));
}

TEST(ZoneDocumentTest, GermanAndBelgianTemplatesTakeOnlyTheirOwnCards)
{
    // A Latvian card read with one filler lost: the lines are no zone, but
    // they fit the Belgian template and name another state.
    const SWords latvian{{u"IDLVAPA99999992<<<<<<<<<<<<<<<"_s, 100, 490, 500, 510},
                         {u"8201019F2301015LVA<<<<<<<<<<<4"_s, 100, 512, 500, 532},
                         {u"PARAUDZINS<<ANNA<<<<<<<<<<<<<"_s, 100, 534, 500, 554}};
    const KindDecision d = DecideKind(latvian, u"1. IDLVAPA99999992<<<<<<<<<<<<<<<\n"_s);
    EXPECT_EQ(d.kind, DocumentKind::IdCard);
    ASSERT_EQ(d.zoneLines.size(), 3);
    EXPECT_EQ(d.zoneLines[2], u"PARAUDZINS<<ANNA<<<<<<<<<<<<<_"_s);
}

// The French card of 1988-2021: its own layout of two lines of 36 and its
// own check digits.
const QStringList kFrenchCard = {u"IDFRADUPONT<<<<<<<<<<<<<<<<<<<751042"_s,
                                 u"8807751042310JEAN<<PIERRE<<6503123M5"_s};

TEST(ZoneDocumentTest, FrenchCardIsReadByItsOwnLayoutAndDigits)
{
    EXPECT_TRUE(isRecognisedZone(kFrenchCard));
    EXPECT_EQ(zoneDocumentKind(kFrenchCard), DocumentKind::FrenchIdCard);
    EXPECT_TRUE(failingZoneFields(kFrenchCard).empty());

    struct Case {
        const char* name;
        int line, pos;
        QChar put;
        std::vector<Field> marked;
    };
    const Case cases[] = {
        {"as printed", 0, 0, u'I', {}},
        // The card number's own digit fails.
        {"card number misread", 1, 3, u'8', {Field::EDIT_PASS_NO}},
        {"birth date misread", 1, 28, u'7', {Field::EDIT_DOGUMTARIHI}},
        // Only the composite covers the names and the sex: all it covers
        // is in doubt.
        {"given name misread",
         1,
         18,
         u'F',
         {Field::EDIT_SOYADI, Field::EDIT_ADI, Field::EDIT_PASS_NO, Field::EDIT_DOGUMTARIHI,
          Field::EDIT_PASS_CINSIYET}},
    };
    for (const Case& c : cases) {
        QStringList lines = kFrenchCard;
        lines[c.line][c.pos] = c.put;
        const FieldReading r = ZoneDocumentFields(lines, u"."_s);
        EXPECT_EQ(r.text(Field::EDIT_SOYADI), u"DUPONT") << c.name;
        EXPECT_EQ(r.text(Field::EDIT_PASS_UYRUK), u"FRA") << c.name;
        EXPECT_EQ(r.text(Field::EDIT_PASS_CINSIYET), u"M") << c.name;
        EXPECT_TRUE(r.text(Field::EDIT_PASS_EXPIRE).isEmpty()) << "the zone carries none";
        for (Field f : kZoneFields) {
            const bool expected =
                std::find(c.marked.begin(), c.marked.end(), f) != c.marked.end();
            EXPECT_EQ(r.isMarked(f), expected) << c.name << " " << fieldInfo(f).name.toString().toStdString();
        }
        if (c.marked.empty()) {
            EXPECT_EQ(r.text(Field::EDIT_ADI), u"JEAN PIERRE");
            EXPECT_EQ(r.text(Field::EDIT_PASS_NO), u"880775104231");
            EXPECT_EQ(r.text(Field::EDIT_DOGUMTARIHI), u"12.03.1965");
        }
    }
}

// Lines with a zone's shape that do not read as one: a passport's zone
// under a stamp is still a passport, read where its digits vouch for it
// and marked elsewhere; a card's lines of no layout known are kept for the
// clerk, no field guessed from them.
TEST(ZoneDocumentTest, LinesOfAZonesShapeThatDoNotReadAsOneAreMarkedNotGuessed)
{
    // The stamp took the surname's cells and a character of line 1, and
    // made the document number's and both dates' digits fail; the optional
    // data's still fits.
    const QStringList stamped = {u"P<UTOERIKSMMN<<ANNA<MARIA<<<<<<<<<<<<<<<<<<"_s,
                                 u"L8989O2C36UTO74O8122F12O4159ZE184226B<<<<<10"_s};
    ASSERT_FALSE(isRecognisedZone(stamped));
    const FieldReading passport = UnreadZoneFields(stamped, u"."_s);
    EXPECT_EQ(passport.text(Field::EDIT_BELGETIPI), u"PASAPORT");
    // Its own digit fits, but the composite under the stamp does not agree:
    // a digit under a cover may fit by chance.
    EXPECT_EQ(passport.text(Field::EDIT_PASS_IDNO), u"ZE184226B");
    for (Field f : {Field::EDIT_SOYADI, Field::EDIT_ADI, Field::EDIT_PASS_NO,
                    Field::EDIT_PASS_UYRUK, Field::EDIT_DOGUMTARIHI, Field::EDIT_PASS_CINSIYET,
                    Field::EDIT_PASS_EXPIRE, Field::EDIT_PASS_IDNO})
        EXPECT_TRUE(passport.isMarked(f)) << fieldInfo(f).name.toString().toStdString();
    // Where the composite agrees, a field's own digit vouches for it.
    const QStringList numberOnly = {u"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"_s,
                                    u"L898902C36UTO7408122F1204159ZE184226B<<<<<10"_s};
    EXPECT_FALSE(UnreadZoneFields(numberOnly, u"."_s).isMarked(Field::EDIT_PASS_NO));
    EXPECT_EQ(passport.text(Field::EDIT_PASS_LINE1), stamped[0] + u'_') << "brought to 44";

    const QStringList national = {u"XXABCDEFGHIJ<<KLMNOPQRSTUV<<<<123456"_s,
                                  u"1234567890<<ABCDEF<<GHIJ<<<<<<<<<<<<"_s};
    ASSERT_FALSE(isRecognisedZone(national));
    const FieldReading card = UnreadZoneFields(national, u"."_s);
    EXPECT_EQ(card.text(Field::EDIT_BELGETIPI), u"KİMLİK KARTI");
    EXPECT_EQ(card.text(Field::EDIT_PASS_LINE1), national[0]);
    EXPECT_TRUE(card.isMarked(Field::EDIT_PASS_LINE1));
    EXPECT_TRUE(card.isMarked(Field::EDIT_PASS_LINE2));
    for (Field f : kZoneFields)
        EXPECT_FALSE(card.has(f)) << fieldInfo(f).name.toString().toStdString();
}

// A page whose words would make it a card without a zone (the old Turkish
// card's "NÜFUS ") but that holds lines of a zone's shape is a zone
// document; lines too far from a zone's length, or without fillers, are
// none.
TEST(ZoneDocumentTest, PageWithAZonesShapeIsNeverACardWithoutOne)
{
    const auto page = [](const QStringList& lines) {
        SWords words{{u"NÜFUS VE VATANDAŞLIK"_s, 100, 300, 500, 320}};
        for (qsizetype i = 0; i < lines.size(); ++i)
            words.push_back({lines[i], 100, 490 + 22 * int(i), 100 + 13 * int(lines[i].size()),
                             510 + 22 * int(i)});
        return words;
    };
    const QStringList stamped = {u"P<UTOERIKSMMN<<ANNA<MARIA<<<<<<<<<<<<<<<<<<"_s,
                                 u"L8989O2C36UTO74O8122F12O4159ZE184226B<<<<<10"_s};
    const KindDecision d = DecideKind(page(stamped), u"1. NÜFUS VE VATANDAŞLIK\n"_s);
    EXPECT_EQ(d.kind, DocumentKind::UnreadZone);
    EXPECT_EQ(d.zoneLines, QStringList({stamped[0] + u'_', stamped[1]}));

    // A cover broke the lines into pieces: each stands in the cells where
    // it was read.
    const SWords pieces{{u"P<UTOERIKS"_s, 100, 490, 230, 510},
                        {u"<<<<<<<<<<<<<"_s, 490, 490, 659, 510},
                        {u"L8989O2C36UTO7"_s, 100, 512, 282, 532},
                        {u"ZE184226B<<<<<10"_s, 464, 512, 672, 532}};
    const KindDecision broken = DecideKind(pieces, u""_s);
    EXPECT_EQ(broken.kind, DocumentKind::UnreadZone);
    EXPECT_EQ(broken.zoneLines,
              QStringList({u"P<UTOERIKS____________________<<<<<<<<<<<<<_"_s,
                           u"L8989O2C36UTO7______________ZE184226B<<<<<10"_s}));

    const QStringList notAZone[] = {
        {u"P<UTOERIKSMMN<<ANNA<M"_s, u"L8989O2C36UTO74O8122F"_s},
        {u"KIZILCAHAMAM ANKARA ÇANKAYA MERKEZ MAH 12"_s,
         u"ALİ VELİ AYŞE FATMA HASAN HÜSEYİN 1234567"_s},
    };
    for (const QStringList& lines : notAZone)
        EXPECT_NE(DecideKind(page(lines), u"1. NÜFUS VE VATANDAŞLIK\n"_s).kind,
                  DocumentKind::UnreadZone)
            << lines.join(u'\n').toStdString();
}

class ZoneDocumentReaderTest : public ::testing::Test {
protected:
    ~ZoneDocumentReaderTest() override { programState().nationalityIntoBirthplace = true; }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    Reading reading;
    FieldChecks checks{reading};
};

TEST_F(ZoneDocumentReaderTest, KindTextsAndNationalityFromTheZone)
{
    programState().nationalityIntoBirthplace = false;
    struct Case {
        QStringList lines;
        QString type;
        QString nationality;
    };
    const Case cases[] = {
        {kUtopiaTd1, u"KİMLİK KARTI"_s, u"UTO"_s},
        {{u"IDD<<T220001293<<<<<<<<<<<<<<<"_s, u"6408125<2010315D<<<<<<<<<<<<<4"_s,
          u"MUSTERMANN<<ERIKA<<<<<<<<<<<<<"_s},
         u"Alman Kimliği"_s,
         u"DEU"_s},
        {{u"VCPOLKOWALSKA<KWIATKOWSKA<<BEATA<<<<"_s, u"PL00000008POL6002084F0505011<<<<<<<0"_s},
         u"VİZE"_s,
         u"POL"_s},
        {{u"IDBEL5900197139<<<<<<<<<<<<<<<"_s, u"8512316F2608019NLD<<<<<<<<<<<6"_s,
          u"VAN<DEN<BOSSCHE<<ANNEL<<<<<<<<"_s},
         u"Belçika Kimliği"_s,
         u"NLD"_s},
    };
    for (const Case& c : cases) {
        SWords words;
        for (qsizetype i = 0; i < c.lines.size(); ++i)
            words.push_back({c.lines[i], 100, 490 + 22 * int(i), 100 + 13 * int(c.lines[i].size()),
                             510 + 22 * int(i)});
        const KindDecision d = DecideKind(words, QString());
        const SideOutcome outcome =
            ReadByKind(d.kind, {words, u"k.jpg"_s, reading, nullptr, d.zoneLines}, true);
        EXPECT_EQ(reading.text(Field::EDIT_BELGETIPI), c.type);
        EXPECT_EQ(reading.text(Field::EDIT_PASS_UYRUK), c.nationality) << c.type.toStdString();
        EXPECT_EQ(outcome.place, SidePlace::Front);
        EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), u"k.jpg");
    }
}

} // namespace
