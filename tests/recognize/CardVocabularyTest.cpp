// SPDX-License-Identifier: Apache-2.0
// The rules that put Turkish card values right by the card's closed
// vocabularies: the name list, the blood groups, the provinces and
// districts and the quarters, each change with its note.
#include "recognize/CardVocabulary.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

struct Case {
    QString read;
    QString text;
    bool noted; // whether the change is noted (the text differs from the read)
};

std::string describe(const Case& c)
{
    return c.read.toStdString();
}

TEST(CardVocabularyTest, ProgramListsAreLoadedWithTheirLetters)
{
    EXPECT_TRUE(programNameList().contains(u"ERDOĞAN"));
    EXPECT_TRUE(programNameList().contains(u"ELİF"));
    EXPECT_FALSE(programNameList().contains(u"ERDOGAN")) << "a source's lost letters are left out";
    EXPECT_EQ(programPlaceList().provinces().size(), 81u);
    const Province* maras = programPlaceList().province(u"KAHRAMANMARAŞ");
    ASSERT_NE(maras, nullptr);
    EXPECT_TRUE(maras->districts.contains(u"ELBİSTAN"_s));
}

TEST(CardVocabularyTest, NamesGetTheirTurkishLettersBackOnlyWhenTheListSaysWhich)
{
    const Case cases[] = {
        // Restored: the read form is no name, the one with its marks is.
        {u"ELIF"_s, u"ELİF"_s, true},
        {u"ERDOGAN"_s, u"ERDOĞAN"_s, true},
        {u"KILIC"_s, u"KILIÇ"_s, true},
        {u"OMER FARUK"_s, u"ÖMER FARUK"_s, true},
        {u"HUSEYİN"_s, u"HÜSEYİN"_s, true}, // the marks read stay, the lost ones come back
        {u"AYŞE GUL"_s, u"AYŞE GÜL"_s, true},
        // A word the template cut in two, joined when the whole is a name.
        {u"ZEY NEP"_s, u"ZEYNEP"_s, true},
        // Left alone: known as read, or unknown either way.
        {u"ONUR"_s, u"ONUR"_s, false},
        {u"AYDIN"_s, u"AYDIN"_s, false},
        {u"AYŞE GÜL"_s, u"AYŞE GÜL"_s, false}, // two names, not one
        {u"XQWZ"_s, u"XQWZ"_s, false},
        {u"ALİ 2"_s, u"ALİ 2"_s, false},
        {u""_s, u""_s, false},
    };
    for (const Case& c : cases) {
        const CorrectedValue v = RestoreName(c.read, programNameList());
        EXPECT_EQ(v.text, c.text) << describe(c);
        EXPECT_FALSE(v.marked) << describe(c);
        EXPECT_EQ(!v.note.isEmpty(), c.noted) << describe(c);
    }
    EXPECT_EQ(RestoreName(u"ELIF", programNameList()).note, u"ELIF → ELİF (ad listesi)");
}

TEST(CardVocabularyTest, NameThatCouldBeTwoKnownNamesStaysAsRead)
{
    const WordList names({u"ONUR"_s, u"ÖNÜR"_s, u"SÜMER"_s, u"ŞÜMER"_s, u"ÖZER"_s});
    const Case cases[] = {
        {u"ONUR"_s, u"ONUR"_s, false},   // known as read, though ÖNÜR is known too
        {u"ONÜR"_s, u"ÖNÜR"_s, true},    // only ÖNÜR keeps the Ü read
        {u"SUMER"_s, u"SUMER"_s, false}, // SÜMER or ŞÜMER: cannot tell
        {u"ÖZER"_s, u"ÖZER"_s, false},
        {u"OZER"_s, u"ÖZER"_s, true},
    };
    for (const Case& c : cases) {
        const CorrectedValue v = RestoreName(c.read, names);
        EXPECT_EQ(v.text, c.text) << describe(c);
        EXPECT_EQ(!v.note.isEmpty(), c.noted) << describe(c);
    }
}

TEST(CardVocabularyTest, BloodGroupComesFromItsClosedSet)
{
    struct BloodCase {
        QString read;
        QString text;
        bool marked;
    };
    const BloodCase cases[] = {
        {u"ARH-"_s, u"A RH-"_s, false},   {u"ORH+"_s, u"0 RH+"_s, false},
        {u"ORH*"_s, u"0 RH+"_s, false},   {u"AB RH-"_s, u"AB RH-"_s, false},
        {u"0 Rh+"_s, u"0 RH+"_s, false},  {u"B RH +"_s, u"B RH+"_s, false},
        {u"ABRH-"_s, u"AB RH-"_s, false}, {u""_s, u""_s, false},
        {u"C RH+"_s, u"C RH+"_s, true},   {u"A RH"_s, u"A RH"_s, true},
    };
    for (const BloodCase& c : cases) {
        const CorrectedValue v = BloodGroup(c.read);
        EXPECT_EQ(v.text, c.text) << c.read.toStdString();
        EXPECT_EQ(v.marked, c.marked) << c.read.toStdString();
        EXPECT_EQ(v.note.isEmpty(), v.text == c.read) << c.read.toStdString();
    }
    EXPECT_EQ(BloodGroup(u"ARH-").note, u"ARH- → A RH- (kan grupları)");
}

