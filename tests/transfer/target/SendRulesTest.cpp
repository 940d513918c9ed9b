// SPDX-License-Identifier: Apache-2.0
#include "transfer/SendRules.h"

#include "Printers.h"
#include "app/IniDocument.h"
#include "app/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "transfer/TargetFormSend.h"

#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

TEST(SendRulesTest, LettersDatesAndTyping)
{
    struct Case {
        QString in, replaced, typed;
    };
    const Case cases[] = {
        {u"ŞİŞLİ"_s, u"SISLI"_s, u"ŞİŞLİ"_s},
        {u"Çağrı"_s, u"Cağrı"_s, u"ÇAğRı"_s},
        {u"İĞDIR"_s, u"IGDIR"_s, u"İĞDIR"_s},
        {u"Öztürk"_s, u"Oztürk"_s, u"ÖZTüRK"_s},
        {u"ÜÖŞÇİĞ üöşçiğ"_s, u"UOSCIG üöşçiğ"_s, u"ÜÖŞÇİĞ üöşçIğ"_s}, // ASCII i is I
        {u"a-z/09 é"_s, u"a-z/09 é"_s, u"A-Z/09 é"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceTurkishCapitals(c.in), c.replaced) << c.in.toStdString();
        EXPECT_EQ(typedCharacters(c.in), c.typed) << c.in.toStdString();
    }
    // With replacement on, Çağrı goes out as CAğRı: the small Turkish
    // letters stay, the ASCII ones are capitalised by the typing.
    EXPECT_EQ(typedCharacters(replaceTurkishCapitals(u"Çağrı"_s)), u"CAğRı"_s);
    EXPECT_EQ(withoutDateSeparators(u"01.02.1980"_s), u"01021980"_s);
    EXPECT_EQ(withoutDateSeparators(u"01/02/1980"_s), u"01021980"_s);
    EXPECT_EQ(itemPositionValue(u"3"_s), 3);
    EXPECT_EQ(itemPositionValue(u"-1"_s), -1);
    EXPECT_EQ(itemPositionValue(u"üç"_s), -1);
    EXPECT_EQ(itemPositionValue(QString()), -1);
}

// Lookups from tables, recording what was asked in order.
class TableLookups final : public SendLookups {
public:
    bool noDateSeparators = true;
    QMap<QString, QString> translations; // "EDIT_PASS_UYRUK/DEU" -> "ALMANYA"
    QMap<QString, QString> positions;    // "EDIT_PASS_UYRUK/ALMANYA" -> "4"
    QStringList asked;

    bool dateWithoutSeparators() override
    {
        asked << u"date"_s;
        return noDateSeparators;
    }
    QString translation(Field field, const QString& value) override
    {
        const QString key = fieldInfo(field).name.toString() + u'/' + value;
        asked << u"translate "_s + key;
        return translations.value(key, value);
    }
    QString itemPosition(Field field, const QString& value) override
    {
        const QString key = fieldInfo(field).name.toString() + u'/' + value;
        asked << u"position "_s + key;
        return positions.value(key, u"-1"_s);
    }
};

ReadingValues guest()
{
    ReadingValues v;
    v[size_t(Field::EDIT_ADI)] = u"Çağrı"_s;
    v[size_t(Field::EDIT_SOYADI)] = u"Öztürk"_s;
    v[size_t(Field::EDIT_DOGUMYERI)] = u"ŞİŞLİ"_s;
    v[size_t(Field::EDIT_NKO_IL)] = u"İĞDIR"_s;
    v[size_t(Field::EDIT_DOGUMTARIHI)] = u"01.02.1980"_s;
    v[size_t(Field::EDIT_PASS_UYRUK)] = u"DEU"_s;
    v[size_t(Field::EDIT_PASS_CINSIYET)] = u"E"_s;
    v[size_t(Field::Edit_ODANO)] = u"a12"_s;
    return v;
}

std::vector<SendStep> plan(const TargetFormRows& rows, const ReadingValues& values,
                           SendSwitches switches, TableLookups& lookups,
                           const QStringList& missing = {})
{
    return planSend(rows, values, switches, lookups,
                    [&](const QString& path) { return !missing.contains(path); });
}

SendStep typed(int row, const QString& path, Field field, const QString& text)
{
    SendStep s;
    s.row = row;
    s.path = path;
    s.field = field;
    s.text = text;
    return s;
}

