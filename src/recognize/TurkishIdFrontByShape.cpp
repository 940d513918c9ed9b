// SPDX-License-Identifier: Apache-2.0
// Values of the front whose labels were not read, known by their shape
// and by the row and column the card prints them in.
#include "FieldChecks.h"
#include "TurkishCard.h"
#include "TurkishIdCardDetail.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vesikon::turkish_id::detail {

namespace {

// The rows of the names as the values around them place them: the
// identity number's row above them, the birth date's (or, where the date
// was not read, the serial number's) below.
struct NameRows {
    SWord top;
    double topMiddle = 0;
    double span = 0;     // from the number's middle to the lower value's
    double belowRow = 0; // the lower value's row
    double height = 0;   // of the smaller of the two values' boxes
    double printHeight = 0;
};

std::optional<NameRows> nameRowsOf(const std::map<Field, FoundValue>& found)
{
    const auto tc = found.find(Field::EDIT_TCNO);
    if (tc == found.end())
        return std::nullopt;
    const auto birth = found.find(Field::EDIT_DOGUMTARIHI);
    const auto serial = found.find(Field::EDIT_PASS_NO);
    const FoundValue* below = birth != found.end() ? &birth->second : nullptr;
    double belowRow = printedRow(Field::EDIT_DOGUMTARIHI);
    if (!below && serial != found.end()) {
        below = &serial->second;
        belowRow = printedRow(Field::EDIT_PASS_NO);
    }
    if (!below)
        return std::nullopt;
    NameRows rows;
    rows.top = tc->second.box;
    rows.topMiddle = middleY(rows.top);
    rows.span = middleY(below->box) - rows.topMiddle;
    rows.belowRow = belowRow;
    if (rows.span <= 0)
        return std::nullopt;
    // An engine's box of a value may take in a stroke above or below it:
    // the smaller of the two is nearer the print's own height. Blurred
    // digits get boxes well taller than their print, though: to tell a
    // value from a label by its size, a third of the rows' pitch stands for
    // the values' print whatever the boxes say (labels are a fifth).
    const double pitch = rows.span / belowRow;
    rows.height = std::max(1, std::min(rows.top.y2 - rows.top.y1, below->box.y2 - below->box.y1));
    rows.printHeight = std::max(1.0, std::min(rows.height, kFront.valuePrintAtMost.value * pitch));
    return rows;
}

// Adds `line` to the lines found in its row; a line found from each of its
// words counts once, from its leftmost word.
void addRowLine(std::vector<FoundValue>& rowLines, const FoundValue& line, double height)
{
    const bool sameLine = std::any_of(rowLines.begin(), rowLines.end(), [&](const FoundValue& l) {
        return std::abs(middleY(l.box) - middleY(line.box)) < 0.5 * height;
    });
    if (!sameLine)
        rowLines.push_back(line);
    else
        for (FoundValue& l : rowLines)
            if (std::abs(middleY(l.box) - middleY(line.box)) < 0.5 * height &&
                line.box.x1 < l.box.x1)
                l = line;
}

} // namespace

void findNamesByShape(const SWords& phrases, const std::vector<LabelAt>& labels,
                      const std::vector<size_t>& free, std::map<Field, FoundValue>& found)
{
    const bool needSurname = !found.count(Field::EDIT_SOYADI);
    const bool needGiven = !found.count(Field::EDIT_ADI);
    if (!needSurname && !needGiven)
        return;
    const std::optional<NameRows> rows = nameRowsOf(found);
    if (!rows)
        return;
    const SWord& top = rows->top;
    const double height = rows->height;
    // A line is in the surname's row or the given names' by the nearer of
    // the two, and in neither beyond them.
    const double surnameRow = printedRow(Field::EDIT_SOYADI);
    const double givenRow = printedRow(Field::EDIT_ADI);
    std::vector<FoundValue> surnames, givenNames;
    for (size_t i : free) {
        const SWord& w = phrases[i];
        const double row = (middleY(w) - rows->topMiddle) / rows->span * rows->belowRow;
        // Values are printed larger than the labels around them. A line
        // whose box is well smaller than the number's and the date's
        // (theirs taller than their print) is taken only close to its row:
        // such boxes place the rows less well.
        const bool smallerBox = w.y2 - w.y1 < 0.75 * height;
        if (row < surnameRow - 0.5 || row >= givenRow + 0.5 ||
            std::abs(w.x1 - top.x1) > 3 * height || w.y2 - w.y1 < 0.75 * rows->printHeight ||
            (smallerBox && std::abs(row - std::round(row)) > 0.35) ||
            !looksLikePrintedName(w.text) || onFoundLine(w, found))
            continue;
        FoundValue line = lineFrom(phrases, i, labels, INT_MAX);
        // The card prints every value of the column from its left edge: a
        // line beginning a letter or more right of it lost its first
        // letters to the engine ("LİK" of "ÇELİK").
        line.headLost = line.box.x1 - top.x1 > height;
        line.byRow = true;
        addRowLine(row < surnameRow + 0.5 ? surnames : givenNames, line, height);
    }
    if (needSurname && surnames.size() == 1)
        found[Field::EDIT_SOYADI] = surnames.front();
    if (needGiven && givenNames.size() == 1)
        found[Field::EDIT_ADI] = givenNames.front();
}

