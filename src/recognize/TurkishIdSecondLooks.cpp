// SPDX-License-Identifier: Apache-2.0
// Second looks at the fields of the front the page pass missed: where
// each is to be read again, and whether what was read there is taken.
#include "CardVocabulary.h"
#include "TurkishCard.h"
#include "TurkishIdCardDetail.h"

#include <algorithm>
#include <cmath>

namespace vesikon::turkish_id::detail {
namespace {

// The capitals a name is printed with.
constexpr QStringView kNameCharacters = u"ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZ ";

constexpr FieldPrint kLookedAtFields[] = {
    {Field::EDIT_TCNO, u"0123456789", 11},
    {Field::EDIT_SOYADI, kNameCharacters, 16},
    {Field::EDIT_ADI, kNameCharacters, 16},
    {Field::EDIT_DOGUMTARIHI, u"0123456789.", 10},
    {Field::EDIT_PASS_CINSIYET, u"EFKM/ ", 5},
    {Field::EDIT_PASS_NO, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 9},
    {Field::EDIT_PASS_EXPIRE, u"0123456789.", 10},
};

SWord boxOf(double x1, double y1, double x2, double y2)
{
    SWord w;
    w.x1 = int(std::lround(x1));
    w.y1 = int(std::lround(y1));
    w.x2 = int(std::lround(x2));
    w.y2 = int(std::lround(y2));
    return w;
}

// The foot of the box a value read by a look stands in, its print's
// middle at `middle`: as tall as the engine's boxes of the other values
// (which take in a stroke above or below the print now and then), and
// reaching a little lower than the print's own height, where the print
// of a row lies.
double valueFoot(double middle, double height, const std::optional<FrontRows>& rows)
{
    const double foot = middle + 0.9 * height;
    return rows ? std::max(foot, middle - 0.5 * height + rows->valueHeight) : foot;
}

// Whether phrase `w` stands in the value's place: its middle within the
// value's height, across from it.
bool inPlaceOf(const SWord& w, const SWord& value)
{
    const double middle = middleY(w);
    return middle >= value.y1 && middle <= value.y2 && w.x1 < value.x2 && w.x2 > value.x1;
}

// Whether the page pass's `read` in a letter place of the serial may give
// way to the letter `letter` read there alone: a digit or sign the engine
// reads for that letter (a 1 for an I, an L or a T, an 8 for a B or an S), or an
// H for an M and back. A letter read otherwise stands: which of two reads of
// different letters is right cannot be told.
bool givesWayTo(QChar read, QChar letter)
{
    static const struct {
        QStringView reads;
        QStringView letters;
    } kLookAlikes[] = {
        {u"0", u"ODQ"}, {u"1|", u"ILT"}, {u"2", u"Z"},   {u"4", u"AH"},  {u"5$", u"S"},
        {u"6", u"GE"},  {u"7", u"ZT"},   {u"8", u"BSE"}, {u"HM", u"HM"},
    };
    for (const auto& l : kLookAlikes)
        if (l.reads.contains(read) && l.letters.contains(letter))
            return true;
    return false;
}

} // namespace
} // namespace vesikon::turkish_id::detail

