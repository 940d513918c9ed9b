#include "TurkishIdCard.h"

#include "FieldChecks.h"
#include "TurkishCard.h"
#include "ZoneDocument.h"
#include "app/ProgramState.h"
#include "app/Reading.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

namespace vesikon {
namespace {

// The front's labels, each by its Turkish and its English words as printed,
// and the field its value goes to.
struct FrontLabel {
    Field field;
    QStringView turkish;
    QStringView english;
};

constexpr FrontLabel kFrontLabels[] = {
    {Field::EDIT_TCNO, u"Kimlik No", u"Identity No"},
    {Field::EDIT_SOYADI, u"Soyadı", u"Surname"},
    {Field::EDIT_ADI, u"Adı", u"Name(s)"},
    {Field::EDIT_DOGUMTARIHI, u"Doğum Tarihi", u"Date of Birth"},
    {Field::EDIT_PASS_CINSIYET, u"Cinsiyeti", u"Gender"},
    {Field::EDIT_PASS_NO, u"Seri No", u"Document No"},
    {Field::EDIT_PASS_EXPIRE, u"Son Geçerlilik", u"Valid Until"},
    // Read for where it stands only: the nationality is the same on every card.
    {Field::EDIT_NULL, u"Uyruğu", u"Nationality"},
};

struct TextMatch {
    qsizetype start = -1;
    qsizetype end = -1; // one past the last character
};

// Edits an OCR engine may make in a label word of this length and still be
// taken for it: none in a short one, which could be part of anything.
int allowedEdits(qsizetype length)
{
    return length >= 9 ? 2 : length >= 5 ? 1 : 0;
}

// The first place where `pattern` stands in `text` with at most the allowed
// edits (the fewest edits win), beginning a word.
TextMatch findLabelWords(QStringView text, QStringView pattern)
{
    const qsizetype n = text.size(), m = pattern.size();
    const int allowed = allowedEdits(m);
    if (allowed == 0) {
        for (qsizetype at = text.indexOf(pattern); at >= 0; at = text.indexOf(pattern, at + 1))
            if (at == 0 || !text[at - 1].isLetter())
                return {at, at + m};
        return {};
    }
    // Approximate substring search: row j holds the edits to match the
    // first j pattern characters ending at text position i, starting
    // anywhere.
    std::vector<int> previous(size_t(m) + 1), current(size_t(m) + 1);
    std::vector<qsizetype> startPrev(size_t(m) + 1), startCur(size_t(m) + 1);
    for (qsizetype j = 0; j <= m; ++j) {
        previous[size_t(j)] = int(j);
        startPrev[size_t(j)] = 0;
    }
    TextMatch best;
    int bestEdits = allowed + 1;
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = 0;
        startCur[0] = i;
        for (qsizetype j = 1; j <= m; ++j) {
            const size_t J = size_t(j);
            int cost = previous[J - 1] + (text[i - 1] == pattern[j - 1] ? 0 : 1);
            qsizetype start = startPrev[J - 1];
            if (previous[J] + 1 < cost) {
                cost = previous[J] + 1;
                start = startPrev[J];
            }
            if (current[J - 1] + 1 < cost) {
                cost = current[J - 1] + 1;
                start = startCur[J - 1];
            }
            current[J] = cost;
            startCur[J] = start;
        }
        const int edits = current[size_t(m)];
        const qsizetype start = startCur[size_t(m)];
        if (edits < bestEdits && (start == 0 || !text[start - 1].isLetter())) {
            bestEdits = edits;
            best = {start, i};
        }
        std::swap(previous, current);
        std::swap(startPrev, startCur);
    }
    return best;
}

// Where a label stands: its box in the phrases' units (its words may have
// come as several phrases of one line), and the phrases it is made of.
struct LabelAt {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::vector<size_t> pieces;
};

// The x of a character of a phrase, in its box's units: the box shared
// evenly among the characters.
double charX(const SWord& w, double index)
{
    const qsizetype n = std::max<qsizetype>(1, w.text.size());
    return w.x1 + double(w.x2 - w.x1) * index / double(n);
}

bool holdsLabel(const QString& text);

double middleY(const SWord& w)
{
    return (w.y1 + w.y2) / 2.0;
}

// The label's words in phrase `p`, from the end of another label before
// them (or the phrase's start) to the end of their match; then the phrases
// of the same line that touch it on either side and hold no label of their
// own ("Doğum" before "Tarihi / Date of Birth", "/ Gender" after
// "Cinsiyeti").
LabelAt labelBox(const SWords& phrases, size_t p, qsizetype start, qsizetype end)
{
    const SWord& w = phrases[p];
    LabelAt at;
    at.x1 = int(charX(w, double(start)));
    at.x2 = end >= w.text.size() ? w.x2 : int(charX(w, double(end)));
    at.y1 = w.y1;
    at.y2 = w.y2;
    at.pieces = {p};
    const double height = std::max(1, w.y2 - w.y1);
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t q = 0; q < phrases.size(); ++q) {
            const SWord& o = phrases[q];
            if (std::find(at.pieces.begin(), at.pieces.end(), q) != at.pieces.end() ||
                std::abs(middleY(o) - (at.y1 + at.y2) / 2.0) > 0.5 * height ||
                o.y2 - o.y1 > 1.6 * height || holdsLabel(o.text))
                continue;
            const bool before = start == 0 && o.x2 <= at.x1 + 2 && at.x1 - o.x2 < 1.5 * height;
            const bool after =
                end >= w.text.size() && o.x1 >= at.x2 - 2 && o.x1 - at.x2 < 1.5 * height;
            if (!before && !after)
                continue;
            at.x1 = std::min(at.x1, o.x1);
            at.x2 = std::max(at.x2, o.x2);
            at.pieces.push_back(q);
            grew = true;
        }
    }
    return at;
}