TEST(SendRulesTest, RowsThatAreNotSentArePassedOver)
{
    const TargetFormRows rows{
        {QString(), QString()},            // 0: the empty first row
        {u"SOYADI"_s, u"text 1"_s},        // 1
        {u"ADI"_s, QString()},             // 2: not defined
        {u"FAKS"_s, u"text 9"_s},          // 3: names no field
        {u"TCNO"_s, u"text 4"_s},          // 4: empty text
        {u"DOGUMYERI"_s, u"text 5;3;1"_s}, // 5
        {u"NKO_IL"_s, u"text 7"_s},        // 6: control missing
        {u"yorum"_s, QString(), false},    // 7: a line without "="
        {u"odano"_s, u"text 8"_s},         // 8: found without regard to case
        {u"ANAADI"_s, u"Edit"_s},          // 9: a target without a path
    };
    TableLookups lookups;
    const auto steps = plan(rows, guest(), {}, lookups, {u"7"_s});
    const std::vector<SendStep> expected{
        typed(1, u"1"_s, Field::EDIT_SOYADI, u"ÖZTüRK"_s),
        typed(5, u"5;3;1"_s, Field::EDIT_DOGUMYERI, u"ŞİŞLİ"_s),
        typed(8, u"8"_s, Field::Edit_ODANO, u"A12"_s),
    };
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(lookups.asked.isEmpty());
    EXPECT_EQ(charactersToType(steps), u"ÖZTüRKŞİLA12"_s);
}

TEST(SendRulesTest, GivenNameAndSurnameOnOneControlGoTogetherTwice)
{
    const TargetFormRows rows{{u"SOYADI"_s, u"text 1"_s}, {u"ADI"_s, u"text 1"_s}};
    TableLookups lookups;
    const auto steps = plan(rows, guest(), {}, lookups);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].text, u"ÇAğRı ÖZTüRK"_s);
    EXPECT_EQ(steps[1].text, u"ÇAğRı ÖZTüRK"_s);

    const TargetFormRows apart{{u"SOYADI"_s, u"text 1"_s}, {u"ADI"_s, u"text_box 1"_s}};
    const auto separate = plan(apart, guest(), {}, lookups);
    EXPECT_EQ(separate[0].text, u"ÖZTüRK"_s);
    EXPECT_EQ(separate[1].text, u"ÇAğRı"_s);
}

TEST(SendRulesTest, BirthDateGoesWithOrWithoutItsDots)
{
    const TargetFormRows rows{{u"DOGUMTARIHI"_s, u"spin_button 7"_s}};
    TableLookups lookups;
    EXPECT_EQ(plan(rows, guest(), {}, lookups)[0].text, u"01021980"_s);
    lookups.noDateSeparators = false;
    EXPECT_EQ(plan(rows, guest(), {}, lookups)[0].text, u"01.02.1980"_s);
    EXPECT_EQ(lookups.asked, (QStringList{u"date"_s, u"date"_s}));
}

TEST(SendRulesTest, LetterReplacementComesBeforeTranslation)
{
    ReadingValues values = guest();
    values[size_t(Field::EDIT_BELGETIPI)] = u"PASAPORT ÇİFT"_s;
    const TargetFormRows rows{
        {u"DOGUMYERI"_s, u"text 1"_s}, {u"ADI"_s, u"text 2"_s}, {u"BELGETIPI"_s, u"text 3"_s}};
    SendSwitches switches;
    switches.replaceTurkishCapitals = true;
    TableLookups lookups;
    lookups.translations[u"EDIT_BELGETIPI/PASAPORT CIFT"_s] = u"Pasaport"_s;
    const auto steps = plan(rows, values, switches, lookups);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].text, u"SISLI"_s);
    EXPECT_EQ(steps[1].text, u"CAğRı"_s);
    EXPECT_EQ(steps[2].text, u"PASAPORT"_s) << "the translation, typed";
}

TEST(SendRulesTest, TranslatedFieldsGoAsTextOrAsItemPositions)
{
    const TargetFormRows rows{{u"PASS_UYRUK"_s, u"combo_box 6"_s},
                              {u"PASS_CINSIYET"_s, u"combo_box 7"_s},
                              {u"SOYADI"_s, u"text 1"_s}};
    TableLookups lookups;
    lookups.translations[u"EDIT_PASS_UYRUK/DEU"_s] = u"ALMANYA"_s;
    lookups.positions[u"EDIT_PASS_CINSIYET/E"_s] = u"1"_s;

    const auto asText = plan(rows, guest(), {}, lookups);
    ASSERT_EQ(asText.size(), 3u);
    EXPECT_EQ(asText[0].text, u"ALMANYA"_s);
    EXPECT_EQ(asText[1].text, u"E"_s);

    lookups.asked.clear();
    SendSwitches switches;
    switches.itemPositions = true;
    switches.enterAfterItem = true;
    const auto asItems = plan(rows, guest(), switches, lookups);
    // The nationality has no position yet (-1): nothing goes to it.
    ASSERT_EQ(asItems.size(), 2u);
    EXPECT_EQ(asItems[0].kind, SendStep::Kind::PickItem);
    EXPECT_EQ(asItems[0].path, u"7"_s);
    EXPECT_EQ(asItems[0].downs, 1);
    EXPECT_FALSE(asItems[0].tab);
    EXPECT_TRUE(asItems[0].enter);
    EXPECT_EQ(asItems[1].kind, SendStep::Kind::Type);
    EXPECT_EQ(
        lookups.asked,
        (QStringList{u"translate EDIT_PASS_UYRUK/DEU"_s, u"position EDIT_PASS_UYRUK/ALMANYA"_s,
                     u"translate EDIT_PASS_CINSIYET/E"_s, u"position EDIT_PASS_CINSIYET/E"_s}));
}

