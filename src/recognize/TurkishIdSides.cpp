// SPDX-License-Identifier: Apache-2.0
// The back of the card, and the two sides made one reading.
#include "CardVocabulary.h"
#include "FieldChecks.h"
#include "TurkishIdCardDetail.h"
#include "ZoneDocument.h"
#include "app/ProgramState.h"
#include "app/Reading.h"

namespace vesikon::turkish_id::detail {
namespace {

// The fields a side of the card fills, in the order they are set.
const std::vector<Field>& cardFields()
{
    static const std::vector<Field> fields = {
        Field::EDIT_TCNO,        Field::EDIT_SOYADI,        Field::EDIT_ADI,
        Field::EDIT_DOGUMTARIHI, Field::EDIT_PASS_CINSIYET, Field::EDIT_PASS_NO,
        Field::EDIT_PASS_EXPIRE, Field::EDIT_PASS_UYRUK,    Field::EDIT_PASS_IDNO,
        Field::EDIT_PASS_LINE1,  Field::EDIT_PASS_LINE2,    Field::EDIT_PASS_LINE3,
        Field::EDIT_BELGETIPI,
    };
    return fields;
}

// Whether the reading holds only the other side of a new Turkish card whose
// identity number does not contradict `tcNumber`.
bool holdsOtherSideOf(const Reading& reading, Field otherSidePath, Field thisSidePath,
                      const QString& tcNumber)
{
    if (reading.text(Field::EDIT_BELGETIPI) != kTypeTurkishIdCard ||
        reading.text(otherSidePath).isEmpty() || !reading.text(thisSidePath).isEmpty())
        return false;
    const QString held = reading.text(Field::EDIT_TCNO);
    const bool bothValid =
        !held.isEmpty() && !tcNumber.isEmpty() && IsTcNumber(held) && IsTcNumber(tcNumber);
    return !bothValid || held == tcNumber;
}

// The identity number: the back's where its check digits fit, else the
// front's where they fit there, else the back's marked.
void mergeIdentityNumber(const FieldReading& front, const FieldReading& back, FieldReading& out)
{
    const Field f = Field::EDIT_TCNO;
    const QString ft = front.text(f), bt = back.text(f);
    if (IsTcNumber(bt) && !bt.isEmpty())
        out.set(f, bt, back.isMarked(f));
    else if (IsTcNumber(ft) && !ft.isEmpty())
        out.set(f, ft, front.isMarked(f));
    else if (!bt.isEmpty())
        out.set(f, bt, true);
    else
        out.set(f, ft, front.isMarked(f));
}

// A name: the front's, with its Turkish letters, unmarked where the zone
// spells it so; the zone's where the front has none.
void mergeName(Field f, const FieldReading& front, const FieldReading& back, FieldReading& out)
{
    const QString ft = front.text(f), bt = back.text(f);
    if (ft.isEmpty()) {
        // The zone writes the names without their Turkish letters:
        // put back by the name list, the name stands unmarked when
        // the list knows every word of it, else it keeps the back's
        // mark, and is marked where the list cannot vouch for it.
        const CorrectedValue name = RestoreName(bt, programNameList());
        const bool restored = !name.note.isEmpty() && knownName(name.text);
        out.set(f, name.text, !restored && (back.isMarked(f) || !zoneNameVouched(name.text)));
        if (!name.note.isEmpty())
            out.addNote(fieldNote(f, name.note));
    } else if (bt.isEmpty()) {
        out.set(f, ft, front.isMarked(f) || back.has(f));
    } else {
        out.set(f, ft, asZoneName(ft) != bt);
    }
}

// The birth date: the zone's where it vouches for it, with the front's
// century where the two agree on the rest.
void mergeBirthDate(const FieldReading& front, const FieldReading& back, FieldReading& out)
{
    const Field f = Field::EDIT_DOGUMTARIHI;
    const QString ft = front.text(f), bt = back.text(f);
    // dd.mm.yyyy: the zone's year is two digits with a guessed
    // century; the front prints all four.
    const auto sameButCentury = [](const QString& a, const QString& b) {
        return a.size() == 10 && b.size() == 10 && a.left(6) == b.left(6) &&
               a.right(2) == b.right(2);
    };
    if (vouched(back, f) && sameButCentury(ft, bt))
        out.set(f, ft);
    else if (vouched(back, f))
        out.set(f, bt);
    else if (vouched(front, f))
        out.set(f, ft);
    else if (!bt.isEmpty())
        out.set(f, bt, true);
    else
        out.set(f, ft, front.isMarked(f));
}

// A field the zone's check digits cover: the side that vouches for it,
// the back's first.
void mergeZoneChecked(Field f, const FieldReading& front, const FieldReading& back,
                      FieldReading& out)
{
    const QString ft = front.text(f), bt = back.text(f);
    if (vouched(back, f))
        out.set(f, bt);
    else if (vouched(front, f))
        out.set(f, ft);
    else if (!bt.isEmpty())
        out.set(f, bt, back.isMarked(f));
    else
        out.set(f, ft, front.isMarked(f));
}

} // namespace
} // namespace vesikon::turkish_id::detail

