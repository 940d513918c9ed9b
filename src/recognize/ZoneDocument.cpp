#include "ZoneDocument.h"

#include "ZoneLayouts.h"
#include "app/ProgramState.h"
#include "ocr/zone/ZoneCheck.h"

#include <algorithm>

namespace vesikon {

using namespace zone_detail;

namespace {

// Where a zone document keeps its fields.
struct ZoneLayout {
    ZoneSpan names;
    std::vector<ZoneSpan> number; // a long number continues in the optional data
    ZoneSpan nationality;
    ZoneSpan birth;
    ZoneSpan sex;
    ZoneSpan expiry;
    std::vector<ZoneSpan> optional; // without the number's continuation and its check digit
};

ZoneLayout layoutOf(const QStringList& lines, ZoneFormat format)
{
    const FormatLayout& table = *formatLayout(format);
    ZoneLayout l;
    l.names = table.names;
    l.number = {table.number};
    l.nationality = table.nationality;
    l.birth = table.birth;
    l.sex = table.sex;
    l.expiry = table.expiry;
    for (const ZoneSpan& s : table.optional)
        if (s.length > 0)
            l.optional.push_back(s);
    // A visa leaves the rest of its second line to its issuer; other
    // documents end it with check digits (the optional data's own on
    // passports, then the composite).
    if (format != ZoneFormat::TD1 && lines[0].startsWith(u'V')) {
        ZoneSpan& rest = l.optional.front();
        rest.length = zoneLineLength(format) - rest.start;
    }
    for (const CheckedField& c : checkedFields(lines)) {
        if (c.field != ZoneField::DocumentNumber || c.spans.size() < 2)
            continue;
        // The number's continuation and its check digit open the optional
        // data; what follows them is the optional data proper.
        l.number = c.spans;
        ZoneSpan& first = l.optional.front();
        const int end = first.start + first.length;
        first.start = c.checkPos + 1;
        first.length = std::max(0, end - first.start);
    }
    return l;
}

QString withoutFillers(QString s)
{
    return s.remove(u'<');
}

} // namespace

bool isRecognisedZone(const QStringList& lines)
{
    if (zoneFormatOf(lines) == ZoneFormat::Unknown)
        return false;
    // A letter beyond the zone's alphabet (a printed "Ñ") is taken as it
    // stands; the field holding it is marked.
    for (const QString& line : lines)
        for (QChar c : line)
            if (zoneSymbolIndex(c) < 0 && !(c.isLetter() && c.isUpper()))
                return false;
    if (!hasZoneDocumentCode(lines))
        return false;
    for (const CheckedField& f : checkedFields(lines))
        if (f.field != ZoneField::Composite && f.field != ZoneField::OptionalData &&
            checkPasses(f, lines))
            return true;
    return false;
}

bool isFlawlessZone(const ZoneReading& zone)
{
    const QStringList lines = zone.texts();
    if (!isRecognisedZone(lines) || !failingZoneFields(lines).empty())
        return false;
    for (const QString& line : lines)
        for (QChar c : line)
            if (zoneSymbolIndex(c) < 0)
                return false;
    for (const ZoneLine& line : zone.lines)
        if (std::find(line.doubtful.begin(), line.doubtful.end(), true) != line.doubtful.end())
            return false;
    return true;
}

QStringList zoneLinesAmong(const SWords& phrases)
{
    for (size_t i = 0; i < phrases.size(); ++i)
        for (size_t count : {3, 2}) {
            if (i + count > phrases.size())
                continue;
            QStringList lines;
            for (size_t k = i; k < i + count; ++k)
                lines << RemoveSpaces(phrases[k].text);
            if (isRecognisedZone(lines))
                return lines;
        }
    return {};
}

FieldReading ZoneDocumentFields(const QStringList& lines, const QString& separator,
                                const ZoneReading* zone)
{
    FieldReading r;
    const ZoneFormat format = zoneFormatOf(lines);
    if (format == ZoneFormat::Unknown)
        return r;
    if (zone && zone->texts() != lines)
        zone = nullptr; // its cells are not the ones the fields are cut from
    const ZoneLayout l = layoutOf(lines, format);

    const Field lineFields[] = {Field::EDIT_PASS_LINE1, Field::EDIT_PASS_LINE2,
                                Field::EDIT_PASS_LINE3};
    for (qsizetype i = 0; i < lines.size(); ++i)
        r.set(lineFields[i], lines[i]);

    const std::vector<Field> checkDoubt = zoneFieldsToMark(lines);
    const auto digitFails = [&](Field f) {
        return std::find(checkDoubt.begin(), checkDoubt.end(), f) != checkDoubt.end();
    };
    const std::vector<ZoneField> failing = failingZoneFields(lines);
    const bool onlyCompositeFails = failing.size() == 1 && failing.front() == ZoneField::Composite;

    const MrzNames names = SplitMrzNames(cut(lines, l.names));
    const auto [surnameCells, givenCells] = nameSpans(lines, l.names);
    r.set(Field::EDIT_SOYADI, names.surname, cellsInDoubt(lines, {surnameCells}, zone));
    r.set(Field::EDIT_ADI, names.givenNames, cellsInDoubt(lines, {givenCells}, zone));

    r.set(Field::EDIT_PASS_NO, withoutFillers(cut(lines, l.number)),
          digitFails(Field::EDIT_PASS_NO) || cellsInDoubt(lines, l.number, zone));

    const QString nationality = cut(lines, l.nationality);
    r.set(Field::EDIT_PASS_UYRUK, withoutFillers(nationality),
          !isZoneStateCode(nationality) || cellsInDoubt(lines, {l.nationality}, zone));

    r.set(Field::EDIT_DOGUMTARIHI, MrzBirthDate(cut(lines, l.birth), separator),
          digitFails(Field::EDIT_DOGUMTARIHI) || cellsInDoubt(lines, {l.birth}, zone));

    const QString sex = cut(lines, l.sex);
    const bool sexKnown = sex == u"M" || sex == u"F";
    r.set(Field::EDIT_PASS_CINSIYET, sexKnown ? sex : QString(),
          (!sexKnown && sex != u"X" && sex != u"<") || cellsInDoubt(lines, {l.sex}, zone));

    r.set(Field::EDIT_PASS_IDNO, withoutFillers(cut(lines, l.optional)),
          onlyCompositeFails || cellsInDoubt(lines, l.optional, zone));

    r.set(Field::EDIT_PASS_EXPIRE, MrzExpiryDate(cut(lines, l.expiry), separator),
          digitFails(Field::EDIT_PASS_EXPIRE) || cellsInDoubt(lines, {l.expiry}, zone));
    return r;
}

QStringList zoneLinesOf(const SideInput& side)
{
    if (!side.zoneLines.isEmpty())
        return side.zoneLines;
    if (side.zone && isRecognisedZone(side.zone->texts()))
        return side.zone->texts();
    return zoneLinesAmong(side.words);
}

SideOutcome ReadZoneDocument(const SideInput& side, ZoneDocumentType type)
{
    SideOutcome outcome;
    PrepareFrontSide(side.reading, outcome);
    FieldReading fields =
        ZoneDocumentFields(zoneLinesOf(side), programState().dateSeparator, side.zone);
    const ZoneDocumentSpec& document = zoneDocument(type);
    if (document.nationality != NationalityRule::AsWritten && fields.has(Field::EDIT_PASS_UYRUK))
        fields.set(Field::EDIT_PASS_UYRUK,
                   nationalityText(document, fields.text(Field::EDIT_PASS_UYRUK)),
                   fields.isMarked(Field::EDIT_PASS_UYRUK));
    fields.set(Field::EDIT_BELGETIPI, document.kind.toString());
    applyFieldReading(side.reading, fields);
    PlaceFront(side, outcome);
    return outcome;
}

} // namespace vesikon