TEST(SendRulesTest, AnEmptyFieldClearsOnlyWhatTheLastSendTyped)
{
    const TargetFormRows rows{
        {u"SOYADI"_s, u"text 1"_s},  // 0: typed
        {u"TCNO"_s, u"text 2"_s},    // 1: empty, typed last time: cleared
        {u"SERI"_s, u"text 3"_s},    // 2: empty, not typed last time
        {u"ANAADI"_s, u"text 1"_s},  // 3: empty, on the control row 0 fills
        {u"BABAADI"_s, u"text 4"_s}, // 4: empty, control missing now
    };
    const TypedTexts previous{
        {u"1"_s, u"KAYA"_s}, {u"2"_s, u"12345678901"_s}, {u"4"_s, u"ALI"_s}, {u"9"_s, u"ESKİ"_s}};
    TableLookups lookups;
    const auto steps = planSend(
        rows, guest(), {}, lookups, [](const QString& path) { return path != u"4"; }, previous);
    SendStep clear = typed(1, u"2"_s, Field::EDIT_TCNO, u"12345678901"_s);
    clear.kind = SendStep::Kind::Clear;
    const std::vector<SendStep> expected{typed(0, u"1"_s, Field::EDIT_SOYADI, u"ÖZTüRK"_s), clear};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(charactersToType(steps), u"ÖZTüRK"_s) << "a clear types nothing";
    EXPECT_EQ(plan(rows, guest(), {}, lookups).size(), 1u) << "no last send: nothing cleared";
}

TEST(SendRulesTest, NationalityFillsAnEmptyBirthplaceOnly)
{
    auto translate = [](const QString& n) { return n == u"DEU" ? u"ALMANYA"_s : n; };
    ReadingValues values = guest();
    EXPECT_FALSE(birthplaceFromNationality(values, true, translate)) << "birthplace already read";
    values[size_t(Field::EDIT_DOGUMYERI)].clear();
    EXPECT_EQ(birthplaceFromNationality(values, true, translate), u"ALMANYA"_s);
    EXPECT_FALSE(birthplaceFromNationality(values, false, translate));
    values[size_t(Field::EDIT_PASS_UYRUK)].clear();
    EXPECT_FALSE(birthplaceFromNationality(values, true, translate));
}

TEST(SendRulesTest, StoredTablesAnswerAndListWhatIsMetForTheFirstTime)
{
    const IniDocument stored = IniDocument::parse("[EDIT_PASS_CINSIYET]\r\nK SiraNosu=2\r\n"
                                                  "[EDIT_PASS_UYRUK Aktariminda Degistir]\r\n"
                                                  "TUR=TÜRKİYE\r\n[Aktarim]\r\n"
                                                  "Dogum Tarihinde . veya / gönderme=0\r\n"_ba);
    StoredSendLookups lookups(stored);
    EXPECT_EQ(lookups.translation(Field::EDIT_PASS_UYRUK, u"TUR"_s), u"TÜRKİYE"_s);
    EXPECT_EQ(lookups.nationality(u"TUR"_s), u"TÜRKİYE"_s);
    EXPECT_EQ(lookups.itemPosition(Field::EDIT_PASS_CINSIYET, u"K"_s), u"2"_s);
    EXPECT_FALSE(lookups.dateWithoutSeparators());
    EXPECT_TRUE(lookups.firstMet().empty());

    EXPECT_EQ(lookups.translation(Field::EDIT_PASS_UYRUK, u"DEU"_s), u"DEU"_s);
    EXPECT_EQ(itemPositionValue(lookups.itemPosition(Field::EDIT_PASS_UYRUK, u"DEU"_s)), -1);
    EXPECT_EQ(lookups.translation(Field::EDIT_PASS_UYRUK, u"DEU"_s), u"DEU"_s) << "asked twice";
    const std::vector<SettingDefault> expected{
        {u"EDIT_PASS_UYRUK Aktariminda Degistir"_s, u"DEU"_s, u"DEU"_s},
        {u"EDIT_PASS_UYRUK"_s, u"DEU SiraNosu"_s, u"-1"_s},
    };
    EXPECT_EQ(lookups.firstMet(), expected);

    const IniDocument none;
    StoredSendLookups empty(none);
    EXPECT_TRUE(empty.dateWithoutSeparators()) << "on by default";
    ASSERT_EQ(empty.firstMet().size(), 1u);
    EXPECT_EQ(empty.firstMet()[0].value, u"1"_s);
}

} // namespace