namespace vesikon::turkish_id::detail {

bool vouched(const FieldReading& r, Field f)
{
    return r.has(f) && !r.text(f).isEmpty() && !r.isMarked(f);
}

} // namespace vesikon::turkish_id::detail

namespace vesikon {

using namespace turkish_id::detail;

FieldReading TurkishIdBackFields(const QStringList& lines, const QString& separator,
                                 const ZoneReading* zone)
{
    FieldReading r = ZoneDocumentFields(lines, separator, zone);
    if (!r.has(Field::EDIT_PASS_IDNO))
        return r;
    // The card prints its holder's names with their Turkish letters, which
    // the zone leaves out: a name from the zone alone stands unmarked only
    // where the name list vouches that it is spelt so.
    for (Field f : {Field::EDIT_SOYADI, Field::EDIT_ADI})
        if (!r.text(f).isEmpty() && !zoneNameVouched(r.text(f)))
            r.mark(f, true);
    // The identity number is the optional data; its own check digits vouch
    // for it (FieldFits on this document type).
    r.set(Field::EDIT_TCNO, r.text(Field::EDIT_PASS_IDNO), r.isMarked(Field::EDIT_PASS_IDNO));
    r.set(Field::EDIT_BELGETIPI, kTypeTurkishIdCard.toString());
    return r;
}

FieldReading MergeTurkishIdSides(const FieldReading& front, const FieldReading& back)
{
    FieldReading out;
    for (const FieldReading* side : {&front, &back})
        for (const QString& note : side->notes())
            out.addNote(note);
    for (Field f : cardFields()) {
        if (!front.has(f) && !back.has(f))
            continue;
        switch (f) {
        case Field::EDIT_TCNO:
            mergeIdentityNumber(front, back, out);
            break;
        case Field::EDIT_SOYADI:
        case Field::EDIT_ADI:
            mergeName(f, front, back, out);
            break;
        case Field::EDIT_DOGUMTARIHI:
            mergeBirthDate(front, back, out);
            break;
        case Field::EDIT_PASS_NO:
        case Field::EDIT_PASS_EXPIRE:
        case Field::EDIT_PASS_CINSIYET:
            mergeZoneChecked(f, front, back, out);
            break;
        default:
            if (back.has(f))
                out.set(f, back.text(f), back.isMarked(f));
            else
                out.set(f, front.text(f), front.isMarked(f));
            break;
        }
    }
    return out;
}

SideOutcome ReadTurkishIdFront(const SideInput& side)
{
    SideOutcome outcome;
    Reading& reading = side.reading;
    FieldReading front = TurkishIdFrontFields(side.words, side.options.dateSeparator);
    for (Field f : side.inDoubt)
        if (front.has(f))
            front.mark(f, true);
    if (holdsOtherSideOf(reading, Field::EDIT_ARKAYUZ, Field::EDIT_ONYUZ,
                         front.text(Field::EDIT_TCNO)))
        front = MergeTurkishIdSides(front, snapshotOf(reading, cardFields()));
    else
        PrepareFrontSide(reading, side.options, outcome);
    outcome.corrections = front.notes();
    applyFieldReading(reading, front);
    PlaceFront(side, outcome);
    return outcome;
}

SideOutcome ReadTurkishIdBack(const SideInput& side)
{
    SideOutcome outcome;
    Reading& reading = side.reading;
    FieldReading back =
        TurkishIdBackFields(zoneLinesOf(side), side.options.dateSeparator, side.zone);
    if (holdsOtherSideOf(reading, Field::EDIT_ONYUZ, Field::EDIT_ARKAYUZ,
                         back.text(Field::EDIT_TCNO)))
        back = MergeTurkishIdSides(snapshotOf(reading, cardFields()), back);
    else
        PrepareFrontSide(reading, side.options, outcome);
    outcome.corrections = back.notes();
    applyFieldReading(reading, back);
    PlaceBack(side, outcome);
    return outcome;
}

} // namespace vesikon
