// SPDX-License-Identifier: Apache-2.0
#include "ReadingFormat.h"

#include "recognize/ReadSide.h"
#include "recognize/SideOutcome.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

namespace vesikon {
namespace {

using namespace Qt::StringLiterals;

struct KeyedField {
    Field field;
    QStringView key;
    bool date;
};

// The keys are part of the format: a key once given is never renamed.
constexpr KeyedField kKeyedFields[] = {
    {Field::EDIT_TCNO, u"tc_number", false},
    {Field::EDIT_PASS_UYRUK, u"nationality", false},
    {Field::EDIT_PASS_CINSIYET, u"sex", false},
    {Field::EDIT_DOGUMTARIHI, u"birth_date", true},
    {Field::EDIT_SOYADI, u"surname", false},
    {Field::EDIT_ADI, u"given_names", false},
    {Field::EDIT_PASS_NO, u"document_number", false},
    {Field::EDIT_SERI, u"card_series", false},
    {Field::EDIT_SERINO, u"card_serial_number", false},
    {Field::EDIT_BABAADI, u"father_name", false},
    {Field::EDIT_ANAADI, u"mother_name", false},
    {Field::EDIT_DOGUMYERI, u"birth_place", false},
    {Field::EDIT_PASS_EXPIRE, u"expiry_date", true},
    {Field::EDIT_NKO_CILTNO, u"registry_volume", false},
    {Field::EDIT_NKO_IL, u"registry_province", false},
    {Field::EDIT_NKO_ILCE, u"registry_district", false},
    {Field::EDIT_NKO_MAHALLEKOY, u"registry_quarter", false},
    {Field::EDIT_NKO_AILESIRANO, u"registry_family_number", false},
    {Field::EDIT_NKO_SIRANO, u"registry_person_number", false},
    {Field::EDIT_C_VERILISTARIHI, u"issue_date", true},
    {Field::EDIT_MEDENIHALI, u"marital_status", false},
    {Field::EDIT_KANGRUBU, u"blood_group", false},
    {Field::Edit_ODANO, u"room_number", false},
    {Field::EDIT_TELEFON, u"phone", false},
    {Field::EDIT_EMAIL, u"email", false},
    {Field::EDIT_CITARIHI, u"arrival_date", true},
    {Field::EDIT_COUTTARIHI, u"departure_date", true},
    {Field::EDIT_ADRES, u"address", false},
    {Field::EDIT_PASS_IDNO, u"personal_number", false},
};

const KeyedField* keyedField(Field field)
{
    for (const KeyedField& k : kKeyedFields)
        if (k.field == field)
            return &k;
    return nullptr;
}

struct KindKey {
    QStringView type;
    QStringView key;
};

constexpr KindKey kKinds[] = {
    {kTypePassport, u"passport"},
    {kTypeTurkishCard, u"turkish_identity_card_old"},
    {kTypeTurkishIdCard, u"turkish_identity_card"},
    {kTypeGermanCard, u"german_identity_card"},
    {kTypeBelgianCard, u"belgian_identity_card"},
    {kTypeFrenchCard, u"french_identity_card"},
    {kTypeIdCard, u"identity_card"},
    {kTypeVisa, u"visa"},
    {kTypeOnlyStored, u"stored_without_reading"},
    {kTypeUnknown, u"unknown"},
};

// The kinds whose readers take their fields from the machine-readable zone.
bool readFromZone(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Passport:
    case DocumentKind::GermanCard:
    case DocumentKind::BelgianCard:
    case DocumentKind::IdCard:
    case DocumentKind::GermanIdCard:
    case DocumentKind::TurkishIdCard:
    case DocumentKind::Visa:
    case DocumentKind::FrenchIdCard:
    case DocumentKind::UnreadZone:
        return true;
    default:
        return false;
    }
}

ReadingSide sideOf(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::CardBack:
    case DocumentKind::TurkishIdCard:
        return ReadingSide::Back;
    case DocumentKind::Unknown:
        return ReadingSide::Unknown;
    default:
        return ReadingSide::Front;
    }
}

bool isZoneField(Field field)
{
    switch (field) {
    case Field::EDIT_SOYADI:
    case Field::EDIT_ADI:
    case Field::EDIT_PASS_NO:
    case Field::EDIT_PASS_UYRUK:
    case Field::EDIT_DOGUMTARIHI:
    case Field::EDIT_PASS_CINSIYET:
    case Field::EDIT_PASS_EXPIRE:
    case Field::EDIT_PASS_IDNO:
        return true;
    default:
        return false;
    }
}

bool isClerkField(Field field)
{
    return field == Field::Edit_ODANO || field == Field::EDIT_TELEFON ||
           field == Field::EDIT_EMAIL || field == Field::EDIT_ADRES;
}

