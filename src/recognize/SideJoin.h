// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KindDetection.h"

#include <QString>
#include <QStringView>

namespace vesikon {

class Reading;

// What of the reading on the screen decides whether a side read next may be
// added to it.
struct ShownEntry {
    bool stored = false;   // EDIT_KIMLIKID holds the number of a register entry
    QString type;          // EDIT_BELGETIPI
    bool hasFront = false; // EDIT_ONYUZ names a picture
    bool hasBack = false;  // EDIT_ARKAYUZ names a picture

    static ShownEntry of(const Reading& reading);
};

// How a side read next joins the reading on the screen. A stored entry
// never loses a picture or a value to a side the clerk did not agree to.
enum class SideJoin {
    AsRead,     // no stored entry is at stake, or the reader starts a new reading itself
    AddToShown, // the side completes the stored entry on the screen, or the clerk agreed
    Ask,        // the side may or may not belong to the shown entry: the clerk decides
    NewReading, // the reading is cleared first: the side starts an entry of its own
};

// The question that decides SideJoin::Ask.
inline constexpr QStringView kAddToShownQuestion = u"Gösterilen kayda eklensin mi?";

// The join of a side of `kind` read by the scanner or from a file. Adds
// without asking only when the side completes the shown entry: a Turkish
// card back after that card's front, or a side of the same document type
// into the entry's empty side. `clearsBeforeFront` is "Onyuz ise Once
// Temizle": a front-side reader that clears the reading (not one stored
// without reading) starts a new entry by itself. A side of unknown layout
// always asks, as the program cannot tell whose it is.
SideJoin JoinOfReadSide(DocumentKind kind, const ShownEntry& shown, bool clearsBeforeFront);

// The join of an image stored without reading onto the side of the active
// tab (`toBack`); with the front tab active (`clearsFirst`) the reading is
// cleared first, as always. Only an image that would take the place of a
// stored picture asks.
SideJoin JoinOfStoredImage(const ShownEntry& shown, bool toBack, bool clearsFirst);

// Ask answered: Yes adds, No and Cancel start a new reading; other joins
// stand.
SideJoin Resolved(SideJoin join, bool clerkAgrees);

// Whether a side of unknown layout goes to the front. As read, it follows
// the active tab. Added to a stored entry, it takes the active tab's side
// while that is free, else the other side when that is free: adding never
// pushes a picture out while there is room. A new reading starts at the
// front.
bool UnknownSideToFront(SideJoin join, const ShownEntry& shown, bool frontTabActive);

} // namespace vesikon