namespace vesikon::turkish_id::detail {

bool needsLook(Field field, const std::map<Field, FoundValue>& found)
{
    const auto it = found.find(field);
    if (it == found.end())
        return true;
    if (field == Field::EDIT_PASS_CINSIYET)
        return it->second.guessed || sexByShape(it->second.text).isEmpty();
    if (field == Field::EDIT_DOGUMTARIHI || field == Field::EDIT_PASS_EXPIRE)
        return !isDateValue(it->second.text);
    if (field == Field::EDIT_SOYADI || field == Field::EDIT_ADI)
        return false; // a name read is read as it is
    return !fitsFrontShape(field, it->second.text);
}

ValueDrop valueDrop(const FrontPlaces& places)
{
    std::vector<double> drops, heights;
    for (size_t i = 0; i < places.labels.size(); ++i) {
        const auto it = places.found.find(places.labelFields[i]);
        if (it == places.found.end())
            continue;
        const LabelAt& l = places.labels[i];
        const SWord& v = it->second.box;
        const double height = std::max(1, l.y2 - l.y1);
        const double drop = (middleY(v) - (l.y1 + l.y2) / 2.0) / height;
        if (drop < 1.5 || drop > 4 || std::abs(v.x1 - l.x1) > 2 * height)
            continue;
        drops.push_back(drop);
        heights.push_back((v.y2 - v.y1) / height);
    }
    ValueDrop d;
    if (drops.empty())
        return d;
    std::sort(drops.begin(), drops.end());
    std::sort(heights.begin(), heights.end());
    d.drop = drops[drops.size() / 2];
    d.height = heights[heights.size() / 2];
    return d;
}

std::optional<FrontRows> frontRows(const SWords& phrases, const FrontPlaces& places)
{
    std::vector<std::pair<double, double>> points; // (row, middle)
    std::vector<double> lefts[2], heights;
    for (const PrintedAt& p : kPrintedAt) {
        const auto it = places.found.find(p.field);
        if (it == places.found.end() || it->second.guessed)
            continue;
        points.emplace_back(p.row, middleY(it->second.box));
        lefts[p.column].push_back(it->second.box.x1);
        heights.push_back(it->second.box.y2 - it->second.box.y1);
    }
    double n = double(points.size()), sr = 0, sm = 0, srr = 0, srm = 0;
    for (const auto& [row, middle] : points) {
        sr += row;
        sm += middle;
        srr += row * row;
        srm += row * middle;
    }
    const double spread = n * srr - sr * sr;
    if (points.size() < 2 || spread <= 0)
        return std::nullopt;
    FrontRows rows;
    rows.pitch = (n * srm - sr * sm) / spread;
    rows.top = (sm - rows.pitch * sr) / n;
    if (rows.pitch <= 0)
        return std::nullopt;
    std::sort(heights.begin(), heights.end());
    rows.valueHeight = heights[heights.size() / 2];
    for (size_t i = 0; i < places.labels.size(); ++i)
        for (const PrintedAt& p : kPrintedAt)
            if (p.field == places.labelFields[i] && lefts[p.column].empty())
                lefts[p.column].push_back(places.labels[i].x1);
    for (int c = 0; c < 2; ++c)
        if (!lefts[c].empty()) {
            std::sort(lefts[c].begin(), lefts[c].end());
            rows.columnLeft[c] = lefts[c][lefts[c].size() / 2];
        }
    // Where nothing of the second column was found, its left edge is where
    // the leftmost phrase of its rows (2 to 4) begins, as far right of the
    // first column as the card prints it (five rows or so).
    if (rows.columnLeft[0] && !rows.columnLeft[1])
        for (const SWord& w : phrases) {
            const double row = (middleY(w) - rows.top) / rows.pitch;
            const double across = (w.x1 - *rows.columnLeft[0]) / rows.pitch;
            if (row > kFront.secondColumnTopRow.value && row < kFront.secondColumnBottomRow.value &&
                across > kFront.secondColumnNearest.value &&
                across < kFront.secondColumnFarthest.value &&
                (!rows.columnLeft[1] || w.x1 < *rows.columnLeft[1]))
                rows.columnLeft[1] = w.x1;
        }
    // Where nothing of a column was read (the engine's layout took the
    // first in with the photo beside it, or a pass read one column alone),
    // it stands where the card prints it: the second some five rows right
    // of the first.
    if (rows.columnLeft[1] && !rows.columnLeft[0])
        rows.columnLeft[0] = *rows.columnLeft[1] - kFront.columnsApart.value * rows.pitch;
    if (rows.columnLeft[0] && !rows.columnLeft[1])
        rows.columnLeft[1] = *rows.columnLeft[0] + kFront.columnsApart.value * rows.pitch;
    return rows;
}

std::optional<FrontFieldLook> lookInRow(const FrontRows& rows, const FieldPrint& print)
{
    const PrintedAt* at = std::find_if(std::begin(kPrintedAt), std::end(kPrintedAt),
                                       [&](const PrintedAt& p) { return p.field == print.field; });
    if (at == std::end(kPrintedAt) || !rows.columnLeft[at->column])
        return std::nullopt;
    const double left = *rows.columnLeft[at->column];
    const double middle = rows.top + at->row * rows.pitch;
    const double height = kFront.valuePrint.value * rows.pitch;
    double right = left + (print.length + 2) * height;
    if (at->column == 0 && rows.columnLeft[1])
        right = std::min(right, *rows.columnLeft[1] - 0.5 * height);
    FrontFieldLook look;
    look.field = print.field;
    look.characters = print.characters.toString();
    // Rows known from the other column alone may stand a little off this
    // one's on a skewed scan: the strip reaches further up, and only its
    // main line of print is read.
    look.strip = boxOf(left - 0.5 * height, middle - 1.6 * height, right, middle + 1.6 * height);
    look.mainLineOnly = true;
    look.inRow = true;
    look.value =
        boxOf(left, middle - 0.5 * height, std::min(right, left + 0.65 * print.length * height),
              valueFoot(middle, height, rows));
    return look;
}

std::optional<FrontFieldLook> lookBelowLabel(const FrontPlaces& places, const FieldPrint& print,
                                             const ValueDrop& drop,
                                             const std::optional<FrontRows>& rows)
{
    const auto label = std::find(places.labelFields.begin(), places.labelFields.end(), print.field);
    if (label == places.labelFields.end())
        return std::nullopt;
    const LabelAt& at = places.labels[size_t(label - places.labelFields.begin())];
    const double labelHeight = std::max(1, at.y2 - at.y1);
    // An engine's box of a label in small print may be well taller than
    // the print: where the rows are known, the value stands half a row
    // below its label and is a third of a row high.
    const double labelMiddle = (at.y1 + at.y2) / 2.0;
    const double middle = rows ? labelMiddle + kFront.valueBelowLabel.value * rows->pitch
                               : labelMiddle + drop.drop * labelHeight;
    const double height = rows ? kFront.valuePrint.value * rows->pitch : drop.height * labelHeight;
    double columnEnd = at.x1 + (print.length + 2) * height;
    for (const LabelAt& other : places.labels)
        if (std::abs((other.y1 + other.y2) / 2.0 - (at.y1 + at.y2) / 2.0) < labelHeight &&
            other.x1 > at.x1 + labelHeight)
            columnEnd = std::min(columnEnd, other.x1 - 0.5 * labelHeight);
    FrontFieldLook look;
    look.field = print.field;
    look.characters = print.characters.toString();
    look.strip = boxOf(at.x1 - 0.5 * height, std::max(middle - 0.8 * height, at.y2 + 1.0),
                       columnEnd, middle + 1.4 * height);
    // A short value in a wide strip is read better alone (the engine read
    // "N" of a blurred "DOĞAN" in its strip as cut).
    look.mainLineOnly = true;
    look.value = boxOf(at.x1, middle - 0.5 * height,
                       std::min(columnEnd, at.x1 + 0.65 * print.length * height),
                       valueFoot(middle, height, rows));
    return look;
}

FrontFieldLook lookAtValue(const FoundValue& value, const FieldPrint& print)
{
    const SWord& box = value.box;
    const double height = std::max(1, box.y2 - box.y1);
    FrontFieldLook look;
    look.field = print.field;
    look.characters = print.characters.toString();
    look.strip = boxOf(box.x1 - 0.6 * height, box.y1 - 0.3 * height, box.x2 + 0.6 * height,
                       box.y2 + 0.3 * height);
    look.value = boxOf(box.x1, box.y1, box.x2, box.y2);
    return look;
}

std::optional<FoundValue> numberReadAmiss(const SWords& phrases, const FrontPlaces& places)
{
    std::optional<FoundValue> best;
    for (const SWord& w : phrases) {
        const QString text = QString(w.text).remove(u' ');
        const int digits = digitCount(text);
        if (digits < 10 || digits > 14 || text.size() - digits > 1)
            continue;
        if (!alreadyFound(places.found, w) && (!best || w.y1 < best->box.y1))
            best = FoundValue{w.text, w};
    }
    return best;
}

} // namespace vesikon::turkish_id::detail

