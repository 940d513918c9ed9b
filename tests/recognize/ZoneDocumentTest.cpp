// Zone documents of any state: zone lines to reading fields per format,
// the kind a zone decides, and the two sides of the new Turkish card.
#include "recognize/ZoneDocument.h"

#include "Printers.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "recognize/FieldChecks.h"
#include "recognize/KindDetection.h"
#include "recognize/TurkishIdCard.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QStringList>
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

TEST_F(ZoneDocumentReaderTest, TurkishBackGivesTheIdentityNumberCheckedByItsRule)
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

TEST_F(ZoneDocumentReaderTest, TurkishSidesMergeIntoOneReading)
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
TEST_F(ZoneDocumentReaderTest, TurkishZoneNamesAreMarkedUnlessTheNameListVouches)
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

TEST(TurkishIdFrontTest, ValuesAreReadBelowTheirLabels)
{
    // Labels and values in 150-dpi units, as the OCR gives them; two labels
    // of a row read as one phrase.
    const SWords phrases = {
        {u"TÜRKİYE CUMHURİYETİ KİMLİK KARTI"_s, 60, 20, 440, 40},
        {u"T.C. Kimlik No / TR Identity No"_s, 200, 60, 380, 72},
        {u"1234567895O"_s, 200, 76, 330, 94},
        {u"Soyadı / Surname"_s, 200, 100, 300, 112},
        {u"ÖZTÜRK"_s, 200, 116, 290, 134},
        {u"Adı / Given Name(s)"_s, 200, 140, 320, 152},
        {u"AYŞE GÜL"_s, 200, 156, 300, 174},
        {u"Doğum Tarihi / Date of Birth Cinsiyeti / Gender"_s, 200, 180, 480, 192},
        {u"01.01.1990"_s, 200, 196, 300, 214},
        {u"K / F"_s, 380, 196, 420, 214},
        {u"Seri No / Document No"_s, 200, 220, 330, 232},
        {u"Son Geçerlilik / Valid Until"_s, 380, 220, 520, 232},
        {u"AO1B23456"_s, 200, 236, 310, 254},
        {u"01.01.2030"_s, 380, 236, 480, 254},
    };
    EXPECT_EQ(turkishIdFrontLabels(u"Soyadı / Surname Date of Birth Valid Unti1"), 3);
    EXPECT_EQ(turkishIdFrontLabels(u"SOYADI ADI BABA ADI DOĞUM YERİ NÜFUS CÜZDANI"), 0);

    const FieldReading r = TurkishIdFrontFields(phrases, u"."_s);
    const Expected expected = {
        {Field::EDIT_TCNO, u"12345678950"_s},
        {Field::EDIT_SOYADI, u"ÖZTÜRK"_s},
        {Field::EDIT_ADI, u"AYŞE GÜL"_s},
        {Field::EDIT_DOGUMTARIHI, u"01.01.1990"_s},
        {Field::EDIT_PASS_CINSIYET, u"F"_s},
        {Field::EDIT_PASS_NO, u"A01B23456"_s},
        {Field::EDIT_PASS_EXPIRE, u"01.01.2030"_s},
        {Field::EDIT_PASS_UYRUK, u"TUR"_s},
        {Field::EDIT_BELGETIPI, u"T.C. KİMLİK KARTI"_s},
    };
    for (const auto& [field, text] : expected) {
        EXPECT_EQ(r.text(field), text) << fieldInfo(field).name.toString().toStdString();
        EXPECT_FALSE(r.isMarked(field)) << fieldInfo(field).name.toString().toStdString();
    }
    EXPECT_EQ(DecideKind(phrases, u"Soyadı / Surname\nDate of Birth\nSeri No"_s).kind,
              DocumentKind::TurkishIdFront);

    // Two letters the name list does not know are a piece of print, seldom
    // a name: kept, marked.
    SWords stray = phrases;
    stray[6].text = u"DE"_s;
    const FieldReading s = TurkishIdFrontFields(stray, u"."_s);
    EXPECT_EQ(s.text(Field::EDIT_ADI), u"DE");
    EXPECT_TRUE(s.isMarked(Field::EDIT_ADI));
}

