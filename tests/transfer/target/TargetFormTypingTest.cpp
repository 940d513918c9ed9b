// SPDX-License-Identifier: Apache-2.0
#include "transfer/TargetFormTyping.h"

#include "FakeTargetForm.h"
#include "Printers.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

SendStep typeStep(int row, const QString& path, const QString& text)
{
    SendStep s;
    s.row = row;
    s.path = path;
    s.text = text;
    return s;
}

SendStep pickStep(int row, const QString& path, int downs)
{
    SendStep s;
    s.kind = SendStep::Kind::PickItem;
    s.row = row;
    s.path = path;
    s.downs = downs;
    return s;
}

// Short bounds: the fake answers at once.
constexpr TypingBounds kQuick{50, 20, 50, 5, 1};

class TargetFormTypingTest : public ::testing::Test {
protected:
    FakeOtherWindows desktop;
    test::FakeTargetForm form{desktop};
};

TEST_F(TargetFormTypingTest, EachControlIsEmptiedAndTypedIntoWithTurkishLetters)
{
    const std::vector<SendStep> steps{typeStep(0, u"1"_s, u"ÖZTüRK"_s),
                                      typeStep(1, u"3;2;1"_s, u"ŞİŞLİ"_s),
                                      typeStep(2, u"2"_s, u"ÇAğRı"_s)};
    const TypingReport report = typeIntoWindow(desktop, form.window, steps, kQuick);
    EXPECT_TRUE(report.unconfirmedRows.empty());
    EXPECT_EQ(form.soyadi->text, u"ÖZTüRK"_s) << "the old text is gone";
    EXPECT_EQ(form.dogumyeri->text, u"ŞİŞLİ"_s);
    EXPECT_EQ(form.adi->text, u"ÇAğRı"_s);
    EXPECT_EQ(desktop.activations, 1);
    EXPECT_EQ(form.soyadi->clears, 1);
    EXPECT_TRUE(desktop.prepared.isEmpty()) << "the keyboard is given back";
    EXPECT_EQ(desktop.keyLog, (QStringList{u"Delete"_s, u"type:ÖZTüRK"_s, u"Delete"_s,
                                           u"type:ŞİŞLİ"_s, u"Delete"_s, u"type:ÇAğRı"_s}));
}

TEST_F(TargetFormTypingTest, AnItemIsPickedFromTheFirstByDownPresses)
{
    form.cinsiyet->current = 2;
    form.cinsiyet->text = u"Kadın"_s;
    SendStep step = pickStep(0, u"4"_s, 1);
    step.tab = true;
    typeIntoWindow(desktop, form.window, {step}, kQuick);
    EXPECT_EQ(form.cinsiyet->text, u"Erkek"_s);
    EXPECT_FALSE(form.cinsiyet->expanded) << "the list opened by the click is closed";
    EXPECT_EQ(desktop.clicks, 1) << "this combo box takes the focus only from a click";
    EXPECT_EQ(desktop.keyLog,
              (QStringList{u"Escape"_s, u"Delete"_s, u"Home"_s, u"Down"_s, u"Tab"_s}));
}

TEST_F(TargetFormTypingTest, AControlThatRefusesTheFocusGetsNoKeys)
{
    form.adi->focusByRequest = false;
    const TypingReport report = typeIntoWindow(
        desktop, form.window, {typeStep(0, u"1"_s, u"A"_s), typeStep(7, u"2"_s, u"B"_s)}, kQuick);
    EXPECT_EQ(report.unconfirmedRows, std::vector<int>{7});
    EXPECT_EQ(form.soyadi->text, u"A"_s) << "nothing of the refused field lands here";
    EXPECT_EQ(form.adi->text, QString());
}

TEST_F(TargetFormTypingTest, TextThatDoesNotArriveIsTypedOnceMoreThenReported)
{
    form.babaadi->maxLength = 3; // a control that cuts what it is given
    const TypingReport report = typeIntoWindow(
        desktop, form.window, {typeStep(3, u"3;1"_s, u"ABDULLAH"_s), typeStep(4, u"2"_s, u"ALİ"_s)},
        kQuick);
    EXPECT_EQ(report.unconfirmedRows, std::vector<int>{3});
    EXPECT_EQ(form.babaadi->text, u"ABD"_s);
    EXPECT_EQ(desktop.keyLog.count(u"type:ABDULLAH"_s), 2);
    EXPECT_EQ(form.adi->text, u"ALİ"_s) << "the next control is filled as before";
}

TEST_F(TargetFormTypingTest, MissingControlsArePassedOver)
{
    const TypingReport report =
        typeIntoWindow(desktop, form.window, {typeStep(0, u"9"_s, u"X"_s)}, kQuick);
    EXPECT_TRUE(report.unconfirmedRows.empty());
    EXPECT_TRUE(desktop.keyLog.isEmpty());
}

TEST_F(TargetFormTypingTest, AProgramThatDoesNotAnswerEndsTheTyping)
{
    desktop.hung = true;
    try {
        typeIntoWindow(desktop, form.window, {typeStep(0, u"1"_s, u"X"_s)}, kQuick);
        FAIL() << "no error";
    } catch (const OtherProgramError& e) {
        EXPECT_EQ(e.kind(), OtherProgramError::Kind::NotAnswering);
    }
}

TEST_F(TargetFormTypingTest, AProgramOutsideTheAccessibilityTreeIsNamed)
{
    desktop.windows.back().inTree = false;
    try {
        typeIntoWindow(desktop, form.window, {typeStep(0, u"1"_s, u"X"_s)}, kQuick);
        FAIL() << "no error";
    } catch (const OtherProgramError& e) {
        EXPECT_TRUE(e.message().contains(u"Misafir Kaydı"_s));
        EXPECT_TRUE(e.message().contains(u"erişilebilirlik"_s));
    }
}

TEST(TextArrivedTest, FormattingControlsStillCount)
{
    EXPECT_TRUE(textArrived(u"ÇAğRı"_s, u"ÇAğRı"_s));
    EXPECT_TRUE(textArrived(u"01.02.1980"_s, u"01021980"_s)) << "a date field's own dots";
    EXPECT_TRUE(textArrived(u"ÇAĞRI"_s, u"ÇAğRı"_s)) << "a field that writes capitals";
    EXPECT_TRUE(textArrived(u"İSTANBUL"_s, u"istanbul"_s));
    EXPECT_FALSE(textArrived(u"ÇAğR"_s, u"ÇAğRı"_s)) << "a letter lost";
    EXPECT_FALSE(textArrived(u"ISTANBUL"_s, u"istanbul"_s)) << "i is İ in Turkish";
    EXPECT_FALSE(textArrived(QString(), u"X"_s));
}

} // namespace