std::optional<LabelAt> findLabel(const SWords& phrases, const FrontLabel& label)
{
    for (size_t p = 0; p < phrases.size(); ++p) {
        const QString& text = phrases[p].text;
        const TextMatch tr = findLabelWords(text, label.turkish);
        const TextMatch en = findLabelWords(text, label.english);
        if (tr.start < 0 && en.start < 0)
            continue;
        const qsizetype first = tr.start >= 0 ? tr.start : en.start;
        // The label runs from where the label before it in the phrase ends.
        qsizetype start = 0;
        for (const FrontLabel& other : kFrontLabels) {
            if (&other == &label)
                continue;
            for (QStringView words : {other.turkish, other.english}) {
                const TextMatch m = findLabelWords(text, words);
                if (m.start >= 0 && m.end <= first)
                    start = std::max(start, m.end);
            }
        }
        // ... and to where the next one begins.
        qsizetype end = text.size();
        for (const FrontLabel& other : kFrontLabels) {
            if (&other == &label)
                continue;
            for (QStringView words : {other.turkish, other.english}) {
                const TextMatch m = findLabelWords(text, words);
                if (m.start >= std::max(tr.end, en.end))
                    end = std::min(end, m.start);
            }
        }
        return labelBox(phrases, p, start, end);
    }
    return std::nullopt;
}

bool holdsLabel(const QString& text)
{
    for (const FrontLabel& label : kFrontLabels)
        if (findLabelWords(text, label.turkish).start >= 0 ||
            findLabelWords(text, label.english).start >= 0)
            return true;
    return false;
}