// A picture path as the format gives it: absolute, and only when the file
// is there.
QJsonValue picturePath(const QString& path)
{
    if (path.isEmpty())
        return QJsonValue::Null;
    const QFileInfo info(path);
    if (!info.isFile())
        return QJsonValue::Null;
    return QDir::cleanPath(info.absoluteFilePath());
}

std::optional<qint64> entryIdOf(const ReadingRecord& record)
{
    if (record.entryId)
        return record.entryId;
    bool ok = false;
    const qint64 id = record.text(Field::EDIT_KIMLIKID).trimmed().toLongLong(&ok);
    if (ok && id > 0)
        return id;
    return std::nullopt;
}

QJsonObject fieldObject(const ReadingRecord& record, const KeyedField& keyed)
{
    const QString text = record.text(keyed.field);
    const size_t i = size_t(keyed.field);
    QJsonObject object;
    bool inDoubt = record.inDoubt[i];
    if (keyed.date) {
        const std::optional<QString> iso = isoDate(text);
        object.insert(u"value"_s, iso ? QJsonValue(*iso) : QJsonValue::Null);
        object.insert(u"text"_s, text);
        // A date that is not whole (a cell read as a filler) cannot be
        // trusted whatever the reader said.
        inDoubt = inDoubt || !iso;
    } else {
        object.insert(u"value"_s, text);
    }
    object.insert(u"in_doubt"_s, inDoubt);
    object.insert(u"source"_s, sourceName(record.sources[i]).toString());
    return object;
}

QJsonArray correctionsArray(const ReadingRecord& record)
{
    QJsonArray out;
    for (const ReadingCorrection& c : record.corrections) {
        QJsonObject object{{u"text"_s, c.text}};
        if (c.field) {
            const QStringView key = formatKey(*c.field);
            if (!key.isEmpty())
                object.insert(u"field"_s, key.toString());
        }
        if (!c.from.isEmpty() || !c.to.isEmpty()) {
            object.insert(u"from"_s, c.from);
            object.insert(u"to"_s, c.to);
        }
        if (!c.reason.isEmpty())
            object.insert(u"reason"_s, c.reason);
        out.append(object);
    }
    return out;
}

} // namespace

QStringView sourceName(FieldSource source)
{
    switch (source) {
    case FieldSource::None:
        return u"unknown";
    case FieldSource::Zone:
        return u"zone";
    case FieldSource::Page:
        return u"page";
    case FieldSource::Chip:
        return u"chip";
    case FieldSource::Clerk:
        return u"clerk";
    case FieldSource::Program:
        return u"program";
    }
    return u"unknown";
}

QStringView sideName(ReadingSide side)
{
    switch (side) {
    case ReadingSide::Unknown:
        return u"unknown";
    case ReadingSide::Front:
        return u"front";
    case ReadingSide::Back:
        return u"back";
    case ReadingSide::Both:
        return u"both";
    }
    return u"unknown";
}

ReadingCorrection parseCorrection(const QString& line)
{
    ReadingCorrection c;
    c.text = line;
    // "<label>: <from> → <to> (<reason>)", the reason optional.
    static const QRegularExpression shape(
        uR"(^\s*([^:]+):\s*(.*?)\s*→\s*(.*?)\s*(?:\(([^()]*)\))?\s*$)"_s);
    const QRegularExpressionMatch m = shape.match(line);
    if (!m.hasMatch())
        return c;
    const QString label = m.captured(1).trimmed();
    c.from = m.captured(2);
    c.to = m.captured(3);
    c.reason = m.captured(4);
    for (const FieldInfo& info : readingFields())
        if (info.label.trimmed().size() > 1 && info.label.trimmed() == label) {
            c.field = info.field;
            break;
        }
    return c;
}

ReadingRecord recordOf(const Reading& reading)
{
    ReadingRecord record;
    record.values = reading.values();
    for (const FieldInfo& info : readingFields())
        record.inDoubt[size_t(info.field)] = reading.isMarked(info.field);
    return record;
}

void assignReadSources(ReadingRecord& record, bool zone)
{
    for (const FieldInfo& info : readingFields()) {
        FieldSource& source = record.sources[size_t(info.field)];
        if (record.text(info.field).isEmpty())
            source = FieldSource::None;
        else if (info.field == Field::EDIT_CITARIHI || info.field == Field::EDIT_COUTTARIHI)
            source = FieldSource::Program;
        else if (isClerkField(info.field))
            source = FieldSource::Clerk;
        else if (zone && isZoneField(info.field))
            source = FieldSource::Zone;
        else
            source = FieldSource::Page;
    }
}

