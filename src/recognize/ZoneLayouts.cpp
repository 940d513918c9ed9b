// SPDX-License-Identifier: Apache-2.0
#include "ZoneLayouts.h"

#include "Aligner.h"

#include <algorithm>

namespace vesikon::zone_detail {
namespace {

QString withoutFillers(QString s)
{
    return s.remove(u'<');
}

} // namespace

const FormatLayout* formatLayout(ZoneFormat format)
{
    for (const FormatLayout& l : kFormatLayouts)
        if (l.format == format)
            return &l;
    return nullptr;
}

ZoneSpan fieldSpan(const FormatLayout& layout, Field field)
{
    switch (field) {
    case Field::EDIT_PASS_NO:
        return layout.number;
    case Field::EDIT_PASS_UYRUK:
        return layout.nationality;
    case Field::EDIT_DOGUMTARIHI:
        return layout.birth;
    case Field::EDIT_PASS_CINSIYET:
        return layout.sex;
    case Field::EDIT_PASS_EXPIRE:
        return layout.expiry;
    default:
        return {};
    }
}

std::pair<ZoneSpan, ZoneSpan> nameSpans(const QStringList& lines, const ZoneSpan& names)
{
    const qsizetype split = lines[names.line].indexOf(u"<<", names.start);
    const int end = names.start + names.length;
    if (split < 0 || split >= end)
        return {names, {names.line, end, 0}};
    return {{names.line, names.start, int(split) - names.start},
            {names.line, int(split) + 2, end - int(split) - 2}};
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

bool cellsInDoubt(const QStringList& lines, const std::vector<ZoneSpan>& spans,
                  const ZoneReading* zone)
{
    if (zone && zone->texts() != lines)
        zone = nullptr; // its cells are not the ones the fields are cut from
    for (const ZoneSpan& s : spans) {
        const QString& text = lines[s.line];
        const std::vector<bool>* doubtful = zone ? &zone->lines[size_t(s.line)].doubtful : nullptr;
        for (int p = s.start; p < s.start + s.length && p < int(text.size()); ++p)
            if (zoneSymbolIndex(text[p]) < 0 ||
                (doubtful && p < int(doubtful->size()) && (*doubtful)[size_t(p)]))
                return true;
    }
    return false;
}

bool namesResumeAfterFillers(QStringView names)
{
    const qsizetype run = names.indexOf(u"<<<");
    if (run < 0)
        return false;
    for (QChar c : names.mid(run))
        if (c.isLetter())
            return true;
    return false;
}

const ZoneDocumentSpec& passportDocument()
{
    // Characters 1-5 (document code and issuing state) and the check digits
    // are not used.
    static const ZoneDocumentSpec passport{
        kTypePassport,
        NationalityRule::AsWritten,
        SexRule::FillerIsNone,
        ZoneFormat::TD3,
        {PassportLine1Classes, PassportLine2Classes, {}},
        {Field::EDIT_SOYADI, Field::EDIT_ADI, Field::EDIT_PASS_NO, Field::EDIT_PASS_UYRUK,
         Field::EDIT_DOGUMTARIHI, Field::EDIT_PASS_CINSIYET, Field::EDIT_PASS_IDNO,
         Field::EDIT_PASS_EXPIRE},
    };
    return passport;
}

const ZoneDocumentSpec& germanCardDocument()
{
    // The zone's expiry and sex (the older cards leave the sex a filler)
    // go only into fields that are empty.
    static const ZoneDocumentSpec german{
        kTypeGermanCard,
        NationalityRule::GermanyAsDEU,
        SexRule::MOrFElseNone,
        ZoneFormat::TD2,
        {GermanLine1Classes, GermanLine2Classes, {}},
        {Field::EDIT_SOYADI, Field::EDIT_ADI, Field::EDIT_PASS_NO, Field::EDIT_DOGUMTARIHI,
         Field::EDIT_PASS_UYRUK, Field::EDIT_PASS_EXPIRE, Field::EDIT_PASS_CINSIYET},
        {Field::EDIT_PASS_EXPIRE, Field::EDIT_PASS_CINSIYET},
    };
    return german;
}

const ZoneDocumentSpec& belgianCardDocument()
{
    // A sex cell other than "M" or "F" leaves the field as it was.
    static const ZoneDocumentSpec belgian{
        kTypeBelgianCard,
        NationalityRule::AsWritten,
        SexRule::MOrFOnly,
        ZoneFormat::TD1,
        {BelgianLine1Classes, BelgianLine2Classes, BelgianLine3Classes},
        {Field::EDIT_PASS_NO, Field::EDIT_SOYADI, Field::EDIT_ADI, Field::EDIT_DOGUMTARIHI,
         Field::EDIT_PASS_EXPIRE, Field::EDIT_PASS_CINSIYET, Field::EDIT_PASS_UYRUK},
    };
    return belgian;
}

const ZoneDocumentSpec* templateDocumentOf(ZoneFormat format)
{
    for (const ZoneDocumentSpec* d :
         {&passportDocument(), &germanCardDocument(), &belgianCardDocument()})
        if (d->format == format)
            return d;
    return nullptr;
}

const ZoneDocumentSpec& zoneDocument(ZoneDocumentType type)
{
    static const ZoneDocumentSpec idCard{kTypeIdCard};
    static const ZoneDocumentSpec germanIdCard{kTypeGermanCard, NationalityRule::GermanyAsDEU};
    static const ZoneDocumentSpec visa{kTypeVisa};
    static const ZoneDocumentSpec frenchIdCard{kTypeFrenchCard};
    switch (type) {
    case ZoneDocumentType::FrenchIdCard:
        return frenchIdCard;
    case ZoneDocumentType::GermanIdCard:
        return germanIdCard;
    case ZoneDocumentType::Visa:
        return visa;
    case ZoneDocumentType::IdCard:
        break;
    }
    return idCard;
}

QString nationalityText(const ZoneDocumentSpec& document, const QString& cells)
{
    switch (document.nationality) {
    case NationalityRule::GermanyAsDEU:
        return GermanNationality(cells);
    case NationalityRule::AsWritten:
        break;
    }
    return withoutFillers(cells);
}

QStringList alignedLines(const ZoneDocumentSpec& document, const QStringList& lines)
{
    QStringList aligned;
    for (qsizetype i = 0; i < lines.size(); ++i)
        aligned << AlignToClasses(document.lineClasses[size_t(i)], RemoveSpaces(lines[i]));
    return aligned;
}

void cutTemplateFields(Reading& reading, const ZoneDocumentSpec& document,
                       const QStringList& aligned, const QString& separator)
{
    const FormatLayout& layout = *formatLayout(document.format);
    const MrzNames names = SplitMrzNames(cut(aligned, layout.names));
    const std::vector<Field>& intoEmpty = document.intoEmptyOnly;
    Reading taken;
    for (Field f : document.fields) {
        const bool onlyIntoEmpty = std::find(intoEmpty.begin(), intoEmpty.end(), f) != intoEmpty.end();
        if (onlyIntoEmpty && !reading.text(f).isEmpty())
            continue;
        // Cut into a scratch reading first: a field taken only into an empty
        // one takes only a value.
        Reading& into = onlyIntoEmpty ? taken : reading;
        const QString cells = cut(aligned, fieldSpan(layout, f));
        switch (f) {
        case Field::EDIT_SOYADI:
            into.setText(f, names.surname);
            break;
        case Field::EDIT_ADI:
            into.setText(f, names.givenNames);
            break;
        case Field::EDIT_PASS_NO:
            into.setText(f, withoutFillers(cells));
            break;
        case Field::EDIT_PASS_UYRUK:
            into.setText(f, nationalityText(document, cells));
            break;
        case Field::EDIT_DOGUMTARIHI:
            into.setText(f, MrzBirthDate(cells, separator));
            break;
        case Field::EDIT_PASS_EXPIRE:
            into.setText(f, MrzExpiryDate(cells, separator));
            break;
        case Field::EDIT_PASS_CINSIYET:
            switch (document.sex) {
            case SexRule::FillerIsNone:
                into.setText(f, cells == u"<" ? QString() : cells);
                break;
            case SexRule::MOrFOnly:
                if (cells == u"M" || cells == u"F")
                    into.setText(f, cells);
                break;
            case SexRule::MOrFElseNone:
                into.setText(f, cells == u"M" || cells == u"F" ? cells : QString());
                break;
            }
            break;
        case Field::EDIT_PASS_IDNO:
            // The fillers around and inside the number go.
            into.setText(f, withoutFillers(cut(aligned, layout.optional[0])));
            break;
        default:
            break;
        }
        if (onlyIntoEmpty && !taken.text(f).isEmpty())
            reading.setText(f, taken.text(f));
    }
}

std::vector<Field> templateFieldsInDoubt(const QStringList& lines, const ZoneReading* zone)
{
    std::vector<Field> out;
    const ZoneDocumentSpec* document = templateDocumentOf(zoneFormatOf(lines));
    if (!document)
        return out;
    const FormatLayout& layout = *formatLayout(document->format);
    for (Field f : document->fields) {
        std::vector<ZoneSpan> spans;
        if (f == Field::EDIT_SOYADI || f == Field::EDIT_ADI) {
            const auto [surname, given] = nameSpans(lines, layout.names);
            spans = {f == Field::EDIT_SOYADI ? surname : given};
        } else if (f == Field::EDIT_PASS_IDNO) {
            spans = {layout.optional[0]};
        } else {
            spans = {fieldSpan(layout, f)};
        }
        if (cellsInDoubt(lines, spans, zone))
            out.push_back(f);
    }
    return out;
}

} // namespace vesikon::zone_detail
