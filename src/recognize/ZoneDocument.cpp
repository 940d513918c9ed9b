// SPDX-License-Identifier: Apache-2.0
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

// A name part with its fillers as spaces, runs of them as one, none at the
// ends.
QString spacedName(const QString& cells)
{
    return QString(cells).replace(u'<', u' ').simplified();
}

FieldReading frenchIdFields(const QStringList& lines, const QString& separator,
                            const ZoneReading* zone)
{
    FieldReading r;
    const FrenchIdLayout& l = kFrenchIdLayout;
    r.set(Field::EDIT_PASS_LINE1, lines[0]);
    r.set(Field::EDIT_PASS_LINE2, lines[1]);
    const std::vector<Field> checkDoubt = zoneFieldsToMark(lines);
    const auto digitFails = [&](Field f) {
        return std::find(checkDoubt.begin(), checkDoubt.end(), f) != checkDoubt.end();
    };
    // The composite digit alone covers the names and the sex: where it is
    // the only one failing, the mistake may be in them as well.
    const std::vector<ZoneField> failing = failingZoneFields(lines);
    const bool compositeFails = failing.size() == 1 && failing.front() == ZoneField::Composite;
    const auto inDoubt = [&](const ZoneSpan& s) { return cellsInDoubt(lines, {s}, zone); };

    r.set(Field::EDIT_SOYADI, spacedName(cut(lines, l.surname)),
          compositeFails || inDoubt(l.surname));
    r.set(Field::EDIT_ADI, spacedName(cut(lines, l.givenNames)),
          compositeFails || inDoubt(l.givenNames));
    r.set(Field::EDIT_PASS_NO, withoutFillers(cut(lines, l.number)),
          digitFails(Field::EDIT_PASS_NO) || inDoubt(l.number));
    const QString issuer = cut(lines, l.issuer);
    r.set(Field::EDIT_PASS_UYRUK, issuer, !isZoneStateCode(issuer) || inDoubt(l.issuer));
    r.set(Field::EDIT_DOGUMTARIHI, MrzBirthDate(cut(lines, l.birth), separator),
          digitFails(Field::EDIT_DOGUMTARIHI) || inDoubt(l.birth));
    const QString sex = cut(lines, l.sex);
    const bool sexKnown = sex == u"M" || sex == u"F";
    r.set(Field::EDIT_PASS_CINSIYET, sexKnown ? sex : QString(),
          (!sexKnown && sex != u"<") || compositeFails || inDoubt(l.sex));
    return r;
}

// Lines of a damaged zone at the length of the format their count and
// lengths point to; '_' where a character is missing.
QStringList toZoneLength(const QStringList& lines)
{
    ZoneFormat format = ZoneFormat::Unknown;
    return zoneLinesAtFormatLength(lines, format);
}

} // namespace

bool isRecognisedZone(const QStringList& lines)
{
    // The format comes first because the checks below find their cells by its layout.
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
    // One fitting digit is enough here; the failing ones do not reject the zone but mark their
    // fields later. A fitting composite or optional data digit alone does not count.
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
    // Stricter than isRecognisedZone, which lets a capital letter from outside the zone's alphabet
    // through.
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
    // The earliest start wins, and at each start three lines are tried before two.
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
    if (isFrenchIdZone(lines))
        return frenchIdFields(lines, separator, zone);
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
    r.set(Field::EDIT_ADI, names.givenNames,
          cellsInDoubt(lines, {givenCells}, zone) ||
              namesResumeAfterFillers(cut(lines, l.names)));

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

    const bool optionalFails =
        std::find(failing.begin(), failing.end(), ZoneField::OptionalData) != failing.end();
    r.set(Field::EDIT_PASS_IDNO, withoutFillers(cut(lines, l.optional)),
          onlyCompositeFails || optionalFails || cellsInDoubt(lines, l.optional, zone));

    r.set(Field::EDIT_PASS_EXPIRE, MrzExpiryDate(cut(lines, l.expiry), separator),
          digitFails(Field::EDIT_PASS_EXPIRE) || cellsInDoubt(lines, {l.expiry}, zone));
    return r;
}