// The value printed below a label: the phrase below it, within three label
// heights, nearest to it down and across, that is no label nor part of one;
// cut where the next label of the row begins.
QString valueBelow(const SWords& phrases, const LabelAt& at, const std::vector<LabelAt>& allLabels)
{
    const double height = std::max(1, at.y2 - at.y1);
    const double middle = (at.y1 + at.y2) / 2.0;
    double columnEnd = INT_MAX;
    for (const LabelAt& other : allLabels)
        if (std::abs((other.y1 + other.y2) / 2.0 - middle) < height && other.x1 > at.x1 + height)
            columnEnd = std::min(columnEnd, other.x1 - 0.5 * height);

    const auto isPiece = [&](size_t i) {
        for (const LabelAt& l : allLabels)
            if (std::find(l.pieces.begin(), l.pieces.end(), i) != l.pieces.end())
                return true;
        return false;
    };
    const SWord* best = nullptr;
    double bestDistance = 0;
    for (size_t i = 0; i < phrases.size(); ++i) {
        const SWord& w = phrases[i];
        if (w.y1 < middle || w.y1 > at.y2 + 3 * height || w.x1 >= columnEnd ||
            w.x2 <= at.x1 - 2 * height || isPiece(i) || holdsLabel(w.text))
            continue;
        const double distance = (w.y1 - at.y2) + 0.5 * std::abs(w.x1 - at.x1);
        if (!best || distance < bestDistance) {
            best = &w;
            bestDistance = distance;
        }
    }
    if (!best)
        return {};
    // A value of several words may have come as several phrases of its line.
    std::vector<const SWord*> line = {best};
    const double valueHeight = std::max(1, best->y2 - best->y1);
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < phrases.size(); ++i) {
            const SWord& w = phrases[i];
            const SWord& last = *line.back();
            if (std::find(line.begin(), line.end(), &w) != line.end() || isPiece(i) ||
                std::abs(middleY(w) - middleY(*best)) > 0.5 * valueHeight || w.x1 < last.x2 - 2 ||
                w.x1 - last.x2 > 1.5 * valueHeight || w.x1 >= columnEnd || holdsLabel(w.text))
                continue;
            line.push_back(&w);
            grew = true;
        }
    }
    QString value;
    for (const SWord* w : line) {
        if (!value.isEmpty())
            value += u' ';
        for (qsizetype i = 0; i < w->text.size(); ++i)
            if (charX(*w, double(i) + 0.5) < columnEnd)
                value += w->text[i];
    }
    return value.simplified();
}

// Letters and the spaces between words, in capitals as the card prints
// them; marks the OCR adds go. An engine reads a dotted capital İ as a small
// i now and then: on a card printed in capitals it stands for İ (and a
// dotless ı for I).
QString nameText(const QString& read)
{
    QString out;
    for (QChar c : read) {
        if (c == u'i')
            out += u'İ';
        else if (c == u'ı')
            out += u'I';
        else
            out += c.isLetter() ? c.toUpper() : QChar(u' ');
    }
    return out.simplified();
}

int digitCount(QStringView text)
{
    return int(
        std::count_if(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }));
}

// The card's serial number: a letter, two digits, a letter, five digits. A
// digit read where a letter stands, or the other way round, is put right
// when OCR is known to confuse the two.
QString serialNumber(const QString& read, bool& fits)
{
    QString s = read.toUpper();
    s.remove(u' ');
    const QStringView kLetterPlaces = u"LDDLDDDDD";
    fits = s.size() == kLetterPlaces.size();
    if (!fits)
        return s;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (kLetterPlaces[i] == u'L') {
            static const QStringView digits = u"0125680$", letters = u"OIZSGBDS";
            const qsizetype k = digits.indexOf(s[i]);
            if (k >= 0)
                s[i] = letters[k];
            fits = fits && s[i] >= u'A' && s[i] <= u'Z';
        } else {
            const QString digit = DigitFilter(s.mid(i, 1));
            if (s[i] == u'D')
                s[i] = u'0';
            else if (digit.size() == 1)
                s[i] = digit[0];
            fits = fits && s[i] >= u'0' && s[i] <= u'9';
        }
    }
    return s;
}

// "K / F" (kadın, female) gives "F", "E / M" (erkek, male) "M"; anything
// else nothing.
QString sexOf(const QString& read)
{
    const bool female = read.contains(u'K') || read.contains(u'F');
    const bool male = read.contains(u'E') || read.contains(u'M');
    if (female == male)
        return {};
    return female ? QStringLiteral("F") : QStringLiteral("M");
}

// The name as a zone writes it: Turkish letters without their dots and
// cedillas.
QString asZoneName(const QString& name)
{
    QString out = name;
    static const QStringView from = u"İŞĞÜÖÇ", to = u"ISGUOC";
    for (QChar& c : out) {
        const qsizetype k = from.indexOf(c);
        if (k >= 0)
            c = to[k];
    }
    return out;
}

