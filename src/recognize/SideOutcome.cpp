// SPDX-License-Identifier: Apache-2.0
#include "SideOutcome.h"


namespace vesikon {

void ClearReading(Reading& reading, SideOutcome& outcome)
{
    outcome.sideViewsCleared = true;
    reading.clear();
}

void PrepareFrontSide(Reading& reading, const ReadOptions& options, SideOutcome& outcome)
{
    if (reading.text(Field::EDIT_BELGETIPI) == kTypeOnlyStored)
        return;
    if (options.frontClearsFirst)
        ClearReading(reading, outcome);
}

void PlaceFront(const SideInput& side, SideOutcome& outcome)
{
    side.reading.setText(Field::EDIT_ONYUZ, side.archiveName);
    outcome.place = SidePlace::Front;
    outcome.showTab = true;
}

void PlaceBack(const SideInput& side, SideOutcome& outcome)
{
    side.reading.setText(Field::EDIT_ARKAYUZ, side.archiveName);
    outcome.place = SidePlace::Back;
    outcome.showTab = true;
}

SideOutcome ReadUnknownFormat(const SideInput& side, bool frontTabActive)
{
    SideOutcome outcome;
    outcome.statuses << QStringLiteral("Bilinmeyen Kimlik Formati ...");
    side.reading.setText(Field::EDIT_BELGETIPI, kTypeUnknown.toString());
    if (frontTabActive) {
        side.reading.setText(Field::EDIT_ONYUZ, side.archiveName);
        outcome.place = SidePlace::Front;
    } else {
        side.reading.setText(Field::EDIT_ARKAYUZ, side.archiveName);
        outcome.place = SidePlace::Back;
    }
    return outcome;
}

} // namespace vesikon
