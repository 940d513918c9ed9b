// SPDX-License-Identifier: Apache-2.0
#include "DeskChip.h"

#include "acquire/Archive.h"
#include "app/Errors.h"
#include "app/ProgramFolder.h"
#include "app/Reading.h"
#include "app/Settings.h"
#include "chip/ChipFields.h"
#include "chip/FacePicture.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <algorithm>

namespace vesikon {

using namespace chip;

namespace {

// A date field as the zone writes it (YYMMDD): day, month and year in that
// order with any separator, or eight digits DDMMYYYY. Empty when it is not
// one.
QString zoneDate(const QString& text)
{
    static const QRegularExpression parts(
        QStringLiteral("^\\s*(\\d{1,2})\\D+(\\d{1,2})\\D+(\\d{2}|\\d{4})\\s*$"));
    static const QRegularExpression packed(QStringLiteral("^\\s*(\\d{2})(\\d{2})(\\d{4})\\s*$"));
    QRegularExpressionMatch m = parts.match(text);
    if (!m.hasMatch())
        m = packed.match(text);
    if (!m.hasMatch())
        return {};
    const int day = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    if (day < 1 || day > 31 || month < 1 || month > 12)
        return {};
    const QString year = m.captured(3).right(2);
    return year + QStringLiteral("%1%2")
                      .arg(month, 2, 10, QLatin1Char('0'))
                      .arg(day, 2, 10, QLatin1Char('0'));
}

QString zoneNumber(const QString& text)
{
    QString number;
    for (const QChar c : text.toUpper())
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            number += c;
    return number;
}

bool contains(const std::vector<Field>& fields, Field field)
{
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

std::vector<ChipField> pageFields(const Reading& reading, const std::vector<ChipField>& chip)
{
    std::vector<ChipField> page;
    for (const ChipField& f : chip)
        page.push_back(ChipField{f.field, reading.text(f.field)});
    return page;
}

QString fieldCaption(Field field)
{
    QString name = fieldInfo(field).name.toString();
    if (name.startsWith(QStringLiteral("EDIT_")))
        name = name.mid(5);
    return name;
}

QString failureStatus(const ChipReading& chip)
{
    if (!chip.message.isEmpty())
        return chip.message;
    return chipFailureMessage(chip.failure.value_or(ChipFailure::Protocol));
}

constexpr SettingKey kChipAutoRead{u"Cip", u"Otomatik Oku", u"1"};
constexpr SettingKey kCscaFolder{u"Cip", u"CSCA Klasoru", u"Config/csca/"};

} // namespace

ChipDeskOptions readChipDeskOptions()
{
    ChipDeskOptions options;
    options.autoRead = isOn(AyarOku(kChipAutoRead));
    const QString trust = AyarOku(kCscaFolder);
    options.trustPath = QDir::isAbsolutePath(trust) ? trust : programPath(trust);
    return options;
}

std::optional<AccessKey> chipAccessKey(const Reading& reading)
{
    // The fields first: they are what the clerk corrects after a refusal.
    AccessKey key;
    key.documentNumber = zoneNumber(reading.text(Field::EDIT_PASS_NO));
    key.birthDate = zoneDate(reading.text(Field::EDIT_DOGUMTARIHI));
    key.expiryDate = zoneDate(reading.text(Field::EDIT_PASS_EXPIRE));
    if (!key.documentNumber.isEmpty() && !key.birthDate.isEmpty() && !key.expiryDate.isEmpty())
        return key;
    QStringList lines;
    for (const Field f : {Field::EDIT_PASS_LINE1, Field::EDIT_PASS_LINE2, Field::EDIT_PASS_LINE3})
        if (const QString line = reading.text(f).trimmed(); !line.isEmpty())
            lines << line;
    return accessKeyFromZone(lines);
}

ChipStep applyChipReading(Reading& reading, ChipReading chip, const QString& dateSeparator,
                          const QString& archiveFolder)
{
    ChipStep step;
    if (!chip.read) {
        step.keyRefused = chip.failure == ChipFailure::AccessRefused;
        step.status = failureStatus(chip);
        return step;
    }
    step.read = true;
    if (chip.fields.empty())
        completeChipReading(chip, dateSeparator);

    // In doubt: empty, or marked as not fitting its shape. The zone lines
    // are the chip's own wherever the page's were in doubt too.
    std::vector<Field> doubtful;
    for (const ChipField& f : chip.fields)
        if (reading.text(f.field).trimmed().isEmpty() || reading.isMarked(f.field))
            doubtful.push_back(f.field);
    std::vector<ChipField> comparable;
    for (const ChipField& f : chip.fields)
        if (!contains(doubtful, f.field))
            comparable.push_back(f);
    step.mismatches = chipMismatches(comparable, pageFields(reading, comparable));

    for (const ChipField& f : chip.fields) {
        if (!contains(doubtful, f.field) || f.text.isEmpty())
            continue;
        reading.setText(f.field, f.text);
        reading.setMarked(f.field, false);
        step.filled.push_back(f.field);
    }
    for (const Field f : step.mismatches)
        reading.setMarked(f, true);

    step.verified = chip.authentication.verdict == ChipVerdict::Valid;
    step.verdict = verdictText(chip.authentication.verdict);
    if (chip.face) {
        step.face = facePicture(*chip.face);
        // Archived as JPEG whatever the chip holds, so that every program
        // that shows the entry's pictures shows this one too.
        if (!step.face.isNull() && !archiveFolder.isEmpty()) {
            try {
                step.facePath =
                    archiveImage(step.face, archiveFolder, QDateTime::currentDateTime());
            } catch (const EException&) {
                step.facePath.clear();
            }
        }
    }

    QStringList words{step.verdict};
    if (!step.mismatches.empty()) {
        QStringList names;
        for (const Field f : step.mismatches)
            names << fieldCaption(f);
        words << QStringLiteral("Basılı bölge ile çip farklı: %1")
                     .arg(names.join(QStringLiteral(", ")));
    }
    if (chip.face && step.face.isNull())
        words << QStringLiteral("Çipteki fotoğraf açılamadı");
    else if (chip.face && !archiveFolder.isEmpty() && step.facePath.isEmpty())
        words << QStringLiteral("Çipteki fotoğraf arşivlenemedi");
    step.status = words.join(QStringLiteral(" - "));
    return step;
}

} // namespace vesikon
