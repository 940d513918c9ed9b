#include "ZoneDocument.h"

#include "ZoneReaders.h"
#include "app/ProgramState.h"
#include "ocr/zone/ZoneCheck.h"

#include <algorithm>

namespace vesikon {
namespace {

// Where a zone document keeps its fields (0-based spans).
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
    ZoneLayout l;
    if (format == ZoneFormat::TD1) {
        l.number = {{0, 5, 9}};
        l.birth = {1, 0, 6};
        l.sex = {1, 7, 1};
        l.expiry = {1, 8, 6};
        l.nationality = {1, 15, 3};
        l.optional = {{0, 15, 15}, {1, 18, 11}};
        l.names = {2, 0, 30};
    } else {
        const int n = zoneLineLength(format);
        const bool visa = lines[0].startsWith(u'V');
        l.names = {0, 5, n - 5};
        l.number = {{1, 0, 9}};
        l.nationality = {1, 10, 3};
        l.birth = {1, 13, 6};
        l.sex = {1, 20, 1};
        l.expiry = {1, 21, 6};
        // A visa leaves the rest of the line to its issuer; other documents
        // end it with check digits (the optional data's own on passports,
        // then the composite).
        const int end = visa ? n : (format == ZoneFormat::TD3 ? 42 : 35);
        l.optional = {{1, 28, end - 28}};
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

QString cut(const QStringList& lines, const ZoneSpan& s)
{
    return lines[s.line].mid(s.start, s.length);
}

QString cut(const QStringList& lines, const std::vector<ZoneSpan>& spans)
{
    QString out;
    for (const ZoneSpan& s : spans)
        out += cut(lines, s);
    return out;
}

QString withoutFillers(QString s)
{
    return s.remove(u'<');
}

// Whether a cell of `spans` holds a character that is no zone character, or
// one the glyph reader doubts.
bool cellsInDoubt(const QStringList& lines, const std::vector<ZoneSpan>& spans,
                  const ZoneReading* zone)
{
    for (const ZoneSpan& s : spans) {
        const std::vector<bool>* doubtful = zone ? &zone->lines[size_t(s.line)].doubtful : nullptr;
        for (int p = s.start; p < s.start + s.length; ++p)
            if (zoneSymbolIndex(lines[s.line][p]) < 0 ||
                (doubtful && p < int(doubtful->size()) && (*doubtful)[size_t(p)]))
                return true;
    }
    return false;
}

// The surname's cells run to the first "<<" of the name part, the given
// names' from there.
std::pair<ZoneSpan, ZoneSpan> nameSpans(const QStringList& lines, const ZoneSpan& names)
{
    const qsizetype split = lines[names.line].indexOf(u"<<", names.start);
    const int end = names.start + names.length;
    if (split < 0 || split >= end)
        return {names, {names.line, end, 0}};
    return {{names.line, names.start, int(split) - names.start},
            {names.line, int(split) + 2, end - int(split) - 2}};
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
    PrepareFrontSide(side.reading, side.options, outcome);
    FieldReading fields =
        ZoneDocumentFields(zoneLinesOf(side), side.options.dateSeparator, side.zone);
    QStringView kind = kTypeIdCard;
    switch (type) {
    case ZoneDocumentType::IdCard:
        break;
    case ZoneDocumentType::GermanIdCard:
        kind = kTypeGermanCard;
        if (fields.has(Field::EDIT_PASS_UYRUK))
            fields.set(Field::EDIT_PASS_UYRUK,
                       GermanNationality(fields.text(Field::EDIT_PASS_UYRUK)),
                       fields.isMarked(Field::EDIT_PASS_UYRUK));
        break;
    case ZoneDocumentType::Visa:
        kind = kTypeVisa;
        break;
    }
    fields.set(Field::EDIT_BELGETIPI, kind.toString());
    applyFieldReading(side.reading, fields);
    PlaceFront(side, outcome);
    return outcome;
}

} // namespace vesikon
