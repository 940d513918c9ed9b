// SPDX-License-Identifier: Apache-2.0
#include "ChipFields.h"

#include "recognize/ZoneDocument.h"
#include "recognize/ZoneReaders.h"

namespace vesikon::chip {
namespace {

// A text as zone letters: upper case, accents and the Turkish dotless i
// dropped to their base letter, fillers and runs of spaces as one space.
QString inZoneLetters(const QString& text)
{
    QString folded;
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == u'ı')
            folded += u'I';
        else if (c == u'<')
            folded += u' ';
        else
            folded += c.toUpper();
    }
    return folded.simplified();
}

bool isZoneLine(Field f)
{
    return f == Field::EDIT_PASS_LINE1 || f == Field::EDIT_PASS_LINE2 ||
           f == Field::EDIT_PASS_LINE3;
}

} // namespace

std::vector<ChipField> zoneFields(const QStringList& zoneLines, const QString& dateSeparator)
{
    std::vector<ChipField> out;
    const FieldReading fields = ZoneDocumentFields(zoneLines, dateSeparator);
    for (const FieldValue& v : fields.values()) {
        const QString text = v.field == Field::EDIT_PASS_UYRUK ? GermanNationality(v.text) : v.text;
        out.push_back(ChipField{v.field, text});
    }
    return out;
}

std::vector<Field> chipMismatches(const std::vector<ChipField>& chip,
                                  const std::vector<ChipField>& page)
{
    std::vector<Field> out;
    for (const ChipField& c : chip) {
        if (isZoneLine(c.field))
            continue;
        for (const ChipField& p : page)
            if (p.field == c.field && !p.text.trimmed().isEmpty() &&
                inZoneLetters(p.text) != inZoneLetters(c.text)) {
                out.push_back(c.field);
                break;
            }
    }
    return out;
}

void completeChipReading(ChipReading& reading, const QString& dateSeparator,
                         const std::vector<ChipField>* page)
{
    reading.fields = zoneFields(reading.zoneLines, dateSeparator);
    reading.mismatches = page ? chipMismatches(reading.fields, *page) : std::vector<Field>{};
}

} // namespace vesikon::chip