void findSerial(const SWords& phrases, const std::vector<LabelAt>& labels,
                const std::vector<size_t>& free, std::map<Field, FoundValue>& found)
{
    const auto taken = [&](const SWord& w) { return alreadyFound(found, w); };
    for (bool allowDoubt : {false, true})
        for (size_t i : free) {
            const SerialRead serial = serialNumber(phrases[i].text);
            if (serial.fits && serial.digitsRead >= 5 && (allowDoubt || !serial.doubtful) &&
                !taken(phrases[i])) {
                found[Field::EDIT_PASS_NO] = lineFrom(phrases, i, labels, INT_MAX);
                return;
            }
        }
    const auto birth = found.find(Field::EDIT_DOGUMTARIHI);
    if (birth == found.end())
        return;
    const SWord& date = birth->second.box;
    const double height = std::max(1, date.y2 - date.y1);
    const SWord* best = nullptr;
    size_t bestIndex = 0;
    for (size_t i : free) {
        const SWord& w = phrases[i];
        if (w.y1 < date.y2 - 2 || w.y1 > date.y2 + 2 * height ||
            std::abs(w.x1 - date.x1) > height || digitCount(w.text) < 4 || taken(w))
            continue;
        if (!best || w.y1 < best->y1) {
            best = &w;
            bestIndex = i;
        }
    }
    if (best)
        found[Field::EDIT_PASS_NO] = lineFrom(phrases, bestIndex, labels, INT_MAX);
}

FoundValue dateFrom(const SWords& phrases, size_t first, const std::vector<size_t>& free,
                    std::vector<size_t>& pieces)
{
    FoundValue date{phrases[first].text, phrases[first]};
    pieces = {first};
    if (!dateCharacters(date.text) || date.text.front() < u'0' || date.text.front() > u'9')
        return date;
    const double height = std::max(1, date.box.y2 - date.box.y1);
    while (digitCount(date.text) < 8 && pieces.size() < 3) {
        const SWord* next = nullptr;
        size_t nextIndex = 0;
        for (size_t i : free) {
            const SWord& w = phrases[i];
            if (std::find(pieces.begin(), pieces.end(), i) != pieces.end() ||
                !dateCharacters(w.text) || w.x1 < date.box.x2 - 3 ||
                w.x1 - date.box.x2 > 1.5 * height ||
                std::abs(middleY(w) - middleY(date.box)) > 0.5 * height)
                continue;
            if (!next || w.x1 < next->x1) {
                next = &w;
                nextIndex = i;
            }
        }
        if (!next)
            break;
        date.text += u' ' + next->text;
        date.box.x2 = next->x2;
        date.box.y1 = std::min(date.box.y1, next->y1);
        date.box.y2 = std::max(date.box.y2, next->y2);
        pieces.push_back(nextIndex);
    }
    date.box.text = date.text;
    return date;
}

void findSexByPlace(const SWords& phrases, const std::vector<LabelAt>& labels,
                    const std::vector<size_t>& free, std::map<Field, FoundValue>& found)
{
    const auto tc = found.find(Field::EDIT_TCNO);
    const auto expiry = found.find(Field::EDIT_PASS_EXPIRE);
    if (tc == found.end() || expiry == found.end())
        return;
    const SWord& top = tc->second.box;
    const SWord& last = expiry->second.box;
    const int rowsApart = printedRow(Field::EDIT_PASS_EXPIRE) - printedRow(Field::EDIT_TCNO);
    const double sexRow = printedRow(Field::EDIT_PASS_CINSIYET) - printedRow(Field::EDIT_TCNO);
    const double rowHeight = (middleY(last) - middleY(top)) / rowsApart;
    const double height = std::max(1, last.y2 - last.y1);
    if (rowHeight <= 0)
        return;
    std::optional<FoundValue> best;
    double bestOff = 0;
    for (size_t i : free) {
        const SWord& w = phrases[i];
        const double row = (middleY(w) - middleY(top)) / rowHeight;
        if (row < sexRow - 0.5 || row >= sexRow + 0.5 || std::abs(w.x1 - last.x1) > 2 * height ||
            onFoundLine(w, found))
            continue;
        FoundValue line = lineFrom(phrases, i, labels, INT_MAX);
        if (sexOf(line.text).isEmpty() || (best && std::abs(row - sexRow) >= bestOff))
            continue;
        line.guessed = true;
        best = line;
        bestOff = std::abs(row - sexRow);
    }
    if (best)
        found[Field::EDIT_PASS_CINSIYET] = *best;
}