namespace vesikon {

using namespace turkish_id::detail;

std::vector<FrontFieldLook> TurkishIdFrontFieldsToLookAt(const SWords& phrases)
{
    const FrontPlaces places = placeFrontValues(phrases);
    const ValueDrop drop = valueDrop(places);
    const std::optional<FrontRows> rows = frontRows(phrases, places);
    std::vector<FrontFieldLook> looks;
    for (const FieldPrint& print : kLookedAtFields) {
        if (!needsLook(print.field, places.found))
            continue;
        const auto it = places.found.find(print.field);
        if (it != places.found.end() && !it->second.guessed)
            looks.push_back(lookAtValue(it->second, print));
        else if (const std::optional<FrontFieldLook> look =
                     lookBelowLabel(places, print, drop, rows))
            looks.push_back(*look);
        else if (const std::optional<FoundValue> number = print.field == Field::EDIT_TCNO
                                                              ? numberReadAmiss(phrases, places)
                                                              : std::nullopt)
            looks.push_back(lookAtValue(*number, print));
        else if (const std::optional<FrontFieldLook> look =
                     rows ? lookInRow(*rows, print) : std::nullopt)
            looks.push_back(*look);
    }
    return looks;
}

bool TakeFrontFieldLook(SWords& phrases, const FrontFieldLook& look, const QString& text)
{
    const QString value = text.simplified();
    if (!fitsFrontShape(look.field, value))
        return false;
    SWords changed;
    std::optional<size_t> at;
    for (const SWord& w : phrases) {
        if (!holdsLabel(w.text) && inPlaceOf(w, look.strip)) {
            at = at.value_or(changed.size());
            continue;
        }
        changed.push_back(w);
    }
    SWord read = look.value;
    read.text = value;
    if (!at) {
        // In reading order: before the first phrase of a later line.
        at = size_t(std::find_if(changed.begin(), changed.end(),
                                 [&](const SWord& w) { return w.y1 > read.y2; }) -
                    changed.begin());
    }
    changed.insert(changed.begin() + std::ptrdiff_t(*at), read);
    // Taken only where the reader now gives the field that value, and every
    // field it vouched for before stays as it was.
    const QString separator = QStringLiteral(".");
    const FieldReading before = TurkishIdFrontFields(phrases, separator);
    const FieldReading after = TurkishIdFrontFields(changed, separator);
    if (after.text(look.field) != frontFieldText(look.field, value))
        return false;
    for (const FieldValue& v : before.values())
        if (v.field != look.field && !v.marked && !v.text.isEmpty() &&
            (after.text(v.field) != v.text || after.isMarked(v.field)))
            return false;
    phrases = std::move(changed);
    return true;
}

std::optional<SerialLettersLook> TurkishIdSerialLettersToLookAt(const SWords& phrases)
{
    const FrontPlaces places = placeFrontValues(phrases);
    const auto it = places.found.find(Field::EDIT_PASS_NO);
    if (it == places.found.end() || it->second.guessed)
        return std::nullopt;
    if (!serialNumber(it->second.text).fits)
        return std::nullopt;
    SerialLettersLook look;
    const SWord& box = it->second.box;
    const double height = std::max(1, box.y2 - box.y1);
    look.strip = boxOf(box.x1 - 0.3 * height, box.y1, box.x2 + 0.3 * height, box.y2);
    look.value = boxOf(box.x1, box.y1, box.x2, box.y2);
    look.places = {0, 3};
    look.read = it->second.text.toUpper().remove(u' ');
    return look;
}

SerialLettersTaken TakeSerialLetters(SWords& phrases, const SerialLettersLook& look,
                                     const QStringList& letters)
{
    SerialLettersTaken taken;
    const SerialRead asMade = serialNumber(look.read);
    taken.inDoubt = asMade.doubtful;
    if (letters.size() != qsizetype(look.places.size()) || asMade.text.size() != kSerialLength ||
        look.read.size() != kSerialLength)
        return taken;
    QString serial = asMade.text;
    for (size_t i = 0; i < look.places.size(); ++i) {
        const int place = look.places[i];
        const QString& letter = letters[qsizetype(i)];
        if (letter.size() != 1 || !kSerialLetters.contains(letter[0]) || letter[0] == serial[place])
            continue;
        if (givesWayTo(look.read[place], letter[0]))
            serial[place] = letter[0];
        else
            taken.inDoubt = true;
    }
    if (serial == asMade.text)
        return taken;
    FrontFieldLook asRead;
    asRead.field = Field::EDIT_PASS_NO;
    asRead.strip = look.strip;
    asRead.value = look.value;
    taken.changed = TakeFrontFieldLook(phrases, asRead, serial);
    return taken;
}

} // namespace vesikon