bool vouched(const FieldReading& r, Field f)
{
    return r.has(f) && !r.text(f).isEmpty() && !r.isMarked(f);
}

// The fields a side of the card fills, in the order they are set.
const std::vector<Field>& cardFields()
{
    static const std::vector<Field> fields = {
        Field::EDIT_TCNO,        Field::EDIT_SOYADI,        Field::EDIT_ADI,
        Field::EDIT_DOGUMTARIHI, Field::EDIT_PASS_CINSIYET, Field::EDIT_PASS_NO,
        Field::EDIT_PASS_EXPIRE, Field::EDIT_PASS_UYRUK,    Field::EDIT_PASS_IDNO,
        Field::EDIT_PASS_LINE1,  Field::EDIT_PASS_LINE2,    Field::EDIT_PASS_LINE3,
        Field::EDIT_BELGETIPI,
    };
    return fields;
}

// Whether the reading holds only the other side of a new Turkish card whose
// identity number does not contradict `tcNumber`.
bool holdsOtherSideOf(const Reading& reading, Field otherSidePath, Field thisSidePath,
                      const QString& tcNumber)
{
    if (reading.text(Field::EDIT_BELGETIPI) != kTypeTurkishIdCard ||
        reading.text(otherSidePath).isEmpty() || !reading.text(thisSidePath).isEmpty())
        return false;
    const QString held = reading.text(Field::EDIT_TCNO);
    const bool bothValid =
        !held.isEmpty() && !tcNumber.isEmpty() && IsTcNumber(held) && IsTcNumber(tcNumber);
    return !bothValid || held == tcNumber;
}

} // namespace

int turkishIdFrontLabels(QStringView text)
{
    int found = 0;
    for (const FrontLabel& label : kFrontLabels)
        if (findLabelWords(text, label.turkish).start >= 0 ||
            findLabelWords(text, label.english).start >= 0)
            ++found;
    return found;
}

FieldReading TurkishIdFrontFields(const SWords& phrases, const QString& separator)
{
    std::vector<LabelAt> labels;
    std::vector<Field> labelFields;
    for (const FrontLabel& label : kFrontLabels)
        if (const std::optional<LabelAt> at = findLabel(phrases, label)) {
            labels.push_back(*at);
            labelFields.push_back(label.field);
        }

    FieldReading r;
    for (size_t i = 0; i < labels.size(); ++i) {
        if (labelFields[i] == Field::EDIT_NULL)
            continue;
        const QString value = valueBelow(phrases, labels[i], labels);
        switch (labelFields[i]) {
        case Field::EDIT_TCNO:
            r.set(Field::EDIT_TCNO, DigitsOnly(value));
            break;
        case Field::EDIT_SOYADI:
        case Field::EDIT_ADI:
            r.set(labelFields[i], nameText(value));
            break;
        case Field::EDIT_DOGUMTARIHI:
        case Field::EDIT_PASS_EXPIRE: {
            const QString date = FormatDateDigits(DigitFilter(value), separator);
            r.set(labelFields[i], date, digitCount(date) != 8);
            break;
        }
        case Field::EDIT_PASS_CINSIYET: {
            const QString sex = sexOf(value);
            r.set(Field::EDIT_PASS_CINSIYET, sex, sex.isEmpty() && !value.isEmpty());
            break;
        }
        case Field::EDIT_PASS_NO: {
            bool fits = false;
            const QString serial = serialNumber(value, fits);
            r.set(Field::EDIT_PASS_NO, serial, !fits);
            break;
        }
        default:
            break;
        }
    }
    // Only Turkish citizens hold this card ("T.C./TUR" on its face).
    r.set(Field::EDIT_PASS_UYRUK, QStringLiteral("TUR"));
    r.set(Field::EDIT_BELGETIPI, kTypeTurkishIdCard.toString());
    return r;
}