std::optional<FoundValue> numberInTwoPieces(const SWords& phrases, const std::vector<size_t>& free)
{
    const auto digitsAlone = [](const QString& text) {
        const QString t = QString(text).remove(u' ');
        return !t.isEmpty() && digitCount(t) == t.size();
    };
    for (size_t i : free) {
        const SWord& left = phrases[i];
        if (!digitsAlone(left.text))
            continue;
        const double height = std::max(1, left.y2 - left.y1);
        for (size_t j : free) {
            const SWord& right = phrases[j];
            const double gap = right.x1 - left.x2;
            if (j == i || !digitsAlone(right.text) || gap < -0.2 * height || gap > height ||
                std::abs(middleY(right) - middleY(left)) > 0.5 * height)
                continue;
            const QString digits = DigitsOnly(left.text) + DigitsOnly(right.text);
            if (digits.size() != 11 || !IsTcNumber(digits))
                continue;
            FoundValue v;
            v.text = digits;
            v.box = {digits, std::min(left.x1, right.x1), std::min(left.y1, right.y1),
                     std::max(left.x2, right.x2), std::max(left.y2, right.y2)};
            return v;
        }
    }
    return std::nullopt;
}

void findDatesByShape(const SWords& phrases, const std::vector<size_t>& free,
                      std::map<Field, FoundValue>& found)
{
    const auto taken = [&](const SWord& w) { return alreadyFound(found, w); };
    std::vector<FoundValue> dates;
    std::vector<size_t> inDates;
    for (size_t i : free) {
        if (taken(phrases[i]) || std::find(inDates.begin(), inDates.end(), i) != inDates.end())
            continue;
        std::vector<size_t> pieces;
        const FoundValue date = dateFrom(phrases, i, free, pieces);
        // A date made with a piece of a value already found is no date of
        // its own ("06.07." joined to the expiry's "2036").
        if (!isDateValue(date.text) ||
            std::any_of(pieces.begin(), pieces.end(), [&](size_t k) { return taken(phrases[k]); }))
            continue;
        dates.push_back(date);
        inDates.insert(inDates.end(), pieces.begin(), pieces.end());
    }
    std::sort(dates.begin(), dates.end(), [&](const FoundValue& a, const FoundValue& b) {
        return yearOf(a.text) < yearOf(b.text);
    });
    const auto tc = found.find(Field::EDIT_TCNO);
    const auto sex = found.find(Field::EDIT_PASS_CINSIYET);
    if (dates.size() == 1 && !found.count(Field::EDIT_DOGUMTARIHI) &&
        !found.count(Field::EDIT_PASS_EXPIRE)) {
        const SWord& date = dates.front().box;
        const double height = std::max(1, date.y2 - date.y1);
        const bool besideNumber =
            tc != found.end() && std::abs(date.x1 - tc->second.box.x1) > 3 * height;
        const bool belowSex = tc == found.end() && sex != found.end() &&
                              std::abs(date.x1 - sex->second.box.x1) < 2 * height;
        if (besideNumber || belowSex) {
            found[Field::EDIT_PASS_EXPIRE] = dates.front();
            dates.clear();
        } else if (tc == found.end()) {
            dates.front().guessed = true;
        }
    }
    if (!found.count(Field::EDIT_DOGUMTARIHI) && !dates.empty()) {
        found[Field::EDIT_DOGUMTARIHI] = dates.front();
        dates.erase(dates.begin());
    }
    if (!found.count(Field::EDIT_PASS_EXPIRE) && !dates.empty())
        found[Field::EDIT_PASS_EXPIRE] = dates.back();
}

void findByShape(const SWords& phrases, const std::vector<LabelAt>& labels,
                 std::map<Field, FoundValue>& found)
{
    std::vector<size_t> free;
    for (size_t i = 0; i < phrases.size(); ++i)
        if (!isLabelPiece(labels, i) && !holdsLabel(phrases[i].text))
            free.push_back(i);
    const auto taken = [&](const SWord& w) { return alreadyFound(found, w); };

    if (!found.count(Field::EDIT_TCNO))
        for (size_t i : free) {
            const QString digits = DigitsOnly(phrases[i].text);
            if (digits.size() == 11 && IsTcNumber(digits) && !taken(phrases[i])) {
                found[Field::EDIT_TCNO] = lineFrom(phrases, i, labels, INT_MAX);
                break;
            }
        }
    if (!found.count(Field::EDIT_TCNO))
        if (const std::optional<FoundValue> number = numberInTwoPieces(phrases, free))
            found[Field::EDIT_TCNO] = *number;
    if (!found.count(Field::EDIT_PASS_CINSIYET))
        for (size_t i : free) {
            if (taken(phrases[i]))
                continue;
            const FoundValue line = lineFrom(phrases, i, labels, INT_MAX);
            if (!sexByShape(line.text).isEmpty()) {
                found[Field::EDIT_PASS_CINSIYET] = line;
                break;
            }
        }
    findDatesByShape(phrases, free, found);
    if (!found.count(Field::EDIT_PASS_NO))
        findSerial(phrases, labels, free, found);
    if (!found.count(Field::EDIT_PASS_CINSIYET))
        findSexByPlace(phrases, labels, free, found);

    findNamesByShape(phrases, labels, free, found);
}

} // namespace vesikon::turkish_id::detail
