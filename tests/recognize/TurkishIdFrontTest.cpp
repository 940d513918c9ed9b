// SPDX-License-Identifier: Apache-2.0
// The new Turkish card's front read from the phrases the engine gave for
// soft 150-dpi scans: values whose labels were lost, found by their shape
// and their row on the card; and fronts read sharp, their values below
// their labels.
#include "Printers.h"
#include "app/Reading.h"
#include "recognize/KindDetection.h"
#include "recognize/TemplateScorer.h"
#include "recognize/TurkishIdCard.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

using Expected = std::map<Field, QString>;

struct FrontCase {
    const char* name;
    SWords phrases;
    Expected fields; // an empty text: the field is left out
    // Not one label read: the dates, which nothing vouches for, are marked.
    bool soft = true;
};

double middleOf(const SWord& w)
{
    return (w.y1 + w.y2) / 2.0;
}

// The card's title, the number and the expiry as the engine read them on
// every front below; each case adds what it is about.
SWords frontWith(std::initializer_list<SWord> more)
{
    SWords phrases = {
        {u"TÜRKİYE CUMHURİYETİ KİMLİK KARTI"_s, 55, 59, 360, 79},
        {u"REPUBLIC OF TURKEY IDENTITY CARD"_s, 57, 87, 255, 102},
        {u"63593466530"_s, 181, 115, 305, 157},
        {u"15.09.2032"_s, 366, 285, 466, 301},
    };
    phrases.insert(phrases.end(), more);
    return phrases;
}