TEST(TurkishIdFrontTest, NamesAndNumberAreFoundByShapeWhereLabelsAreGarbled)
{
    // Two fronts at 300 dpi as the engine read them: the small labels
    // garbled, a label line of small letters ("Dogue Terie") among the
    // values, the dots of a surname lost.
    const SWords noNameLabels = {
        {u"TÜRKİYE CUMHURİYETİ KİMLİK KARTI"_s, 52, 53, 360, 79},
        {u"38472318354"_s, 175, 126, 298, 144},
        {u"TC. Körlik"_s, 174, 112, 300, 122},
        {u"Soyed"_s, 176, 152, 257, 162},
        {u"KILIC"_s, 176, 167, 222, 184},
        {u"HÜSEYİN"_s, 175, 200, 258, 226},
        {u"thle | ri)"_s, 174, 188, 242, 204},
        {u"Dogue Terie"_s, 175, 224, 240, 242},
        {u"11.10.1945"_s, 178, 240, 280, 264},
        {u"E/M"_s, 366, 238, 410, 254},
        {u"02.05.2034"_s, 367, 276, 470, 292},
    };
    FieldReading r = TurkishIdFrontFields(noNameLabels, u"."_s);
    EXPECT_EQ(r.text(Field::EDIT_SOYADI), u"KILIÇ");
    EXPECT_EQ(r.text(Field::EDIT_ADI), u"HÜSEYİN");
    EXPECT_EQ(r.notes(), QStringList{u"Soyadı: KILIC → KILIÇ (ad listesi)"_s});

    // The surname by its label, the given name's label garbled; a stray
    // digit below the number's label.
    const SWords surnameLabelOnly = {
        {u"TÜRKİYE CUMHURİYETİ KİMLİK KARTI"_s, 54, 52, 358, 68},
        {u"T.C. Kimlik No / Identity No"_s, 174, 106, 299, 120},
        {u"5"_s, 176, 121, 186, 136},
        {u"17888981628"_s, 200, 122, 322, 137},
        {u"Soyeck i Surnamea"_s, 174, 148, 254, 156},
        {u"GÜNEŞ"_s, 173, 160, 235, 178},
        {u"hili (Nemi)"_s, 174, 186, 236, 194},
        {u"MEHMET"_s, 174, 198, 252, 220},
        {u"Doğum Tarık"_s, 172, 221, 234, 236},
        {u"17.10.1934"_s, 176, 236, 276, 258},
    };
    r = TurkishIdFrontFields(surnameLabelOnly, u"."_s);
    EXPECT_EQ(r.text(Field::EDIT_TCNO), u"17888981628");
    EXPECT_EQ(r.text(Field::EDIT_SOYADI), u"GÜNEŞ");
    EXPECT_EQ(r.text(Field::EDIT_ADI), u"MEHMET");
    EXPECT_EQ(r.text(Field::EDIT_DOGUMTARIHI), u"17.10.1934");

    // At 150 dpi: a short surname read in small letters, garbled labels
    // between the values.
    const SWords smallLetters = {
        {u"30794244564"_s, 173, 123, 296, 137}, {u"hek"_s, 171, 145, 203, 160},
        {u"name"_s, 221, 145, 256, 160},        {u"Koç"_s, 173, 162, 210, 178},
        {u"EMİNE"_s, 171, 196, 232, 221},       {u"Mai"_s, 198, 186, 236, 193},
        {u"16.12.1932"_s, 175, 236, 275, 259},
    };
    r = TurkishIdFrontFields(smallLetters, u"."_s);
    EXPECT_EQ(r.text(Field::EDIT_SOYADI), u"KOÇ");
    EXPECT_EQ(r.text(Field::EDIT_ADI), u"EMİNE");
}

// The serial number by its shape (a letter, two digits, a letter, five
// digits): look-alikes put right by the place they stand in, the field
// marked where the shape cannot tell which of several letters was printed.
TEST(TurkishIdFrontTest, SerialIsReadByItsShape)
{
    struct SerialCase {
        const char* name;
        QString read;
        QString serial;
        bool marked;
    };
    const SerialCase cases[] = {
        {"as printed", u"G98B25962"_s, u"G98B25962"_s, false},
        {"O and I in digit places", u"AO1B2345I"_s, u"A01B23451"_s, false},
        {"2 in a letter place", u"298B25962"_s, u"Z98B25962"_s, false},
        {"8 for B (or a blurred E)", u"298825962"_s, u"Z98B25962"_s, true},
        {"7 for Z (or T)", u"E12758949"_s, u"E12Z58949"_s, true},
        {"1 for I or L, 0 for O or D", u"196053683"_s, u"I96O53683"_s, true},
        {"4 for A or H", u"O19443777"_s, u"O19A43777"_s, true},
        {"a character too many", u"N75B813626"_s, u"N75B813626"_s, true},
    };
    for (const SerialCase& c : cases) {
        const SWords phrases = {
            {u"Seri No / Document No"_s, 200, 220, 330, 232},
            {c.read, 200, 236, 310, 254},
        };
        const FieldReading r = TurkishIdFrontFields(phrases, u"."_s);
        EXPECT_EQ(r.text(Field::EDIT_PASS_NO), c.serial) << c.name;
        EXPECT_EQ(r.isMarked(Field::EDIT_PASS_NO), c.marked) << c.name;
    }
}

