// SPDX-License-Identifier: Apache-2.0
#include "SendRules.h"

#include <algorithm>

namespace vesikon {
namespace {

QString valueOf(const ReadingValues& values, Field field)
{
    return values[size_t(fieldIndex(field))];
}

// Given name and surname defined on one control go there together.
bool namesShareControl(const TargetFormRows& rows)
{
    const TargetFormRow* given = findRow(rows, u"ADI");
    const TargetFormRow* surname = findRow(rows, u"SOYADI");
    return (given ? given->target : QString()) == (surname ? surname->target : QString());
}

} // namespace

QString replaceTurkishCapitals(QString text)
{
    static const std::pair<char16_t, char16_t> pairs[] = {{u'Ü', u'U'}, {u'Ö', u'O'}, {u'Ş', u'S'},
                                                          {u'Ç', u'C'}, {u'İ', u'I'}, {u'Ğ', u'G'}};
    for (const auto& [from, to] : pairs)
        text.replace(QChar(from), QChar(to));
    return text;
}

QString withoutDateSeparators(QString text)
{
    text.remove(u'.');
    text.remove(u'/');
    return text;
}

QString typedCharacters(const QString& text)
{
    QString typed = text;
    for (QChar& ch : typed) {
        if (ch >= u'a' && ch <= u'z')
            ch = QChar(ch.unicode() - u'a' + u'A');
    }
    return typed;
}

int itemPositionValue(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : -1;
}

bool isTranslatedField(Field field)
{
    return field == Field::EDIT_BELGETIPI || field == Field::EDIT_PASS_UYRUK ||
           field == Field::EDIT_PASS_CINSIYET;
}

std::optional<QString>
birthplaceFromNationality(const ReadingValues& values, bool nationalityIntoBirthplace,
                          const std::function<QString(const QString&)>& translate)
{
    const QString nationality = valueOf(values, Field::EDIT_PASS_UYRUK);
    if (!nationalityIntoBirthplace || nationality.isEmpty() ||
        !valueOf(values, Field::EDIT_DOGUMYERI).isEmpty())
        return std::nullopt;
    return translate(nationality);
}

std::vector<SendStep> planSend(const TargetFormRows& rows, const ReadingValues& values,
                               const SendSwitches& switches, SendLookups& lookups,
                               const std::function<bool(const QString& path)>& controlFound,
                               const TypedTexts& previous)
{
    std::vector<SendStep> steps;
    std::vector<SendStep> clears;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TargetFormRow& row = rows[i];
        if (!row.separator)
            continue;
        const QString path = targetPath(row.target);
        if (path.isEmpty() || !controlFound(path))
            continue;
        const std::optional<Field> found = fieldByName(QStringLiteral("EDIT_") + row.key);
        if (!found)
            continue;
        const Field field = *found;

        QString text = valueOf(values, field);
        if ((field == Field::EDIT_ADI || field == Field::EDIT_SOYADI) && namesShareControl(rows))
            text = valueOf(values, Field::EDIT_ADI) + u' ' + valueOf(values, Field::EDIT_SOYADI);
        if (field == Field::EDIT_DOGUMTARIHI && lookups.dateWithoutSeparators())
            text = withoutDateSeparators(text);
        if (text.isEmpty()) {
            // An empty field leaves the control as it is, unless the text
            // there is the one our last send left.
            if (const auto last = previous.constFind(path); last != previous.cend()) {
                SendStep clear;
                clear.kind = SendStep::Kind::Clear;
                clear.row = int(i);
                clear.path = path;
                clear.field = field;
                clear.text = *last;
                clears.push_back(clear);
            }
            continue;
        }
        if (switches.replaceTurkishCapitals)
            text = replaceTurkishCapitals(text);

        SendStep step;
        step.row = int(i);
        step.path = path;
        step.field = field;
        if (isTranslatedField(field)) {
            text = lookups.translation(field, text);
            if (switches.itemPositions) {
                const int n = itemPositionValue(lookups.itemPosition(field, text));
                if (n == -1)
                    continue;
                step.kind = SendStep::Kind::PickItem;
                step.downs = std::max(n, 0);
                step.tab = switches.tabAfterItem;
                step.enter = switches.enterAfterItem;
                steps.push_back(step);
                continue;
            }
        }
        step.kind = SendStep::Kind::Type;
        step.text = typedCharacters(text);
        steps.push_back(step);
    }
    // A control that this send fills is not emptied by another row of it;
    // clearing comes after the typing, so that a form's own reactions to
    // the typed values do not undo it.
    for (const SendStep& clear : clears) {
        const bool filled = std::any_of(steps.begin(), steps.end(), [&](const SendStep& s) {
            return s.path == clear.path && s.kind != SendStep::Kind::Clear;
        });
        const bool twice = std::any_of(steps.begin(), steps.end(), [&](const SendStep& s) {
            return s.path == clear.path && s.kind == SendStep::Kind::Clear;
        });
        if (!filled && !twice)
            steps.push_back(clear);
    }
    return steps;
}

QString charactersToType(const std::vector<SendStep>& steps)
{
    QString all;
    for (const SendStep& step : steps) {
        if (step.kind != SendStep::Kind::Type)
            continue;
        for (const QChar ch : step.text) {
            if (!all.contains(ch))
                all += ch;
        }
    }
    return all;
}

QString sentStatus(const ReadingValues& values, const QString& targetName)
{
    return valueOf(values, Field::EDIT_ADI) + u' ' + valueOf(values, Field::EDIT_SOYADI) +
           QStringLiteral(" a ait kayıt ") + targetName + QStringLiteral(" formuna  gönderildi.");
}

} // namespace vesikon