TEST(TurkishIdFrontTest, ValuesWithoutLabelsAreKnownByShapeAndRow)
{
    const FrontCase cases[] = {
        {"a date in three pieces among its label's words; a name in two",
         frontWith({
             {u"AKSOY"_s, 179, 150, 241, 178},
             {u"ALİ"_s, 178, 198, 206, 223},
             {u"Ach / Namet)"_s, 179, 185, 241, 200},
             {u"RIZA"_s, 213, 192, 254, 231},
             {u"10."_s, 179, 241, 204, 254},
             {u"Doğum"_s, 178, 227, 201, 235},
             {u"12."_s, 206, 229, 232, 255},
             {u"Tarihi"_s, 216, 228, 237, 234},
             {u"1964"_s, 236, 229, 278, 256},
             {u"E / M"_s, 367, 234, 409, 261},
         }),
         {{Field::EDIT_SOYADI, u"AKSOY"_s},
          {Field::EDIT_ADI, u"ALİ RIZA"_s},
          {Field::EDIT_DOGUMTARIHI, u"10.12.1964"_s},
          {Field::EDIT_PASS_CINSIYET, u"M"_s}}},
        {"names of print smaller than the number's box; the sex in two pieces",
         frontWith({
             {u"OZDEMIR"_s, 176, 166, 259, 180},
             {u"ALi RIZA"_s, 177, 204, 253, 218},
             {u"27.03.1957"_s, 178, 243, 278, 257},
             {u"K"_s, 368, 229, 380, 267},
             {u"İF"_s, 384, 230, 407, 255},
             {u"oe"_s, 424, 226, 446, 232},
         }),
         {{Field::EDIT_SOYADI, u"ÖZDEMİR"_s},
          {Field::EDIT_ADI, u"ALİ RIZA"_s},
          {Field::EDIT_DOGUMTARIHI, u"27.03.1957"_s},
          {Field::EDIT_PASS_CINSIYET, u"F"_s}}},
        {"names of print far smaller than the blurred digits' boxes",
         frontWith({
             {u"TURKMEN"_s, 176, 162, 264, 176},
             {u"İREM"_s, 176, 200, 219, 213},
             {u"06.02.1983"_s, 173, 227, 275, 258},
         }),
         {{Field::EDIT_SOYADI, u"TÜRKMEN"_s},
          {Field::EDIT_ADI, u"İREM"_s},
          {Field::EDIT_DOGUMTARIHI, u"06.02.1983"_s}}},
        {"the birth date unread: rows told by the serial number",
         frontWith({
             {u"KILIÇ"_s, 174, 150, 219, 194},
             {u"HÜSEYİN"_s, 175, 188, 254, 215},
             {u"26."_s, 175, 228, 201, 271},
             {u"a"_s, 233, 239, 276, 269},
             {u"E/;™m"_s, 366, 239, 408, 252},
             {u"N86K63949"_s, 175, 264, 279, 292},
         }),
         {{Field::EDIT_SOYADI, u"KILIÇ"_s},
          {Field::EDIT_ADI, u"HÜSEYİN"_s},
          {Field::EDIT_DOGUMTARIHI, QString()},
          {Field::EDIT_PASS_CINSIYET, u"M"_s},
          {Field::EDIT_PASS_NO, u"N86K63949"_s}}},
        {"one line of names in the given names' row: the surname left out",
         frontWith({
             {u"ÇAĞLA"_s, 171, 196, 236, 222},
             {u"24.11.1988"_s, 172, 236, 278, 259},
         }),
         {{Field::EDIT_SOYADI, QString()}, {Field::EDIT_ADI, u"ÇAĞLA"_s}}},
        {"two lines in one row: which is the name cannot be told",
         frontWith({
             {u"YILDIZ"_s, 176, 166, 233, 179},
             {u"ERSOY"_s, 178, 180, 240, 194},
             {u"MEHMET"_s, 176, 203, 250, 217},
             {u"23.09.1915"_s, 178, 242, 277, 256},
         }),
         {{Field::EDIT_SOYADI, QString()}, {Field::EDIT_ADI, u"MEHMET"_s}}},
        {"a value's box reaching up into its label's line; label words beside it",
         frontWith({
             {u"ÖZDEMİR"_s, 178, 156, 261, 190},
             {u"Adı / Na"_s, 179, 193, 214, 207},
             {u"MEHMET"_s, 180, 197, 257, 238},
             {u"De"_s, 181, 236, 188, 241},
             {u"Birth"_s, 298, 231, 310, 237},
             {u"T.CJTUR"_s, 368, 194, 445, 217},
             {u"18.01.1982"_s, 182, 237, 285, 262},
         }),
         {{Field::EDIT_SOYADI, u"ÖZDEMİR"_s}, {Field::EDIT_ADI, u"MEHMET"_s}},
         false},
    };
    for (const FrontCase& c : cases) {
        const FieldReading r = TurkishIdFrontFields(c.phrases, u"."_s);
        EXPECT_EQ(r.text(Field::EDIT_TCNO), u"63593466530") << c.name;
        EXPECT_EQ(r.text(Field::EDIT_PASS_EXPIRE), u"15.09.2032") << c.name;
        EXPECT_EQ(r.isMarked(Field::EDIT_PASS_EXPIRE), c.soft) << c.name;
        for (const auto& [field, text] : c.fields) {
            const std::string what =
                c.name + (u" / "_s + fieldInfo(field).name.toString()).toStdString();
            EXPECT_EQ(r.text(field), text) << what;
            EXPECT_EQ(r.has(field), !text.isEmpty()) << what;
            EXPECT_EQ(r.isMarked(field), c.soft && field == Field::EDIT_DOGUMTARIHI && r.has(field))
                << what;
        }
    }
}

// The sex known by its shape, both letters agreeing; where the shape was
// not read whole, by the letters read in its place (in the expiry's column,
// a row above it), marked.
TEST(TurkishIdFrontTest, SexIsKnownByItsShapeOrItsPlace)
{
    const struct {
        QString read;
        QString sex;
        bool marked;
    } cases[] = {
        {u"K / F"_s, u"F"_s, false}, {u"E/M"_s, u"M"_s, false},    {u"KİF"_s, u"F"_s, false},
        {u"ElM"_s, u"M"_s, false},   {u"E/;™m"_s, u"M"_s, false},  {u"/M"_s, u"M"_s, true},
        {u"Kit"_s, u"F"_s, true},    {u"K/M"_s, QString(), false}, {u"KEF"_s, QString(), false},
        {u"e/;™m"_s, u"M"_s, false},
    };
    for (const auto& c : cases) {
        const FieldReading r =
            TurkishIdFrontFields(frontWith({{c.read, 367, 234, 409, 261}}), u"."_s);
        EXPECT_EQ(r.text(Field::EDIT_PASS_CINSIYET), c.sex) << c.read.toStdString();
        EXPECT_EQ(r.isMarked(Field::EDIT_PASS_CINSIYET), c.marked) << c.read.toStdString();
    }
    // Away from its place, a stray "K" is no sex.
    const FieldReading r = TurkishIdFrontFields(frontWith({{u"Kit"_s, 60, 234, 90, 261}}), u"."_s);
    EXPECT_FALSE(r.has(Field::EDIT_PASS_CINSIYET));
}

