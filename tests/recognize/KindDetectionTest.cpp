// SPDX-License-Identifier: Apache-2.0
#include "recognize/KindDetection.h"

#include "Printers.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/IniDocument.h"
#include "app/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

// A template of `entries` name entries 1000 units apart, and words of which
// `perfect` fall one into each of its first windows: its score is
// perfect / entries.
SScanInfos spread(int entries)
{
    SScanInfos t;
    for (int k = 0; k < entries; ++k)
        AddScanInfo(t, 1000 * k, 0, NameTextPattern, Field::EDIT_NULL);
    return t;
}

SWords perfectWords(int perfect)
{
    SWords w;
    for (int k = 0; k < perfect; ++k)
        w.push_back({u"ABC"_s, 1000 * k - 5, -5, 1000 * k + 5, 5});
    return w;
}

// Templates whose scores on perfectWords(n) are set by their entry counts;
// a template of entries that never fit scores 0.
Templates scaled(int passport, int german, int belgian, int front, int back)
{
    const auto none = [] {
        SScanInfos t;
        AddScanInfo(t, 0, 0, DigitTextPattern, Field::EDIT_NULL);
        return t;
    };
    Templates t;
    t.PassportTemplate = passport ? spread(passport) : none();
    t.GermanIdTemplate = german ? spread(german) : none();
    t.BelgianIdTemplate = belgian ? spread(belgian) : none();
    t.FrontCardTemplate = front ? spread(front) : none();
    t.BackCardTemplate = back ? spread(back) : none();
    return t;
}

