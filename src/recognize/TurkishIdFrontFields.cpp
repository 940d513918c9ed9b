// SPDX-License-Identifier: Apache-2.0
// The fields of the front, made of the values placed on it.
#include "CardVocabulary.h"
#include "TurkishCard.h"
#include "TurkishIdCardDetail.h"

namespace vesikon::turkish_id::detail {

bool bornAfterExpiry(const std::map<Field, FoundValue>& found, const QString& birth)
{
    const auto expiry = found.find(Field::EDIT_PASS_EXPIRE);
    if (expiry == found.end() || digitCount(expiry->second.text) < 4 || digitCount(birth) != 8)
        return false;
    return yearOf(birth) >= yearOf(DigitFilter(expiry->second.text));
}

FieldReading frontFields(const FrontPlaces& places, const QString& separator)
{
    const std::map<Field, FoundValue>& found = places.found;
    // Where not one label was read, the side was read soft (the small print
    // lost); a date, which nothing on the front vouches for, is marked: a
    // blurred 9 is read as 5 as easily.
    const bool softRead = places.labels.empty();

    FieldReading r;
    for (const FrontLabel& label : kFrontLabels) {
        const auto it = found.find(label.field);
        if (it == found.end())
            continue;
        const QString& value = it->second.text;
        switch (label.field) {
        case Field::EDIT_TCNO:
            r.set(Field::EDIT_TCNO, DigitsOnly(value));
            break;
        case Field::EDIT_SOYADI:
        case Field::EDIT_ADI: {
            const CorrectedValue name = RestoreName(nameText(value), programNameList());
            // A name known by its row alone, which the name list does not
            // know either, is vouched for by nothing ("KILIG" for "KILIÇ").
            r.set(label.field, name.text,
                  name.marked || holdsStrayLetters(name.text) || it->second.headLost ||
                      (it->second.byRow && !knownName(name.text)));
            if (!name.note.isEmpty())
                r.addNote(fieldNote(label.field, name.note));
            break;
        }
        case Field::EDIT_DOGUMTARIHI:
        case Field::EDIT_PASS_EXPIRE: {
            const QString date = FormatDateDigits(DigitFilter(value), separator);
            r.set(label.field, date,
                  digitCount(date) != 8 || softRead || it->second.guessed ||
                      (label.field == Field::EDIT_DOGUMTARIHI && bornAfterExpiry(found, date)));
            break;
        }
        case Field::EDIT_PASS_CINSIYET: {
            const QString sex = sexOf(value);
            r.set(Field::EDIT_PASS_CINSIYET, sex,
                  (sex.isEmpty() && !value.isEmpty()) || it->second.guessed);
            break;
        }
        case Field::EDIT_PASS_NO: {
            const SerialRead serial = serialNumber(value);
            r.set(Field::EDIT_PASS_NO, serial.text, !serial.fits || serial.doubtful);
            break;
        }
        default:
            break;
        }
    }
    // Only Turkish citizens hold this card ("T.C./TUR" on its face).
    r.set(Field::EDIT_PASS_UYRUK, QStringLiteral("TUR"));
    r.set(Field::EDIT_BELGETIPI, kTypeTurkishIdCard.toString());
    return r;
}

} // namespace vesikon::turkish_id::detail

namespace vesikon {

using namespace turkish_id::detail;

FieldReading TurkishIdFrontFields(const SWords& phrases, const QString& separator)
{
    return frontFields(placeFrontValues(phrases), separator);
}

int TurkishIdFrontFieldsRead(const SWords& phrases)
{
    const FieldReading r = TurkishIdFrontFields(phrases, QStringLiteral("."));
    int read = 0;
    for (const FrontLabel& label : kFrontLabels)
        if (label.field != Field::EDIT_NULL && vouched(r, label.field))
            ++read;
    return read;
}

} // namespace vesikon