// Letters of the serial an engine takes for others: the yen sign is the Y
// it stands for; an H and an M are told apart by nothing on the front, so
// either is in doubt; a 6 read in a letter place may be a G or a blurred E.
TEST(TurkishIdFrontTest, SerialLettersTheEngineConfusesAreMarked)
{
    const struct {
        QString read;
        QString serial;
        bool marked;
    } cases[] = {
        {u"¥71A43728"_s, u"Y71A43728"_s, false}, {u"M49T14518"_s, u"M49T14518"_s, true},
        {u"K26H74437"_s, u"K26H74437"_s, true},  {u"K26O74437"_s, u"K26O74437"_s, false},
        {u"J41694351"_s, u"J41G94351"_s, true},
    };
    for (const auto& c : cases) {
        const SWords phrases = {
            {u"Seri No / Document No"_s, 200, 220, 330, 232},
            {c.read, 200, 236, 310, 254},
        };
        const FieldReading r = TurkishIdFrontFields(phrases, u"."_s);
        EXPECT_EQ(r.text(Field::EDIT_PASS_NO), c.serial) << c.read.toStdString();
        EXPECT_EQ(r.isMarked(Field::EDIT_PASS_NO), c.marked) << c.read.toStdString();
    }
}

// The title read as two phrases, the labels garbled past knowing: the
// number's check digits and the title still tell the new card's front,
// which is not the old card's ("NÜFUS CÜZDANI") and leaves no junk in its
// fields.
TEST(TurkishIdFrontTest, TitleInPiecesTellsTheFront)
{
    const SWords phrases = {
        {u"TÜRKİYE CUMMURİYETİ KİMLİK"_s, 56, 60, 306, 83},
        {u"KARTI"_s, 312, 60, 360, 73},
        {u"MEP OF TURKEY ENTITY CARD"_s, 57, 87, 255, 102},
        {u"55176344588"_s, 177, 131, 300, 149},
        {u"TC"_s, 177, 121, 187, 127},
        {u"AYDIN"_s, 178, 172, 235, 187},
        {u"“şa | a"_s, 178, 156, 259, 170},
        {u"ALİ"_s, 180, 209, 208, 226},
        {u"RIZA"_s, 215, 210, 257, 224},
        {u"03.04.1941"_s, 181, 245, 283, 269},
        {u"Doge Tarte / Date of eth"_s, 181, 230, 311, 246},
        {u"Comyet"_s, 370, 228, 406, 236},
        {u"Gender"_s, 419, 227, 451, 233},
    };
    QString listing;
    for (const SWord& w : phrases)
        listing += w.text + u'\n';
    EXPECT_EQ(DecideKind(phrases, listing).kind, DocumentKind::TurkishIdFront);
    const FieldReading r = TurkishIdFrontFields(phrases, u"."_s);
    EXPECT_EQ(r.text(Field::EDIT_SOYADI), u"AYDIN");
    EXPECT_EQ(r.text(Field::EDIT_ADI), u"ALİ RIZA");
    EXPECT_EQ(r.text(Field::EDIT_DOGUMTARIHI), u"03.04.1941");
}