TEST(TurkishIdFrontTest, SerialAndNumberAreFoundWhereTheirLabelsAreGarbled)
{
    // 300-dpi fronts as the engine read them. The serial's label garbled:
    // the serial is known by its shape, or, where its shape is broken too,
    // by its place below the birth date. The expiry's label garbled into
    // one like the sex's ("Gençer"): the date below it is no sex, and both
    // are known by their shapes.
    const SWords byShape = {
        {u"TÜRKİYE CUMMURİYETİ KİMLİK KARTI"_s, 51, 47, 361, 71},
        {u"64672636370"_s, 172, 121, 296, 136},
        {u"KILIÇ"_s, 172, 160, 218, 176},
        {u"ELİF"_s, 170, 194, 212, 219},
        {u"11.12.1941"_s, 171, 234, 274, 257},
        {u"K/F"_s, 361, 236, 401, 251},
        {u"Ser Me Oe eme Bo"_s, 170, 258, 279, 273},
        {u"019443777"_s, 172, 272, 280, 296},
        {u"hon Gençer / Vinod (nti"_s, 361, 260, 485, 270},
        {u"28.05.2027"_s, 361, 274, 463, 289},
    };
    FieldReading r = TurkishIdFrontFields(byShape, u"."_s);
    EXPECT_EQ(r.text(Field::EDIT_PASS_NO), u"O19A43777");
    EXPECT_TRUE(r.isMarked(Field::EDIT_PASS_NO));
    EXPECT_EQ(r.text(Field::EDIT_PASS_CINSIYET), u"F");
    EXPECT_FALSE(r.isMarked(Field::EDIT_PASS_CINSIYET));
    EXPECT_EQ(r.text(Field::EDIT_PASS_EXPIRE), u"28.05.2027");

    SWords byPlace = byShape;
    byPlace[7].text = u"N75B813626"_s;
    r = TurkishIdFrontFields(byPlace, u"."_s);
    EXPECT_EQ(r.text(Field::EDIT_PASS_NO), u"N75B813626");
    EXPECT_TRUE(r.isMarked(Field::EDIT_PASS_NO));
    EXPECT_EQ(r.text(Field::EDIT_PASS_EXPIRE), u"28.05.2027");

    // The number's box reaching up into its label's line: the surname below
    // the label is no number, and the number is found by its check digits.
    const SWords numberBesideLabel = {
        {u"43206471502"_s, 182, 116, 305, 148},
        {u"Tc Karniek No / identity No"_s, 184, 112, 308, 129},
        {u"TÜRKMEN"_s, 180, 163, 270, 182},
        {u"Soyadı / Sumame"_s, 182, 151, 263, 162},
    };
    r = TurkishIdFrontFields(numberBesideLabel, u"."_s);
    EXPECT_EQ(r.text(Field::EDIT_TCNO), u"43206471502");
    EXPECT_EQ(r.text(Field::EDIT_SOYADI), u"TÜRKMEN");

    // One date read whole, no date label: beside the number's column it is
    // the expiry (the birth date's year was not read), below it the birth
    // date.
    const SWords oneDate = {
        {u"TÜRKİYE CUMHURİYETİ KİMLİK KARTI"_s, 55, 59, 360, 79},
        {u"60916037170"_s, 177, 117, 298, 160},
        {u"09.04."_s, 180, 235, 235, 261},
        {u"25.05.2032."_s, 370, 264, 483, 293},
    };
    r = TurkishIdFrontFields(oneDate, u"."_s);
    EXPECT_EQ(r.text(Field::EDIT_PASS_EXPIRE), u"25.05.2032");
    EXPECT_FALSE(r.has(Field::EDIT_DOGUMTARIHI));
    SWords belowNumber = oneDate;
    belowNumber[3].x1 = 180;
    belowNumber[3].x2 = 290;
    r = TurkishIdFrontFields(belowNumber, u"."_s);
    EXPECT_EQ(r.text(Field::EDIT_DOGUMTARIHI), u"25.05.2032");
    EXPECT_FALSE(r.has(Field::EDIT_PASS_EXPIRE));
}

} // namespace