TEST(KindDetectionTest, DecidesByScoresMarksAndWords)
{
    struct Case {
        const char* name;
        Templates templ;
        int words;
        QString listing;
        DocumentKind kind;
    };
    const Case cases[] = {
        {"zone score exactly 0.6 takes the Turkish path", scaled(5, 0, 0, 0, 1), 3, u""_s,
         DocumentKind::CardBack},
        {"zone score above 0.6 goes to its reader", scaled(5, 0, 0, 0, 1), 4, u""_s,
         DocumentKind::Passport},
        {"German and Belgian tie above the passport: GER", scaled(4, 1, 1, 0, 0), 1, u""_s,
         DocumentKind::GermanCard},
        {"passport ties German: the earlier stays", scaled(1, 1, 0, 0, 0), 1, u""_s,
         DocumentKind::Passport},
        {"German mark adds 10", scaled(1, 0, 0, 0, 0), 1, u"1. IDD<<X"_s, DocumentKind::GermanCard},
        {"Belgian mark adds 10", scaled(1, 1, 0, 0, 0), 1, u"1. IDB<<X"_s,
         DocumentKind::BelgianCard},
        {"front word: Turkish path whatever the zone score", scaled(1, 0, 0, 1, 2), 1,
         u"1. TÜRKİYE CUMHURİYETİ NÜFUS CÜZDANI"_s, DocumentKind::CardFront},
        {"front word with a zone mark still Turkish", scaled(1, 0, 0, 2, 1), 1, u"IDD<< NÜFUS "_s,
         DocumentKind::CardBack},
        {"word tests are case-sensitive", scaled(1, 0, 0, 1, 2), 1, u"nüfus "_s,
         DocumentKind::Passport},
        {"front word needs its space", scaled(1, 0, 0, 1, 2), 1, u"NÜFUS\n"_s,
         DocumentKind::Passport},
        {"back word adds the front score", scaled(1, 0, 0, 1, 10), 1, u"KAN GRUBU"_s,
         DocumentKind::CardBack},
        {"back score exactly 0.3 is unknown", scaled(0, 0, 0, 0, 10), 3, u""_s,
         DocumentKind::Unknown},
        {"back score above 0.3 is a back", scaled(0, 0, 0, 0, 10), 4, u""_s,
         DocumentKind::CardBack},
        {"front above back", scaled(0, 0, 0, 1, 2), 1, u""_s, DocumentKind::CardFront},
        {"front equal to back goes to the back", scaled(0, 0, 0, 1, 1), 1, u""_s,
         DocumentKind::CardBack},
        {"no words at all", scaled(1, 1, 1, 1, 1), 0, u""_s, DocumentKind::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideKind(perfectWords(c.words), c.listing, c.templ).kind, c.kind) << c.name;
}

TEST(KindDetectionTest, ReportsTheFiguresOfTheDecision)
{
    const KindDecision d = DecideKind(perfectWords(2), u"MAHALLE/KÖY"_s, scaled(5, 0, 0, 4, 10));
    EXPECT_FALSE(d.frontWord);
    EXPECT_TRUE(d.backWord);
    EXPECT_EQ(d.zoneKind, u"PASS");
    EXPECT_DOUBLE_EQ(d.zoneScore, 0.4);
    EXPECT_TRUE(d.turkishPath);
    EXPECT_DOUBLE_EQ(d.frontScore, 0.5);
    EXPECT_DOUBLE_EQ(d.backScore, 0.7); // 0.2 + 0.5
    EXPECT_EQ(d.kind, DocumentKind::CardBack);

    for (QString w : {u"VERİLİŞ TARİHİ"_s, u"KAN GRUBU"_s, u"İSLAM"_s})
        EXPECT_TRUE(DecideKind({}, w, scaled(1, 1, 1, 1, 1)).backWord) << w.toStdString();
}

TEST(KindDetectionTest, RealTemplatesTellAPassportZone)
{
    const SWords words{{u"P<TURORNEK<<BIRINCI<IKINCI<<<<<<<<<<<<<<<<<<"_s, 100, 490, 900, 510},
                       {u"U554233916TUR6602211F3204119<<64363226316<24"_s, 100, 512, 900, 532}};
    const KindDecision d = DecideKind(words, u"");
    EXPECT_EQ(d.kind, DocumentKind::Passport);
    EXPECT_DOUBLE_EQ(d.zoneScore, 1.0);
}

class ReadByKindTest : public ::testing::Test {
protected:
    ReadByKindTest()
    {
        setStatusSink([this](const QString& s) { statuses << s; });
    }
    ~ReadByKindTest() override
    {
        setStatusSink({});
        programState().nationalityIntoBirthplace = true;
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    Reading reading;
    QStringList statuses;
    const SWords passport{{u"P<TURORNEK<<BIRINCI<IKINCI<<<<<<<<<<<<<<<<<<"_s, 100, 490, 900, 510},
                          {u"U554233916TUR6602211F3204119<<64363226316<24"_s, 100, 512, 900, 532}};
};

TEST_F(ReadByKindTest, NationalityGoesIntoThePlaceOfBirthThroughTheTable)
{
    const QString before = readSettingsText();
    ReadOptions options;
    SideOutcome outcome =
        ReadByKind(DocumentKind::Passport, {passport, u"p.jpg"_s, reading, nullptr, {}, {}, options},
                   true);
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMYERI), u"TUR");
    EXPECT_EQ(outcome.newNationality, u"TUR") << "a new nationality is named for the desk";
    EXPECT_EQ(readSettingsText(), before) << "the reader writes nothing";

    // Names compared as the settings file compares them.
    options.nationalityNames.insert(foldSettingName(u"tur"_s), u"TÜRKİYE"_s);
    outcome = ReadByKind(DocumentKind::Passport,
                         {passport, u"p.jpg"_s, reading, nullptr, {}, {}, options}, true);
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMYERI), u"TÜRKİYE");
    EXPECT_TRUE(outcome.newNationality.isEmpty());

    options.nationalityIntoBirthplace = false;
    ReadByKind(DocumentKind::Passport, {passport, u"p.jpg"_s, reading, nullptr, {}, {}, options},
               true);
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMYERI), QString());
}

TEST_F(ReadByKindTest, UnknownFormatGoesToTheActiveSideWithoutClearing)
{
    reading.setText(Field::EDIT_TCNO, u"78633538610"_s);
    reading.setText(Field::EDIT_ONYUZ, u"on.jpg"_s);
    const SideOutcome onBack = ReadByKind(DocumentKind::Unknown, {{}, u"x.jpg"_s, reading}, false);
    EXPECT_EQ(onBack, (SideOutcome{false, SidePlace::Back, false, {},
                                   {u"Bilinmeyen Kimlik Formati ..."_s}}));
    EXPECT_EQ(reading.text(Field::EDIT_ARKAYUZ), u"x.jpg");
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), u"on.jpg");
    EXPECT_EQ(reading.text(Field::EDIT_TCNO), u"78633538610");
    EXPECT_EQ(reading.text(Field::EDIT_BELGETIPI), u"KIMLIK");
    EXPECT_EQ(reading.text(Field::EDIT_DOGUMYERI), QString()) << "no nationality step";

    const SideOutcome onFront = ReadByKind(DocumentKind::Unknown, {{}, u"y.jpg"_s, reading}, true);
    EXPECT_EQ(onFront.place, SidePlace::Front);
    EXPECT_EQ(reading.text(Field::EDIT_ONYUZ), u"y.jpg");
}

} // namespace