// The identity number lost as well: two of the card's own signs (its
// Turkish title, its nationality "T.C./TUR", a label) still tell the front;
// one alone, or the English title over English labels, does not. A date
// alone whose column nothing tells is taken for the birth date, marked.
TEST(TurkishIdFrontTest, TheCardsOwnSignsTellTheFrontWithoutItsNumber)
{
    const SWord title = {u"TÜRKİYE CUMHURİYETİ"_s, 53, 56, 240, 83};
    const SWord turkishTitle = {u"KİMLİK KARTI"_s, 251, 56, 361, 83};
    const SWord englishTitle = {u"IDENTITY CARD"_s, 112, 82, 257, 102};
    const SWord nationality = {u"T.C./TUR"_s, 366, 209, 444, 225};
    const SWord gender = {u"Cariye; Gender"_s, 363, 230, 450, 246};
    const SWord sex = {u"E/M"_s, 365, 247, 409, 262};
    const SWord surname = {u"Surname"_s, 176, 150, 220, 160};
    const SWord date = {u"15.11.1930"_s, 176, 286, 277, 303};
    const struct {
        const char* name;
        SWords phrases;
        bool front;
    } cases[] = {
        {"title and nationality", {title, turkishTitle, nationality, date}, true},
        {"nationality and a label", {nationality, gender, sex, date}, true},
        {"nationality and the sex", {nationality, sex}, true},
        {"the title alone", {title, turkishTitle, date}, false},
        {"the title and the nationality in pieces, a stray phrase between",
         {{u"TÜRKİYE CUMMURİYETİ KİMLİK"_s, 66, 52, 316, 74},
          {u"MAM"_s, 66, 76, 110, 86},
          {u"KARTI"_s, 323, 55, 370, 74},
          {u"T.C."_s, 368, 199, 398, 215},
          {u"TUR"_s, 403, 200, 440, 215},
          date},
         true},
        {"the nationality's pieces on two lines", {title, turkishTitle,
                                                   {u"T.C."_s, 368, 199, 398, 215},
                                                   {u"TUR"_s, 403, 240, 440, 255},
                                                   date},
         false},
        {"the English title over an English label", {englishTitle, surname, date}, false},
    };
    for (const auto& c : cases) {
        QString listing;
        for (const SWord& w : c.phrases)
            listing += w.text + u'\n';
        EXPECT_EQ(DecideKind(c.phrases, listing).kind == DocumentKind::TurkishIdFront, c.front)
            << c.name;
        if (!c.front || std::find(c.phrases.begin(), c.phrases.end(), date) == c.phrases.end())
            continue;
        const FieldReading r = TurkishIdFrontFields(c.phrases, u"."_s);
        EXPECT_EQ(r.text(Field::EDIT_DOGUMTARIHI), u"15.11.1930") << c.name;
        EXPECT_TRUE(r.isMarked(Field::EDIT_DOGUMTARIHI)) << c.name;
    }
    // In the sex's column, the date is the expiry.
    const FieldReading r =
        TurkishIdFrontFields({nationality, sex, {u"01.07.2026"_s, 364, 287, 467, 305}}, u"."_s);
    EXPECT_EQ(r.text(Field::EDIT_PASS_EXPIRE), u"01.07.2026");
    EXPECT_FALSE(r.has(Field::EDIT_DOGUMTARIHI));
}

// A clean 150-dpi front as the engine read it, every label and value in
// its place; `change` (text, new text) replaces one phrase's text, an
// empty new text leaves the phrase out.
SWords cleanFront(const QString& text = {}, const QString& changed = {})
{
    SWords phrases = {
        {u"TÜRKİYE CUMHURİYETİ KİMLİK"_s, 64, 49, 315, 72},
        {u"KARTI"_s, 319, 59, 368, 79},
        {u"REPUBLIC OF TURKEY IDENTITY CARD"_s, 63, 76, 262, 90},
        {u"T.C."_s, 181, 111, 194, 118},
        {u"46802124704"_s, 180, 126, 303, 142},
        {u"Kimlik No / identity No"_s, 201, 112, 305, 123},
        {u"Soyadı"_s, 179, 149, 209, 159},
        {u"ÇAKIR"_s, 179, 164, 233, 180},
        {u"/ Surname"_s, 213, 151, 261, 159},
        {u"HÜSEYİN"_s, 178, 198, 257, 224},
        {u"Adı / Name(s)"_s, 178, 188, 240, 198},
        {u"T.C./TUR"_s, 366, 208, 443, 224},
        {u"Uyruğu / Nationality"_s, 367, 194, 459, 205},
        {u"Doğum"_s, 177, 226, 209, 235},
        {u"08.01.1939"_s, 176, 241, 278, 257},
        {u"Tarihi / Date of Birth"_s, 214, 227, 307, 237},
        {u"Cinsiyeti"_s, 365, 232, 404, 241},
        {u"E/M"_s, 366, 247, 408, 261},
        {u"/ Gender"_s, 408, 233, 449, 242},
        {u"Seri"_s, 176, 264, 193, 272},
        {u"N89K80074"_s, 175, 279, 283, 295},
        {u"No / Document No"_s, 197, 265, 281, 275},
        {u"Son"_s, 364, 270, 381, 278},
        {u"11.05.2031"_s, 365, 285, 465, 301},
        {u"Geçerlilik / Valid Untit"_s, 385, 271, 484, 281},
        {u"imza / Signature"_s, 174, 306, 250, 316},
    };
    for (auto it = phrases.begin(); it != phrases.end(); ++it)
        if (it->text == text) {
            if (changed.isEmpty())
                phrases.erase(it);
            else
                it->text = changed;
            break;
        }
    return phrases;
}