FieldReading TurkishIdBackFields(const QStringList& lines, const QString& separator,
                                 const ZoneReading* zone)
{
    FieldReading r = ZoneDocumentFields(lines, separator, zone);
    if (!r.has(Field::EDIT_PASS_IDNO))
        return r;
    // The identity number is the optional data; its own check digits vouch
    // for it (FieldFits on this document type).
    r.set(Field::EDIT_TCNO, r.text(Field::EDIT_PASS_IDNO), r.isMarked(Field::EDIT_PASS_IDNO));
    r.set(Field::EDIT_BELGETIPI, kTypeTurkishIdCard.toString());
    return r;
}

FieldReading MergeTurkishIdSides(const FieldReading& front, const FieldReading& back)
{
    FieldReading out;
    for (Field f : cardFields()) {
        if (!front.has(f) && !back.has(f))
            continue;
        const QString ft = front.text(f), bt = back.text(f);
        switch (f) {
        case Field::EDIT_TCNO:
            if (IsTcNumber(bt) && !bt.isEmpty())
                out.set(f, bt, back.isMarked(f));
            else if (IsTcNumber(ft) && !ft.isEmpty())
                out.set(f, ft, front.isMarked(f));
            else if (!bt.isEmpty())
                out.set(f, bt, true);
            else
                out.set(f, ft, front.isMarked(f));
            break;
        case Field::EDIT_SOYADI:
        case Field::EDIT_ADI:
            if (ft.isEmpty())
                out.set(f, bt, back.isMarked(f));
            else if (bt.isEmpty())
                out.set(f, ft, front.isMarked(f) || back.has(f));
            else
                out.set(f, ft, asZoneName(ft) != bt);
            break;
        case Field::EDIT_DOGUMTARIHI: {
            // dd.mm.yyyy: the zone's year is two digits with a guessed
            // century; the front prints all four.
            const auto sameButCentury = [](const QString& a, const QString& b) {
                return a.size() == 10 && b.size() == 10 && a.left(6) == b.left(6) &&
                       a.right(2) == b.right(2);
            };
            if (vouched(back, f) && vouched(front, f) && sameButCentury(ft, bt))
                out.set(f, ft);
            else if (vouched(back, f))
                out.set(f, bt);
            else if (vouched(front, f))
                out.set(f, ft);
            else if (!bt.isEmpty())
                out.set(f, bt, true);
            else
                out.set(f, ft, front.isMarked(f));
            break;
        }
        case Field::EDIT_PASS_NO:
        case Field::EDIT_PASS_EXPIRE:
        case Field::EDIT_PASS_CINSIYET:
            if (vouched(back, f))
                out.set(f, bt);
            else if (vouched(front, f))
                out.set(f, ft);
            else if (!bt.isEmpty())
                out.set(f, bt, back.isMarked(f));
            else
                out.set(f, ft, front.isMarked(f));
            break;
        default:
            if (back.has(f))
                out.set(f, bt, back.isMarked(f));
            else
                out.set(f, ft, front.isMarked(f));
            break;
        }
    }
    return out;
}

SideOutcome ReadTurkishIdFront(const SideInput& side)
{
    SideOutcome outcome;
    Reading& reading = side.reading;
    FieldReading front = TurkishIdFrontFields(side.words, programState().dateSeparator);
    if (holdsOtherSideOf(reading, Field::EDIT_ARKAYUZ, Field::EDIT_ONYUZ,
                         front.text(Field::EDIT_TCNO)))
        front = MergeTurkishIdSides(front, snapshotOf(reading, cardFields()));
    else
        PrepareFrontSide(reading, outcome);
    applyFieldReading(reading, front);
    PlaceFront(side, outcome);
    return outcome;
}

SideOutcome ReadTurkishIdBack(const SideInput& side)
{
    SideOutcome outcome;
    Reading& reading = side.reading;
    FieldReading back =
        TurkishIdBackFields(zoneLinesOf(side), programState().dateSeparator, side.zone);
    if (holdsOtherSideOf(reading, Field::EDIT_ONYUZ, Field::EDIT_ARKAYUZ,
                         back.text(Field::EDIT_TCNO)))
        back = MergeTurkishIdSides(snapshotOf(reading, cardFields()), back);
    else
        PrepareFrontSide(reading, outcome);
    applyFieldReading(reading, back);
    PlaceBack(side, outcome);
    return outcome;
}

} // namespace vesikon