FieldReading UnreadZoneFields(const QStringList& read, const QString& separator,
                              const ZoneReading* zone)
{
    FieldReading r;
    const QStringList lines = toZoneLength(read);
    if (lines.isEmpty())
        return r;
    const ZoneFormat format = zoneFormatOf(lines);
    const bool visa = lines[0].startsWith(u'V');
    if (format != ZoneFormat::TD3 && !isFrenchIdZone(lines)) {
        // A card's zone of no layout known: its lines for the clerk to read,
        // no field guessed from them.
        const Field lineFields[] = {Field::EDIT_PASS_LINE1, Field::EDIT_PASS_LINE2,
                                    Field::EDIT_PASS_LINE3};
        for (qsizetype i = 0; i < lines.size(); ++i)
            r.set(lineFields[i], lines[i], true);
        r.set(Field::EDIT_BELGETIPI, kTypeIdCard.toString());
        return r;
    }
    r = ZoneDocumentFields(lines, separator, zone);
    // Only a field's own check digit vouches for it here, and only with the
    // composite's agreeing where the zone has one: the cover may have turned
    // any other cell into another zone character, and a digit under it may
    // fit by chance.
    std::vector<Field> vouched;
    const std::vector<CheckedField> checked = checkedFields(lines);
    const bool compositeFails = std::any_of(checked.begin(), checked.end(), [&](const CheckedField& f) {
        return f.field == ZoneField::Composite && !checkPasses(f, lines);
    });
    for (const CheckedField& f : checked) {
        if (compositeFails || !checkPasses(f, lines))
            continue;
        if (f.field == ZoneField::DocumentNumber)
            vouched.push_back(Field::EDIT_PASS_NO);
        else if (f.field == ZoneField::BirthDate)
            vouched.push_back(Field::EDIT_DOGUMTARIHI);
        else if (f.field == ZoneField::ExpiryDate)
            vouched.push_back(Field::EDIT_PASS_EXPIRE);
        else if (f.field == ZoneField::OptionalData)
            vouched.push_back(Field::EDIT_PASS_IDNO);
    }
    for (Field f : {Field::EDIT_SOYADI, Field::EDIT_ADI, Field::EDIT_PASS_NO,
                    Field::EDIT_PASS_UYRUK, Field::EDIT_DOGUMTARIHI, Field::EDIT_PASS_CINSIYET,
                    Field::EDIT_PASS_IDNO, Field::EDIT_PASS_EXPIRE}) {
        if (!r.has(f))
            continue;
        const bool byDigit = std::find(vouched.begin(), vouched.end(), f) != vouched.end();
        // A field left empty gives nothing to look at; a line it was cut
        // from that came short marks it through its "_".
        if (!r.text(f).isEmpty() && !byDigit)
            r.mark(f, true);
    }
    r.set(Field::EDIT_BELGETIPI, isFrenchIdZone(lines) ? kTypeFrenchCard.toString()
                                 : visa                ? kTypeVisa.toString()
                                                       : kTypePassport.toString());
    return r;
}

SideOutcome ReadUnreadZone(const SideInput& side)
{
    SideOutcome outcome;
    PrepareFrontSide(side.reading, side.options, outcome);
    FieldReading fields = UnreadZoneFields(side.zoneLines, side.options.dateSeparator, side.zone);
    applyFieldReading(side.reading, fields);
    PlaceFront(side, outcome);
    return outcome;
}

QStringList zoneLinesOf(const SideInput& side)
{
    if (!side.zoneLines.isEmpty())
        return side.zoneLines;
    if (side.zone && isRecognisedZone(side.zone->texts()))
        return side.zone->texts();
    // May come back empty; ZoneDocumentFields then yields no fields.
    return zoneLinesAmong(side.words);
}

SideOutcome ReadZoneDocument(const SideInput& side, ZoneDocumentType type)
{
    SideOutcome outcome;
    PrepareFrontSide(side.reading, side.options, outcome);
    FieldReading fields =
        ZoneDocumentFields(zoneLinesOf(side), side.options.dateSeparator, side.zone);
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