// Values the rows and the other values of the front cannot vouch for:
// left out, so that a second look may read them, or marked.
// A blurred front as the engine read it, its number in two pieces; the
// surname as given.
SWords numberInPieces(const QString& surname)
{
    return {
        {u"TÜRKİYE CUMMURİYETİ"_s, 67, 52, 255, 72}, {u"KİMLİK"_s, 262, 60, 317, 75},
        {u"KARTI"_s, 324, 64, 372, 77},              {u"98446"_s, 183, 125, 238, 148},
        {u"tome"_s, 205, 115, 243, 121},             {u"768608"_s, 240, 116, 305, 150},
        {surname, 182, 155, 254, 181},               {u"İBRAHİM"_s, 180, 189, 257, 224},
        {u"T.CJTUR"_s, 368, 200, 461, 227},          {u"17."_s, 178, 231, 204, 272},
        {u"02. 1968"_s, 207, 233, 279, 259},         {u"E/M"_s, 367, 238, 410, 264},
        {u"M40R24629"_s, 177, 265, 283, 300},        {u"03.04.2035"_s, 365, 275, 484, 305},
    };
}

TEST(TurkishIdFrontTest, ValuesTheFrontCannotVouchForAreLeftOutOrMarked)
{
    const struct {
        const char* name;
        SWords phrases;
        Field field;
        QString text; // empty: the field is left out
        bool marked = false;
    } cases[] = {
        {"given names placed off their row by a blurred number's tall box are no surname",
         {
             {u"TÜRKİYE CUMHURİYETİ KİMLİK"_s, 66, 51, 317, 74},
             {u"KARTI"_s, 321, 61, 371, 81},
             {u"71281799396"_s, 179, 138, 257, 179},
             {u"!"_s, 158, 160, 161, 180},
             {u"KILIÇ"_s, 181, 155, 226, 194},
             {u"ÖMER"_s, 179, 190, 231, 218},
             {u"FARUK"_s, 239, 206, 306, 236},
             {u"T. c."_s, 368, 198, 401, 224},
             {u"TUR"_s, 401, 198, 455, 240},
             {u"11."_s, 179, 236, 204, 271},
             {u"06. 1978"_s, 207, 230, 279, 261},
             {u"E"_s, 367, 237, 376, 275},
             {u"/ M"_s, 383, 237, 417, 263},
             {u"048774309"_s, 176, 267, 278, 315},
             {u"14.11.2033"_s, 367, 274, 466, 303},
         },
         Field::EDIT_SOYADI,
         {}},
        {"the number's box reaching left over a stray word: the names found, marked",
         {
             {u"TÜRKİYE CUMHURİYETİ KİMLİK"_s, 55, 60, 306, 82},
             {u"KARTI"_s, 312, 59, 360, 72},
             {u"red 34478792082"_s, 100, 117, 294, 150},
             {u"ŞAHİN"_s, 178, 158, 258, 188},
             {u"İREM"_s, 180, 198, 228, 224},
             {u"T.C.JTUR"_s, 368, 192, 445, 217},
             {u"05.03.2005"_s, 181, 232, 285, 263},
             {u"K/F"_s, 370, 229, 408, 256},
         },
         Field::EDIT_SOYADI,
         u"ŞAHİN"_s,
         true},
        {"the number read in two pieces", numberInPieces(u"DOĞAN"_s), Field::EDIT_TCNO,
         u"98446768608"_s},
        {"a name known by its row", numberInPieces(u"DOĞAN"_s), Field::EDIT_SOYADI, u"DOĞAN"_s},
        {"a name known by its row that the name list does not know",
         numberInPieces(u"KILIG"_s), Field::EDIT_SOYADI, u"KILIG"_s, true},
        {"a piece of a garbled label in lower case is no sex",
         frontWith({{u"em"_s, 187, 228, 208, 232}, {u"K/F"_s, 365, 245, 404, 258}}),
         Field::EDIT_PASS_CINSIYET,
         u"F"_s},
        {"a surname line beginning right of its column lost its head",
         frontWith({
             {u"LİK"_s, 210, 160, 239, 181},
             {u"OĞUZ"_s, 180, 199, 236, 224},
             {u"18.05.1969"_s, 181, 238, 282, 261},
         }),
         Field::EDIT_SOYADI, u"LİK"_s, true},
        {"the given names below the surname's label as well: they are not the surname",
         frontWith({
             {u"Soyadı / Surname"_s, 179, 148, 266, 163},
             {u"Adı / Name(s)"_s, 177, 185, 245, 203},
             {u"ÖMER FARUK"_s, 178, 200, 300, 221},
             {u"20.03.1954"_s, 177, 239, 280, 263},
         }),
         Field::EDIT_SOYADI,
         {}},
        {"a date made with the expiry's year is no birth date",
         {
             {u"TÜRKİYE CUMHURİYETİ KİMLİK KARTI"_s, 54, 49, 359, 63},
             {u"45135784074"_s, 173, 120, 296, 133},
             {u"Valid Until"_s, 436, 260, 481, 266},
             {u"06.07."_s, 362, 274, 417, 287},
             {u"2036"_s, 418, 262, 463, 287},
         },
         Field::EDIT_DOGUMTARIHI,
         {}},
        {"a birth date in the expiry's year", cleanFront(u"08.01.1939"_s, u"11.05.2031"_s),
         Field::EDIT_DOGUMTARIHI, u"11.05.2031"_s, true},
    };
    for (const auto& c : cases) {
        const FieldReading r = TurkishIdFrontFields(c.phrases, u"."_s);
        EXPECT_EQ(r.text(c.field), c.text) << c.name;
        EXPECT_EQ(r.has(c.field), !c.text.isEmpty()) << c.name;
        EXPECT_EQ(r.isMarked(c.field), c.marked) << c.name;
    }
}

