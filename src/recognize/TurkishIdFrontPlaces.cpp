// SPDX-License-Identifier: Apache-2.0
// Where the front's values stand below their labels.
#include "FieldChecks.h"
#include "TurkishCard.h"
#include "TurkishIdCardDetail.h"

#include <algorithm>
#include <climits>

namespace vesikon::turkish_id::detail {

bool isLabelPiece(const std::vector<LabelAt>& labels, size_t phrase)
{
    for (const LabelAt& l : labels)
        if (std::find(l.pieces.begin(), l.pieces.end(), phrase) != l.pieces.end())
            return true;
    return false;
}

FoundValue lineFrom(const SWords& phrases, size_t first, const std::vector<LabelAt>& labels,
                    double columnEnd)
{
    std::vector<const SWord*> line = {&phrases[first]};
    const SWord& start = phrases[first];
    const double height = std::max(1, start.y2 - start.y1);
    const bool capitals = mostlyCapitals(start.text);
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < phrases.size(); ++i) {
            const SWord& w = phrases[i];
            const SWord& last = *line.back();
            const double gapUnit = std::max(1, std::min({w.y2 - w.y1, last.y2 - last.y1}));
            const bool hasLetters =
                std::any_of(w.text.begin(), w.text.end(), [](QChar c) { return c.isLetter(); });
            if (std::find(line.begin(), line.end(), &w) != line.end() || isLabelPiece(labels, i) ||
                std::abs(middleY(w) - middleY(start)) > 0.5 * height || w.x1 < last.x2 - 2 ||
                w.x1 - last.x2 > 1.5 * gapUnit || w.x1 >= columnEnd || holdsLabel(w.text) ||
                w.y2 - w.y1 < 0.4 * height || (capitals && hasLetters && !mostlyCapitals(w.text)))
                continue;
            line.push_back(&w);
            grew = true;
        }
    }
    FoundValue value;
    value.box = start;
    for (const SWord* w : line) {
        if (!value.text.isEmpty())
            value.text += u' ';
        for (qsizetype i = 0; i < w->text.size(); ++i)
            if (charX(*w, double(i) + 0.5) < columnEnd)
                value.text += w->text[i];
        value.box.x2 = std::max(value.box.x2, w->x2);
        value.box.y1 = std::min(value.box.y1, w->y1);
        value.box.y2 = std::max(value.box.y2, w->y2);
    }
    value.text = value.text.simplified();
    value.box.text = value.text;
    return value;
}

std::optional<FoundValue> valueBelow(const SWords& phrases, const LabelAt& at,
                                     const std::vector<LabelAt>& allLabels)
{
    const double height = std::max(1, at.y2 - at.y1);
    const double middle = (at.y1 + at.y2) / 2.0;
    double columnEnd = INT_MAX;
    for (const LabelAt& other : allLabels)
        if (std::abs((other.y1 + other.y2) / 2.0 - middle) < height && other.x1 > at.x1 + height)
            columnEnd = std::min(columnEnd, other.x1 - 0.5 * height);

    const SWord* best = nullptr;
    size_t bestIndex = 0;
    double bestDistance = 0;
    for (size_t i = 0; i < phrases.size(); ++i) {
        const SWord& w = phrases[i];
        if (w.y1 < middle && middleY(w) <= at.y2)
            continue;
        if (w.y1 > at.y2 + 3 * height || w.x1 >= columnEnd || w.x2 <= at.x1 - 2 * height ||
            isLabelPiece(allLabels, i) || holdsLabel(w.text))
            continue;
        const double distance = std::max(0, w.y1 - at.y2) + 0.5 * std::abs(w.x1 - at.x1);
        if (!best || distance < bestDistance) {
            best = &w;
            bestIndex = i;
            bestDistance = distance;
        }
    }
    if (!best)
        return std::nullopt;
    return lineFrom(phrases, bestIndex, allLabels, columnEnd);
}

bool sameBox(const SWord& a, const SWord& b)
{
    return a.x1 == b.x1 && a.y1 == b.y1;
}

bool alreadyFound(const std::map<Field, FoundValue>& found, const SWord& w)
{
    return std::any_of(found.begin(), found.end(),
                       [&](const auto& f) { return sameBox(f.second.box, w); });
}

bool onFoundLine(const SWord& w, const std::map<Field, FoundValue>& found)
{
    for (const auto& [field, value] : found) {
        const SWord& box = value.box;
        const double height = std::max(1, box.y2 - box.y1);
        if (sameBox(box, w) ||
            (std::abs(middleY(box) - middleY(w)) < 0.5 * height && w.x1 < box.x2 && w.x2 > box.x1))
            return true;
    }
    return false;
}

FrontPlaces placeFrontValues(const SWords& phrases)
{
    FrontPlaces places;
    std::vector<LabelAt>& labels = places.labels;
    std::map<Field, FoundValue>& found = places.found;
    for (const FrontLabel& label : kFrontLabels)
        if (const std::optional<LabelAt> at = findLabel(phrases, label)) {
            labels.push_back(*at);
            places.labelFields.push_back(label.field);
        }
    for (size_t i = 0; i < labels.size(); ++i)
        if (places.labelFields[i] != Field::EDIT_NULL)
            if (const std::optional<FoundValue> v = valueBelow(phrases, labels[i], labels))
                found[places.labelFields[i]] = *v;
    // The value below two labels (the given names below the surname's label
    // where the surname was not read) belongs to the nearer one.
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = 0; j < labels.size(); ++j) {
            const auto a = found.find(places.labelFields[i]);
            const auto b = found.find(places.labelFields[j]);
            if (i == j || a == found.end() || b == found.end() ||
                !sameBox(a->second.box, b->second.box))
                continue;
            if (labels[i].y2 < labels[j].y2)
                found.erase(a);
        }
    // A number below its label whose check digits fail, or a sex that is
    // neither "K / F" nor "E / M", is looked for again by its shape: the
    // phrase below the label may be a stray one, or the label another one
    // garbled into its likeness ("Son Gençer / ..." for "Gender").
    if (const auto tc = found.find(Field::EDIT_TCNO); tc != found.end()) {
        const QString digits = DigitsOnly(tc->second.text);
        if (digits.isEmpty() || !IsTcNumber(digits))
            found.erase(tc);
    }
    if (const auto sex = found.find(Field::EDIT_PASS_CINSIYET);
        sex != found.end() && sexOf(sex->second.text).isEmpty())
        found.erase(sex);
    findByShape(phrases, labels, found);
    return places;
}

} // namespace vesikon::turkish_id::detail
