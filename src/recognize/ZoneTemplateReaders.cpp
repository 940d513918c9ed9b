// SPDX-License-Identifier: Apache-2.0
// The passport and the German and Belgian cards of the older kind, read
// through their template of the page: the template places the zone lines,
// which are re-cut to the document's class layout before its fields are cut
// out by the format's layout (ZoneLayouts.h).
#include "FieldChecks.h"
#include "TemplateScorer.h"
#include "ZoneDocument.h"
#include "ZoneLayouts.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "ocr/zone/ZoneCheck.h"

#include <algorithm>

namespace vesikon {

using namespace zone_detail;

QStringList PassYerlestir(Reading& reading, QStringView line1, QStringView line2,
                          const QString& separator)
{
    const ZoneDocumentSpec& passport = passportDocument();
    const QStringList lines = alignedLines(passport, {line1.toString(), line2.toString()});
    cutTemplateFields(reading, passport, lines, separator);
    return lines;
}

QStringList AlmanKimligiYerlestir(Reading& reading, QStringView line1, QStringView line2,
                                  const QString& separator)
{
    const ZoneDocumentSpec& german = germanCardDocument();
    const QStringList lines = alignedLines(german, {line1.toString(), line2.toString()});
    cutTemplateFields(reading, german, lines, separator);
    return lines;
}

QStringList BelcikaKimligiYerlestir(Reading& reading, QStringView line1, QStringView line2,
                                    QStringView line3, const QString& separator)
{
    const ZoneDocumentSpec& belgian = belgianCardDocument();
    const QStringList lines =
        alignedLines(belgian, {line1.toString(), line2.toString(), line3.toString()});
    cutTemplateFields(reading, belgian, lines, separator);
    return lines;
}

void MarkDoubtfulZoneFields(Reading& reading, const QStringList& alignedLines,
                            const ZoneReading* zone)
{
    std::vector<Field> doubtful = zoneFieldsToMark(alignedLines);
    const std::vector<Field> cells = templateFieldsInDoubt(alignedLines, zone);
    doubtful.insert(doubtful.end(), cells.begin(), cells.end());
    const auto inDoubt = [&](Field f) {
        return std::find(doubtful.begin(), doubtful.end(), f) != doubtful.end();
    };
    for (Field f : {Field::EDIT_PASS_NO, Field::EDIT_DOGUMTARIHI, Field::EDIT_PASS_EXPIRE})
        reading.setMarked(f, inDoubt(f) || !FieldFits(reading, f));
    if (const FormatLayout* layout = formatLayout(zoneFormatOf(alignedLines)))
        if (namesResumeAfterFillers(cut(alignedLines, layout->names)))
            doubtful.push_back(Field::EDIT_ADI);
    // The personal number has a check digit of its own on passports.
    const std::vector<ZoneField> failing = doubtfulZoneFields(alignedLines);
    if (std::find(failing.begin(), failing.end(), ZoneField::OptionalData) != failing.end())
        doubtful.push_back(Field::EDIT_PASS_IDNO);
    for (Field f :
         {Field::EDIT_SOYADI, Field::EDIT_ADI, Field::EDIT_PASS_CINSIYET, Field::EDIT_PASS_IDNO})
        reading.setMarked(f, inDoubt(f));
    // A nationality that names no state.
    bool nationalityInDoubt = inDoubt(Field::EDIT_PASS_UYRUK);
    if (const FormatLayout* layout = formatLayout(zoneFormatOf(alignedLines)))
        nationalityInDoubt =
            nationalityInDoubt || !isZoneStateCode(cut(alignedLines, layout->nationality));
    reading.setMarked(Field::EDIT_PASS_UYRUK, nationalityInDoubt);
}

SideOutcome ReadPassport(const SideInput& side)
{
    SideOutcome outcome;
    PrepareFrontSide(side.reading, side.options, outcome);
    outcome.statuses << QStringLiteral("Pasaport Formatında Yerleştiriliyor...");
    ScanAndFill(templates().PassportTemplate, side.words, side.reading);
    const QStringList lines = PassYerlestir(side.reading, side.reading.text(Field::EDIT_PASS_LINE1),
                                            side.reading.text(Field::EDIT_PASS_LINE2),
                                            side.options.dateSeparator);
    MarkDoubtfulZoneFields(side.reading, lines, side.zone);
    side.reading.setText(Field::EDIT_BELGETIPI, kTypePassport.toString());
    PlaceFront(side, outcome);
    return outcome;
}

SideOutcome ReadGermanCard(const SideInput& side)
{
    SideOutcome outcome;
    PrepareFrontSide(side.reading, side.options, outcome);
    ScanAndFill(templates().GermanIdTemplate, side.words, side.reading);
    const QStringList lines =
        AlmanKimligiYerlestir(side.reading, side.reading.text(Field::EDIT_PASS_LINE1),
                              side.reading.text(Field::EDIT_PASS_LINE2), side.options.dateSeparator);
    MarkDoubtfulZoneFields(side.reading, lines, side.zone);
    side.reading.setText(Field::EDIT_BELGETIPI, kTypeGermanCard.toString());
    PlaceFront(side, outcome);
    return outcome;
}

SideOutcome ReadBelgianCard(const SideInput& side)
{
    SideOutcome outcome;
    PrepareFrontSide(side.reading, side.options, outcome);
    ScanAndFill(templates().BelgianIdTemplate, side.words, side.reading);
    const QStringList lines = BelcikaKimligiYerlestir(
        side.reading, side.reading.text(Field::EDIT_PASS_LINE1),
        side.reading.text(Field::EDIT_PASS_LINE2), side.reading.text(Field::EDIT_PASS_LINE3),
        side.options.dateSeparator);
    MarkDoubtfulZoneFields(side.reading, lines, side.zone);
    side.reading.setText(Field::EDIT_BELGETIPI, kTypeBelgianCard.toString());
    PlaceFront(side, outcome);
    return outcome;
}

} // namespace vesikon