std::vector<ReadingCorrection> correctionsOfListing(const QString& listing)
{
    std::vector<ReadingCorrection> out;
    static constexpr QStringView heading = u"\nDüzeltmeler:\n";
    const qsizetype at = listing.lastIndexOf(heading);
    if (at < 0)
        return out;
    const QStringList lines = listing.mid(at + heading.size()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines)
        out.push_back(parseCorrection(line));
    return out;
}

ReadingRecord recordOfRead(const Reading& reading, const SideResult& side,
                           const QString& programVersion)
{
    ReadingRecord record = recordOf(reading);
    for (Field f : side.inDoubt)
        record.inDoubt[size_t(f)] = true;
    record.side = sideOf(side.decision.kind);
    assignReadSources(record, readFromZone(side.decision.kind));
    for (const QString& line : side.corrections)
        record.corrections.push_back(parseCorrection(line));
    record.programVersion = programVersion;
    return record;
}

QStringView formatKey(Field field)
{
    const KeyedField* k = keyedField(field);
    return k ? k->key : QStringView();
}

bool isDateField(Field field)
{
    const KeyedField* k = keyedField(field);
    return k && k->date;
}

const std::vector<Field>& formatFields()
{
    static const std::vector<Field> fields = [] {
        std::vector<Field> out;
        for (const FieldInfo& info : readingFields())
            if (keyedField(info.field))
                out.push_back(info.field);
        return out;
    }();
    return fields;
}

QStringView kindKey(const QString& documentType)
{
    const QString type = documentType.trimmed();
    for (const KindKey& k : kKinds)
        if (k.type == type)
            return k.key;
    return u"unknown";
}

std::optional<QString> isoDate(const QString& text)
{
    const QString t = text.trimmed();
    int day = 0, month = 0, year = 0;
    static const QRegularExpression separated(uR"(^(\d{1,2})\D+(\d{1,2})\D+(\d{4})$)"_s);
    static const QRegularExpression packed(uR"(^(\d{2})(\d{2})(\d{4})$)"_s);
    QRegularExpressionMatch m = separated.match(t);
    if (!m.hasMatch())
        m = packed.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    day = m.captured(1).toInt();
    month = m.captured(2).toInt();
    year = m.captured(3).toInt();
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date.toString(Qt::ISODate);
}

QJsonObject legacyFields(const ReadingRecord& record)
{
    QJsonObject fields;
    for (const FieldInfo& info : readingFields()) {
        const QString text = record.text(info.field);
        if (!text.isEmpty())
            fields.insert(info.name.toString(), text);
    }
    return fields;
}

QJsonArray legacyMarked(const ReadingRecord& record)
{
    QJsonArray marked;
    for (const FieldInfo& info : readingFields())
        if (record.inDoubt[size_t(info.field)])
            marked.append(info.name.toString());
    return marked;
}

QJsonObject readingToJson(const ReadingRecord& record)
{
    QJsonObject guest;
    QJsonArray empty;
    for (const KeyedField& keyed : kKeyedFields) {
        if (record.text(keyed.field).isEmpty())
            empty.append(keyed.key.toString());
        else
            guest.insert(keyed.key.toString(), fieldObject(record, keyed));
    }
    QJsonArray zoneLines;
    for (Field f : {Field::EDIT_PASS_LINE1, Field::EDIT_PASS_LINE2, Field::EDIT_PASS_LINE3})
        if (!record.text(f).isEmpty())
            zoneLines.append(record.text(f));

    const QString type = record.text(Field::EDIT_BELGETIPI);
    const std::optional<qint64> id = entryIdOf(record);
    const QString front =
        record.frontPicture.isEmpty() ? record.text(Field::EDIT_ONYUZ) : record.frontPicture;
    const QString back =
        record.backPicture.isEmpty() ? record.text(Field::EDIT_ARKAYUZ) : record.backPicture;
    QJsonObject object{
        {u"format"_s, kReadingFormatVersion},
        {u"program"_s,
         QJsonObject{{u"name"_s, u"Vesikon"_s}, {u"version"_s, record.programVersion}}},
        {u"document"_s, QJsonObject{{u"kind"_s, kindKey(type).toString()},
                                    {u"type_text"_s, type},
                                    {u"side"_s, sideName(record.side).toString()},
                                    {u"zone_lines"_s, zoneLines}}},
        {u"guest"_s, guest},
        {u"empty"_s, empty},
        {u"corrections"_s, correctionsArray(record)},
        {u"pictures"_s,
         QJsonObject{{u"front"_s, picturePath(front)}, {u"back"_s, picturePath(back)}}},
        {u"entry_id"_s, id ? QJsonValue(double(*id)) : QJsonValue::Null},
        {u"fields"_s, legacyFields(record)},
        {u"marked"_s, legacyMarked(record)},
    };
    if (record.transferCount)
        object.insert(u"transfer_count"_s, *record.transferCount);
    return object;
}

} // namespace vesikon
