// SPDX-License-Identifier: Apache-2.0
// Whether a side read next may be added to the stored entry on the screen.
#include "recognize/SideJoin.h"

#include "app/Reading.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

const QString kCard = u"NÜFUS CUZDANI"_s;
const QString kPassport = u"PASAPORT"_s;
const QString kNewCard = u"T.C. KİMLİK KARTI"_s;
const QString kOnlyStored = u"Sadece Kaydet !"_s;

ShownEntry entry(const QString& type, bool front, bool back)
{
    return {true, type, front, back};
}

TEST(SideJoinTest, ReadSidesJoinAStoredEntryOnlyWhenTheyCompleteIt)
{
    using K = DocumentKind;
    using J = SideJoin;
    struct Case {
        const char* name;
        K kind;
        ShownEntry shown;
        bool clearsBeforeFront;
        J expected;
    };
    const Case cases[] = {
        {"nothing stored: every side as read", K::Unknown, {false, u"KIMLIK"_s, true, false}, true,
         J::AsRead},
        {"nothing stored, card back", K::CardBack, {}, true, J::AsRead},
        {"card back after that card's front", K::CardBack, entry(kCard, true, false), true,
         J::AddToShown},
        {"card back after a passport", K::CardBack, entry(kPassport, true, false), true, J::Ask},
        {"card back onto a card that has its back", K::CardBack, entry(kCard, true, true), true,
         J::Ask},
        {"card back onto an image stored without reading", K::CardBack,
         entry(kOnlyStored, true, false), true, J::Ask},
        {"unknown side onto any stored entry", K::Unknown, entry(u"KIMLIK"_s, true, false), true,
         J::Ask},
        {"unknown side onto an empty-backed card", K::Unknown, entry(kCard, true, false), true,
         J::Ask},
        {"front side that clears: a new reading by itself", K::Passport, entry(kCard, true, true),
         true, J::AsRead},
        {"card front that clears", K::CardFront, entry(kCard, true, false), true, J::AsRead},
        {"front onto an image stored without reading is not cleared", K::Passport,
         entry(kOnlyStored, true, false), true, J::Ask},
        {"no clearing: card front after its back", K::CardFront, entry(kCard, false, true), false,
         J::AddToShown},
        {"no clearing: passport onto a passport", K::Passport, entry(kPassport, true, false), false,
         J::Ask},
        {"no clearing: passport onto a card without front", K::Passport, entry(kCard, false, true),
         false, J::Ask},
        {"no clearing: German card into its entry's empty front", K::GermanCard,
         entry(u"Alman Kimliği"_s, false, false), false, J::AddToShown},
        // The cards read from their zones and the new Turkish card: the
        // next guest's document after a saved one starts a reading of its
        // own without a question, and a card's back completes its front.
        {"new Turkish card front after the last guest", K::TurkishIdFront,
         entry(kPassport, true, false), true, J::AsRead},
        {"new Turkish card back after its front", K::TurkishIdCard,
         entry(kNewCard, true, false), true, J::AddToShown},
        {"new Turkish card back onto a card with a back", K::TurkishIdCard,
         entry(kNewCard, true, true), true, J::Ask},
        {"new Turkish card back after a passport", K::TurkishIdCard,
         entry(kPassport, true, false), true, J::Ask},
        {"old card's back after a new card's front", K::CardBack, entry(kNewCard, true, false),
         true, J::Ask},
        {"no clearing: new card front after its back", K::TurkishIdFront,
         entry(kNewCard, false, true), false, J::AddToShown},
        {"identity card of another state after the last guest", K::IdCard,
         entry(kNewCard, true, true), true, J::AsRead},
        {"German card of three lines after the last guest", K::GermanIdCard,
         entry(kPassport, true, false), true, J::AsRead},
        {"visa after the last guest", K::Visa, entry(kPassport, true, false), true, J::AsRead},
        {"no clearing: visa onto a passport", K::Visa, entry(kPassport, true, false), false,
         J::Ask},
        {"no clearing: German card of three lines into its entry's empty front",
         K::GermanIdCard, entry(u"Alman Kimliği"_s, false, false), false, J::AddToShown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinOfReadSide(c.kind, c.shown, c.clearsBeforeFront), c.expected) << c.name;
}

TEST(SideJoinTest, ImagesStoredWithoutReadingAskOnlyWhenTheyWouldReplaceAPicture)
{
    EXPECT_EQ(JoinOfStoredImage({}, true, false), SideJoin::AsRead) << "nothing stored";
    EXPECT_EQ(JoinOfStoredImage(entry(kCard, true, true), false, true), SideJoin::AsRead)
        << "the front tab clears first";
    EXPECT_EQ(JoinOfStoredImage(entry(kOnlyStored, true, false), true, false), SideJoin::AddToShown)
        << "the back of the stored front";
    EXPECT_EQ(JoinOfStoredImage(entry(kOnlyStored, true, true), true, false), SideJoin::Ask);
    EXPECT_EQ(JoinOfStoredImage(entry(kCard, true, false), false, false), SideJoin::Ask)
        << "another tab stores as the front";
}

TEST(SideJoinTest, AnswerAndPlaceOfAnUnknownSide)
{
    EXPECT_EQ(Resolved(SideJoin::Ask, true), SideJoin::AddToShown);
    EXPECT_EQ(Resolved(SideJoin::Ask, false), SideJoin::NewReading);
    EXPECT_EQ(Resolved(SideJoin::AsRead, false), SideJoin::AsRead);

    struct Case {
        const char* name;
        SideJoin join;
        bool front, back, frontTab;
        bool toFront;
    };
    const Case cases[] = {
        {"as read: the active tab", SideJoin::AsRead, true, true, false, false},
        {"as read, front tab", SideJoin::AsRead, true, false, true, true},
        {"added, front tab, front free", SideJoin::AddToShown, false, true, true, true},
        {"added, front tab, front taken: the free back", SideJoin::AddToShown, true, false, true,
         false},
        {"added, back tab, back taken: the free front", SideJoin::AddToShown, false, true, false,
         true},
        {"added, both taken: the active tab", SideJoin::AddToShown, true, true, false, false},
        {"added, both free: the active tab", SideJoin::AddToShown, false, false, false, false},
        {"a new reading starts at the front", SideJoin::NewReading, true, true, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnknownSideToFront(c.join, entry(kCard, c.front, c.back), c.frontTab), c.toFront)
            << c.name;
}

TEST(SideJoinTest, ShownEntryOfAReading)
{
    Reading reading;
    EXPECT_FALSE(ShownEntry::of(reading).stored);
    reading.setText(Field::EDIT_KIMLIKID, u"7"_s);
    reading.setText(Field::EDIT_BELGETIPI, kPassport);
    reading.setText(Field::EDIT_ARKAYUZ, u"/a/kimlik1.jpg"_s);
    const ShownEntry shown = ShownEntry::of(reading);
    EXPECT_TRUE(shown.stored);
    EXPECT_EQ(shown.type, kPassport);
    EXPECT_FALSE(shown.hasFront);
    EXPECT_TRUE(shown.hasBack);
}

} // namespace