TEST(CardVocabularyTest, ProvinceAndDistrictAreSplitAndPutRightByTheLists)
{
    struct PlaceCase {
        QString province, district;         // as the template placed them
        QString wantProvince, wantDistrict; // after the rule
        bool districtMarked = false;
    };
    const PlaceCase cases[] = {
        // The whole line in both fields.
        {u"KAHRAMANMARAŞ _ ELBiSTAN"_s, u"KAHRAMANMARAŞ _ ELBiSTAN"_s, u"KAHRAMANMARAŞ"_s,
         u"ELBİSTAN"_s},
        // The whole line in the province field alone, marks lost.
        {u"ISTANBUL USKUDAR"_s, u""_s, u"İSTANBUL"_s, u"ÜSKÜDAR"_s},
        // Read right: nothing to do.
        {u"DİYARBAKIR"_s, u"SUR"_s, u"DİYARBAKIR"_s, u"SUR"_s},
        {u"DIYARBAKIR"_s, u"SUR"_s, u"DİYARBAKIR"_s, u"SUR"_s},
        // A district cut in two by the template.
        {u"KAHRAMANMARAŞ"_s, u"ELBİS TAN"_s, u"KAHRAMANMARAŞ"_s, u"ELBİSTAN"_s},
        // Misread by a letter or two: the one place of the list that close,
        // a district among its own province's.
        {u"KAHRAMANMARAŞ"_s, u" EF|BİSTAN"_s, u"KAHRAMANMARAŞ"_s, u"ELBİSTAN"_s},
        {u"KAHRAMANMARAZ"_s, u"ELBİSTAN"_s, u"KAHRAMANMARAŞ"_s, u"ELBİSTAN"_s},
        {u"ANKARA"_s, u"ÇANKAYE"_s, u"ANKARA"_s, u"ÇANKAYA"_s},
        // No district of the province, near or far: kept, marked. Unknown
        // places with no province stay as read, unmarked.
        {u"ANKARA"_s, u"XYZ"_s, u"ANKARA"_s, u"XYZ"_s, true},
        {u"SİVAS"_s, u"ELBİSTAN"_s, u"SİVAS"_s, u"ELBİSTAN"_s, true},
        {u"QQQ"_s, u"WWW"_s, u"QQQ"_s, u"WWW"_s},
        {u"ANKARA"_s, u""_s, u"ANKARA"_s, u""_s},
    };
    for (const PlaceCase& c : cases) {
        const PlaceFields p = SplitProvinceAndDistrict(c.province, c.district, programPlaceList());
        const std::string what = (c.province + u"|"_s + c.district).toStdString();
        EXPECT_EQ(p.province.text, c.wantProvince) << what;
        EXPECT_EQ(p.district.text, c.wantDistrict) << what;
        EXPECT_FALSE(p.province.marked) << what;
        EXPECT_EQ(p.district.marked, c.districtMarked) << what;
        EXPECT_EQ(p.province.note.isEmpty(), c.wantProvince == c.province) << what;
        EXPECT_EQ(p.district.note.isEmpty(), c.wantDistrict == c.district) << what;
    }
    EXPECT_EQ(RestorePlaceName(u"USKUDAR", programPlaceList()).text, u"ÜSKÜDAR");
    const CorrectedValue quarter = RestoreQuarterName(u"ÇUKU RÖREN", programQuarterList());
    EXPECT_EQ(quarter.text, u"ÇUKURÖREN");
    EXPECT_EQ(quarter.note, u"ÇUKU RÖREN → ÇUKURÖREN (mahalle/köy listesi)");
    EXPECT_EQ(RestoreQuarterName(u"CEVATPASA", programQuarterList()).text, u"CEVATPAŞA");
    EXPECT_EQ(RestoreQuarterName(u"| S IKLI", programQuarterList()).text, u"IŞIKLI")
        << "three pieces, a bar for the I";
    EXPECT_EQ(RestoreQuarterName(u"CAF ERAĞA", programQuarterList()).text, u"CAFERAĞA")
        << "İstanbul's quarters are listed";
    EXPECT_EQ(RestoreQuarterName(u"YENİ", programQuarterList()).note, QString());
    EXPECT_EQ(RestoreQuarterName(u"BOSNA HERSEK", programQuarterList()).text, u"BOSNA HERSEK")
        << "a known piece is a word of its own";
    EXPECT_EQ(RestorePlaceName(u"BERLİN", programPlaceList()).text, u"BERLİN");
}

TEST(CardVocabularyTest, DistrictCloseToTwoOfItsProvinceStaysAsReadMarked)
{
    const PlaceList places({Province{u"ORTA"_s, {u"KALEKÖY"_s, u"KALEBOY"_s}},
                            Province{u"UZAK"_s, {u"KALEKOZ"_s}}});
    const PlaceFields p = SplitProvinceAndDistrict(u"ORTA", u"KALEKOY", places);
    EXPECT_EQ(p.district.text, u"KALEKÖY") << "its marks put back, one district";
    const PlaceFields q = SplitProvinceAndDistrict(u"ORTA", u"KALEXOY", places);
    EXPECT_EQ(q.district.text, u"KALEXOY");
    EXPECT_TRUE(q.district.marked);
    EXPECT_TRUE(q.district.note.isEmpty());
    const PlaceFields r = SplitProvinceAndDistrict(u"UZAK", u"KALEXOZ", places);
    EXPECT_EQ(r.district.text, u"KALEKOZ") << "only the own province's districts count";
    EXPECT_EQ(r.district.note, u"KALEXOZ → KALEKOZ (il/ilçe listesi)");
}

} // namespace