// A field missing or not of its shape is looked at again where its value
// is printed (below its label, in its own box, or in its row where no label
// was read); what that look reads is taken only when it has the field's
// shape, and the reader's marks stand. A clean front is looked at nowhere.
TEST(TurkishIdFrontTest, SecondLookAtAFieldTakesOnlyAValueOfItsShape)
{
    EXPECT_TRUE(TurkishIdFrontFieldsToLookAt(cleanFront()).empty());

    const SWords soft = frontWith({
        {u"KILIÇ"_s, 174, 150, 219, 194},
        {u"HÜSEYİN"_s, 175, 188, 254, 215},
        {u"26."_s, 175, 228, 201, 271},
        {u"a"_s, 233, 239, 276, 269},
        {u"E/;™m"_s, 366, 239, 408, 252},
        {u"N86K63949"_s, 175, 264, 279, 292},
    });
    // Blurred small print: no label read, the number's digits doubled and
    // broken by blanks.
    const SWords numberAmiss = {
        {u"TÜRKİYE CUMMURİYETİ KİMLİK"_s, 56, 61, 306, 83},
        {u"KARTI"_s, 312, 60, 360, 73},
        {u"7 16 1038453 5 38"_s, 177, 117, 300, 153},
        {u"TÜRKMEN"_s, 178, 160, 267, 187},
        {u"ZEYNEP"_s, 180, 199, 250, 226},
        {u"T.CJTUR"_s, 368, 190, 449, 218},
        {u"11. 01. 1949"_s, 183, 231, 310, 279},
        {u"K/F"_s, 371, 230, 409, 256},
        {u"F59088008"_s, 183, 270, 286, 308},
        {u"20.03 2033"_s, 372, 264, 485, 295},
    };
    // The page pass lost the first column whole (its layout took it in with
    // the photo): the rows are known from the second.
    const SWords secondColumnOnly = {
        {u"Uyu. Nabonee,"_s, 365, 193, 462, 208},  {u"T.C./TUR"_s, 366, 209, 444, 225},
        {u"Cariye; Gender"_s, 363, 230, 450, 246}, {u"E/M"_s, 365, 247, 409, 262},
        {u"Sor Ger ertem"_s, 362, 269, 427, 285},  {u"15.11.2030"_s, 365, 286, 466, 303},
    };
    // A pass that read the first column alone.
    const SWords firstColumnOnly = {
        {u"TURKİYE"_s, 66, 53, 134, 67},          {u"KİMLİK"_s, 260, 59, 315, 73},
        {u"KARTI"_s, 322, 63, 370, 75},           {u"32033655186"_s, 183, 114, 304, 158},
        {u"GÜNEŞ"_s, 178, 166, 296, 194},         {u"AYSE"_s, 178, 191, 224, 219},
        {u"GUL"_s, 231, 205, 267, 219},           {u"22.04.1964"_s, 178, 233, 278, 257},
        {u"E95756125"_s, 176, 280, 276, 296},
    };
    SWords softWithoutSurname = soft;
    std::erase_if(softWithoutSurname, [](const SWord& w) { return w.text == u"KILIÇ"; });
    const struct {
        const char* name;
        SWords phrases;
        Field field;
        QString read;
        QString text; // the field's text afterwards; empty: the look is not taken
        bool marked = false;
    } cases[] = {
        {"the birth date below its label", cleanFront(u"08.01.1939"_s), Field::EDIT_DOGUMTARIHI,
         u"08.01.1939"_s, u"08.01.1939"_s},
        {"a digit lost", cleanFront(u"08.01.1939"_s), Field::EDIT_DOGUMTARIHI, u"08.01.939"_s, {}},
        {"no such day", cleanFront(u"08.01.1939"_s), Field::EDIT_DOGUMTARIHI, u"38.01.1939"_s, {}},
        {"a serial with a digit too many", cleanFront(u"N89K80074"_s, u"N89K800874"_s),
         Field::EDIT_PASS_NO, u"N89K80074"_s, u"N89K80074"_s},
        {"read again with a digit too many",
         cleanFront(u"N89K80074"_s, u"N89K800874"_s),
         Field::EDIT_PASS_NO,
         u"N89K800874"_s,
         {}},
        {"an identity number whose check digits fail",
         cleanFront(u"46802124704"_s, u"46802124784"_s),
         Field::EDIT_TCNO,
         u"46802124784"_s,
         {}},
        {"the identity number", cleanFront(u"46802124704"_s, u"46802124784"_s), Field::EDIT_TCNO,
         u"46802124704"_s, u"46802124704"_s},
        {"a surname the name list knows", cleanFront(u"ÇAKIR"_s), Field::EDIT_SOYADI, u"CAKIR"_s,
         u"ÇAKIR"_s},
        {"a surname it does not", cleanFront(u"ÇAKIR"_s), Field::EDIT_SOYADI, u"ÇAKRR"_s, {}},
        {"the sex", cleanFront(u"E/M"_s), Field::EDIT_PASS_CINSIYET, u"E / M"_s, u"M"_s},
        {"no label read: the birth date in its row, marked", soft, Field::EDIT_DOGUMTARIHI,
         u"26.06.2002"_s, u"26.06.2002"_s, true},
        {"no label read: the surname in its row", softWithoutSurname, Field::EDIT_SOYADI,
         u"KILIÇ"_s, u"KILIÇ"_s},
        {"the first column lost: the identity number in its row", secondColumnOnly,
         Field::EDIT_TCNO, u"78932524000"_s, u"78932524000"_s},
        {"the second column lost: the expiry in its row, marked", firstColumnOnly,
         Field::EDIT_PASS_EXPIRE, u"25.06.2034"_s, u"25.06.2034"_s, true},
        {"no label read: the identity number where the page pass read it amiss", numberAmiss,
         Field::EDIT_TCNO, u"71610384538"_s, u"71610384538"_s},
    };
    for (const auto& c : cases) {
        const std::vector<FrontFieldLook> looks = TurkishIdFrontFieldsToLookAt(c.phrases);
        const auto look = std::find_if(looks.begin(), looks.end(),
                                       [&](const FrontFieldLook& l) { return l.field == c.field; });
        ASSERT_NE(look, looks.end()) << c.name;
        // The strip holds where the clean front has the value.
        for (const SWord& w : cleanFront())
            if (w.text == TurkishIdFrontFields(cleanFront(), u"."_s).text(c.field) &&
                c.field != Field::EDIT_PASS_CINSIYET) {
                EXPECT_LE(look->strip.x1, w.x1 + 2) << c.name;
                EXPECT_LE(look->strip.y1, middleOf(w)) << c.name;
                EXPECT_GE(look->strip.y2, middleOf(w)) << c.name;
            }
        SWords phrases = c.phrases;
        const FieldReading before = TurkishIdFrontFields(phrases, u"."_s);
        EXPECT_EQ(TakeFrontFieldLook(phrases, *look, c.read), !c.text.isEmpty()) << c.name;
        const FieldReading after = TurkishIdFrontFields(phrases, u"."_s);
        if (c.text.isEmpty()) {
            EXPECT_EQ(phrases, c.phrases) << c.name;
            continue;
        }
        EXPECT_EQ(after.text(c.field), c.text) << c.name;
        EXPECT_EQ(after.isMarked(c.field), c.marked) << c.name;
        for (const FieldValue& v : before.values()) {
            if (v.field != c.field) {
                EXPECT_EQ(after.text(v.field), v.text) << c.name;
            }
        }
    }
}

} // namespace

