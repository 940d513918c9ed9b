// SPDX-License-Identifier: Apache-2.0
#include "SideJoin.h"

#include "SideOutcome.h"
#include "app/Reading.h"

namespace vesikon {
namespace {

// The document type a reader writes into EDIT_BELGETIPI; empty for a side
// of unknown layout.
QStringView typeWrittenBy(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Passport:
        return kTypePassport;
    case DocumentKind::GermanCard:
    case DocumentKind::GermanIdCard:
        return kTypeGermanCard;
    case DocumentKind::BelgianCard:
        return kTypeBelgianCard;
    case DocumentKind::CardFront:
    case DocumentKind::CardBack:
        return kTypeTurkishCard;
    case DocumentKind::TurkishIdFront:
    case DocumentKind::TurkishIdCard:
        return kTypeTurkishIdCard;
    case DocumentKind::IdCard:
        return kTypeIdCard;
    case DocumentKind::Visa:
        return kTypeVisa;
    case DocumentKind::FrenchIdCard:
        return kTypeFrenchCard;
    case DocumentKind::UnreadZone:
    case DocumentKind::Unknown:
        break;
    }
    return {};
}

} // namespace

ShownEntry ShownEntry::of(const Reading& reading)
{
    ShownEntry shown;
    shown.stored = !reading.text(Field::EDIT_KIMLIKID).isEmpty();
    shown.type = reading.text(Field::EDIT_BELGETIPI);
    shown.hasFront = !reading.text(Field::EDIT_ONYUZ).isEmpty();
    shown.hasBack = !reading.text(Field::EDIT_ARKAYUZ).isEmpty();
    return shown;
}

SideJoin JoinOfReadSide(DocumentKind kind, const ShownEntry& shown, bool clearsBeforeFront)
{
    if (!shown.stored)
        return SideJoin::AsRead;
    const QStringView type = typeWrittenBy(kind);
    switch (kind) {
    case DocumentKind::Unknown:
        return SideJoin::Ask;
    // The backs of the Turkish cards: the new card's reader adds it to the
    // front only for the same identity number, and starts a reading of its
    // own otherwise.
    case DocumentKind::CardBack:
    case DocumentKind::TurkishIdCard:
        return shown.type == type && !shown.hasBack ? SideJoin::AddToShown : SideJoin::Ask;
    // The zone documents of other states, like a passport, are read into
    // the front side.
    case DocumentKind::Passport:
    case DocumentKind::GermanCard:
    case DocumentKind::BelgianCard:
    case DocumentKind::CardFront:
    case DocumentKind::TurkishIdFront:
    case DocumentKind::IdCard:
    case DocumentKind::GermanIdCard:
    case DocumentKind::Visa:
        // The front readers keep an image stored without reading: its entry
        // is filled, not cleared.
        if (clearsBeforeFront && shown.type != kTypeOnlyStored)
            return SideJoin::AsRead;
        return shown.type == type && !shown.hasFront ? SideJoin::AddToShown : SideJoin::Ask;
    }
    return SideJoin::Ask;
}

SideJoin JoinOfStoredImage(const ShownEntry& shown, bool toBack, bool clearsFirst)
{
    if (!shown.stored || clearsFirst)
        return SideJoin::AsRead;
    const bool taken = toBack ? shown.hasBack : shown.hasFront;
    return taken ? SideJoin::Ask : SideJoin::AddToShown;
}

SideJoin Resolved(SideJoin join, bool clerkAgrees)
{
    if (join != SideJoin::Ask)
        return join;
    return clerkAgrees ? SideJoin::AddToShown : SideJoin::NewReading;
}

bool UnknownSideToFront(SideJoin join, const ShownEntry& shown, bool frontTabActive)
{
    switch (join) {
    case SideJoin::NewReading:
        return true;
    case SideJoin::AddToShown:
        if (frontTabActive)
            return !shown.hasFront || shown.hasBack;
        return shown.hasBack && !shown.hasFront;
    case SideJoin::AsRead:
    case SideJoin::Ask:
        break;
    }
    return frontTabActive;
}

} // namespace vesikon
