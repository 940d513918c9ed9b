// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ReadOptions.h"
#include "app/Reading.h"
#include "ocr/Words.h"
#include "ocr/zone/ZoneReader.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vesikon {

// Where the image of a read side goes.
enum class SidePlace {
    None,  // nowhere (the side was not placed)
    Front, // IMAGE_ON, path in EDIT_ONYUZ
    Back,  // IMAGE_ARKA, path in EDIT_ARKAYUZ
};

// What a reader did to the views and tabs of the main window. The readers
// work on the reading alone; whoever shows the reading (the main window, the
// headless reader) applies this after the reader has returned, in the order
// of the members: blank the side views, copy the shown image into the side,
// make the side's tab the active one.
struct SideOutcome {
    bool sideViewsCleared = false; // the reading was cleared: blank IMAGE_ON and IMAGE_ARKA
    SidePlace place = SidePlace::None;
    bool showTab = false; // make the tab of `place` the active one
    // What the reader put right in the read values and why, one line each
    // ("Soyadı: ERDOGAN → ERDOĞAN (ad listesi)"): added to the read's listing.
    QStringList corrections = {};
    // What the reader says on the status line while it works, in order
    // ("Bilinmeyen Kimlik Formati ..."); the last word is the desk's.
    QStringList statuses = {};
    // A nationality the translation section has no line for yet, put into
    // the place of birth as it stands: the desk adds its line.
    QString newNationality = {};

    friend bool operator==(const SideOutcome&, const SideOutcome&) = default;
};

// What every reader is given: the phrases of the side, the archive path of
// its image, and the reading it fills.
struct SideInput {
    const SWords& words;
    QString archiveName;
    Reading& reading;
    // The zone the glyph reader found on the side, when it found one: its
    // cells in doubt mark the fields cut from them.
    const ZoneReading* zone = nullptr;
    // The zone lines by which the kind was decided, when a zone decided it.
    QStringList zoneLines = {};
    // Fields a second look at the side's print found in doubt, whatever the
    // reader makes of the phrases: marked.
    std::vector<Field> inDoubt = {};
    // The settings the readers follow.
    ReadOptions options = {};
};

// Texts the readers put into EDIT_BELGETIPI.
inline constexpr QStringView kTypePassport = u"PASAPORT";
inline constexpr QStringView kTypeTurkishCard = u"NÜFUS CUZDANI";
inline constexpr QStringView kTypeGermanCard = u"Alman Kimliği";
inline constexpr QStringView kTypeBelgianCard = u"Belçika Kimliği";
inline constexpr QStringView kTypeFrenchCard = u"Fransız Kimliği";
inline constexpr QStringView kTypeTurkishIdCard = u"T.C. KİMLİK KARTI";
inline constexpr QStringView kTypeIdCard = u"KİMLİK KARTI";
inline constexpr QStringView kTypeVisa = u"VİZE";
inline constexpr QStringView kTypeUnknown = u"KIMLIK";
inline constexpr QStringView kTypeOnlyStored = u"Sadece Kaydet !";

// Clears the reading as the "&Temizle" button does (every field emptied in
// catalogue order); the side views and the status line are left to the
// caller, which blanks them by the outcome.
void ClearReading(Reading& reading, SideOutcome& outcome);

// The first step of every front-side reader: unless the reading holds an
// image stored without reading ("Sadece Kaydet !"), clears it when
// "Onyuz ise Once Temizle" is on.
void PrepareFrontSide(Reading& reading, const ReadOptions& options, SideOutcome& outcome);

// The last step of the front-side readers: the archive path into EDIT_ONYUZ,
// the image into the front view, the front tab shown.
void PlaceFront(const SideInput& side, SideOutcome& outcome);

// The last step of the back reader: the same for the back side.
void PlaceBack(const SideInput& side, SideOutcome& outcome);

// A side of no known layout: EDIT_BELGETIPI = "KIMLIK" and the image goes to
// the side whose tab is active, without changing the tab or clearing a field.
SideOutcome ReadUnknownFormat(const SideInput& side, bool frontTabActive);

} // namespace vesikon