namespace {

// A soft front's marked birth date that the zone's digits confirm gives
// the century the zone can only guess.
TEST(TurkishIdFrontTest, ZoneConfirmsASoftFrontsBirthDate)
{
    FieldReading front;
    front.set(Field::EDIT_DOGUMTARIHI, u"23.09.1915"_s, true);
    const FieldReading back = TurkishIdBackFields({u"I<TURA01B23456612345678950<<<<"_s,
                                                   u"1509234F3001019TUR<<<<<<<<<<<6"_s,
                                                   u"OZTURK<<AYSE<GUL<<<<<<<<<<<<<<"_s},
                                                  u"."_s);
    ASSERT_FALSE(back.isMarked(Field::EDIT_DOGUMTARIHI))
        << back.text(Field::EDIT_DOGUMTARIHI).toStdString();
    const FieldReading merged = MergeTurkishIdSides(front, back);
    EXPECT_EQ(merged.text(Field::EDIT_DOGUMTARIHI), u"23.09.1915");
    EXPECT_FALSE(merged.isMarked(Field::EDIT_DOGUMTARIHI));
}

} // namespace

namespace {

// The serial's letters read alone settle a digit the page pass read in a
// letter's place where they are a letter of its shape; a letter that
// disagrees otherwise leaves the serial as the page pass read it, in doubt.
TEST(TurkishIdFrontTest, SerialLettersReadAloneSettleOnlyLookAlikes)
{
    const struct {
        const char* name;
        QString read; // the serial as the page pass read it
        QStringList letters;
        QString serial; // afterwards
        bool inDoubt;
    } cases[] = {
        {"an L read as 1", u"189K80074"_s, {u"L"_s, u"K"_s}, u"L89K80074"_s, true},
        {"an S read as 8", u"T01878074"_s, {u"T"_s, u"S"_s}, u"T01S78074"_s, true},
        {"a T read as 1", u"S62153964"_s, {u"S"_s, u"T"_s}, u"S62T53964"_s, true},
        {"an H read as M", u"M54E57693"_s, {u"H"_s, u"E"_s}, u"H54E57693"_s, true},
        {"both reads agree", u"N89K80074"_s, {u"N"_s, u"K"_s}, u"N89K80074"_s, false},
        {"a K read as X", u"F37X72263"_s, {u"F"_s, u"K"_s}, u"F37X72263"_s, true},
        {"a letter that is no look-alike of the digit", u"189K80074"_s, {u"U"_s, u"K"_s},
         u"I89K80074"_s, true},
        {"nothing read alone", u"N89K80074"_s, {QString(), QString()}, u"N89K80074"_s, false},
        {"more than a letter read alone", u"N89K80074"_s, {u"MM"_s, u"k"_s}, u"N89K80074"_s,
         false},
    };
    for (const auto& c : cases) {
        SWords phrases = cleanFront(u"N89K80074"_s, c.read);
        const QString before = TurkishIdFrontFields(phrases, u"."_s).text(Field::EDIT_PASS_NO);
        const std::optional<SerialLettersLook> look = TurkishIdSerialLettersToLookAt(phrases);
        ASSERT_TRUE(look) << c.name;
        EXPECT_EQ(look->places, (std::vector<int>{0, 3})) << c.name;
        const SerialLettersTaken taken = TakeSerialLetters(phrases, *look, c.letters);
        EXPECT_EQ(TurkishIdFrontFields(phrases, u"."_s).text(Field::EDIT_PASS_NO), c.serial)
            << c.name;
        EXPECT_EQ(taken.inDoubt, c.inDoubt) << c.name;
        EXPECT_EQ(taken.changed, c.serial != before) << c.name;
    }
}

} // namespace

namespace {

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
