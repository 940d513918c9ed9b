#include "TurkishIdCard.h"

#include "CardVocabulary.h"
#include "FieldChecks.h"
#include "TurkishCard.h"
#include "ZoneDocument.h"
#include "app/ProgramState.h"
#include "app/Reading.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <map>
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

// A value found on the card: its text and where it stands.
struct FoundValue {
    QString text;
    SWord box;
    bool guessed = false;  // known by its place alone: marked
    bool headLost = false; // begins right of its column: its first letters were not read
    bool byRow = false;    // a name known by its row, no label above it read
};

bool isLabelPiece(const std::vector<LabelAt>& labels, size_t phrase)
{
    for (const LabelAt& l : labels)
        if (std::find(l.pieces.begin(), l.pieces.end(), phrase) != l.pieces.end())
            return true;
    return false;
}

bool mostlyCapitals(const QString& text);

// `first` and the phrases that go on its line to the right of it, up to
// `columnEnd`, joined with spaces: a value of several words may have come
// as several phrases. The gap between two words is measured by the
// smaller of them (an engine's box of a value may take in strokes above
// or below it); a small word in small letters beside a value in capitals
// is a piece of a label.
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

// The value printed below a label: the phrase whose middle is below it,
// within three label heights, nearest to it down and across, that is no
// label nor part of one; cut where the next label of the row begins. (An
// engine's box of a value may reach up into its label's line.)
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

// The card's serial number as read: its text (spaces dropped, a
// look-alike put right in every place), whether each place holds what the
// shape wants there (a letter, two digits, a letter, five digits), whether
// a place had to be chosen among look-alikes the shape cannot tell apart,
// and how many digits the engine itself read in the digit places.
struct SerialRead {
    QString text;
    bool fits = false;
    bool doubtful = false;
    int digitsRead = 0;
};

// What a character read in a letter place stands for. A digit the engine
// reads for one letter alone is that letter; one it reads for several is
// the likeliest of them, in doubt (0 for O or D, 1 for I or L, 4 for A or
// H, 6 for G or a blurred E, 7 for Z or T, 8 for B or a blurred E, £ for E
// or F). The serial is written in the Latin capitals without marks. An
// engine takes a soft H for an M and back now and then: either is in doubt,
// which the back's zone settles when both sides are read.
QChar letterFor(QChar c, bool& doubtful)
{
    static const QStringView sure = u"25$İÖÜŞÇĞ¥", sureLetters = u"ZSSIOUSCGY";
    if (c == u'H' || c == u'M')
        doubtful = true;
    static const QStringView unsure = u"014678|£", unsureLetters = u"OIAGZBIE";
    if (const qsizetype k = sure.indexOf(c); k >= 0)
        return sureLetters[k];
    if (const qsizetype k = unsure.indexOf(c); k >= 0) {
        doubtful = true;
        return unsureLetters[k];
    }
    return c;
}

// What a character read in a digit place stands for: the letters an engine
// reads for a digit, each for one digit alone (A for 4 in doubt: H looks
// like it as well).
QChar digitForPlace(QChar c, bool& doubtful)
{
    static const QStringView sure = u"OQDIL|ZSG$B", sureDigits = u"00011125658";
    if (const qsizetype k = sure.indexOf(c); k >= 0)
        return sureDigits[k];
    if (c == u'A') {
        doubtful = true;
        return u'4';
    }
    return c;
}

SerialRead serialNumber(const QString& read)
{
    SerialRead serial;
    QString& s = serial.text;
    s = read.toUpper();
    s.remove(u' ');
    const QStringView kLetterPlaces = u"LDDLDDDDD";
    if (s.size() != kLetterPlaces.size())
        return serial;
    serial.fits = true;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (kLetterPlaces[i] == u'L') {
            s[i] = letterFor(s[i], serial.doubtful);
            serial.fits = serial.fits && s[i] >= u'A' && s[i] <= u'Z';
        } else {
            if (s[i] >= u'0' && s[i] <= u'9')
                ++serial.digitsRead;
            s[i] = digitForPlace(s[i], serial.doubtful);
            serial.fits = serial.fits && s[i] >= u'0' && s[i] <= u'9';
        }
    }
    return serial;
}

// "K / F" (kadın, female) gives "F", "E / M" (erkek, male) "M"; anything
// else nothing.
QString sexOf(const QString& read)
{
    // A blurred capital is read in lower case now and then ("e/;™m").
    const QString letters = read.toUpper();
    const bool female = letters.contains(u'K') || letters.contains(u'F');
    const bool male = letters.contains(u'E') || letters.contains(u'M');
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

// Whether the name list vouches that a name the zone writes is the name
// as the card prints it: every word a known name as written, and none that
// the list knows with Turkish letters the zone cannot carry ("EMINE" may be
// "EMİNE"; "ARSLAN" is "ARSLAN").
bool zoneNameVouched(const QString& name)
{
    const WordList& names = programNameList();
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    return !words.isEmpty() && std::all_of(words.begin(), words.end(), [&](const QString& w) {
        return names.contains(w) && names.withMarksRestored(w).isEmpty();
    });
}

// Whether every word of a name is one the name list knows.
bool knownName(const QString& name)
{
    const WordList& names = programNameList();
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    return !words.isEmpty() && std::all_of(words.begin(), words.end(),
                                           [&](const QString& w) { return names.contains(w); });
}

// Whether a name holds a word of one or two letters that the name list
// does not know: a piece of a label or of the print around the value
// ("DE"), seldom a name.
bool holdsStrayLetters(const QString& name)
{
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    return std::any_of(words.begin(), words.end(), [](const QString& w) {
        return w.size() < 3 && !programNameList().contains(w);
    });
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

bool sameBox(const SWord& a, const SWord& b)
{
    return a.x1 == b.x1 && a.y1 == b.y1;
}

// Whether phrase `w` is the box of a value already found.
bool alreadyFound(const std::map<Field, FoundValue>& found, const SWord& w)
{
    return std::any_of(found.begin(), found.end(),
                       [&](const auto& f) { return sameBox(f.second.box, w); });
}

// A date as the card prints it, dd.mm.yyyy: eight digits making a day, a
// month and a year of the last or this century (a misread serial number
// may have eight digits as well).
bool isDateValue(const QString& text)
{
    const QString digits = DigitsOnly(DigitFilter(text));
    if (text.size() > 12 || digits.size() != 8)
        return false;
    const int day = digits.left(2).toInt(), month = digits.mid(2, 2).toInt(),
              year = digits.right(4).toInt();
    return day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 1900 && year < 2100;
}

int yearOf(const QString& text)
{
    return DigitsOnly(text).right(4).toInt();
}

// Letters and spaces only (an engine reads a capital as a small letter
// now and then).
bool looksLikeName(const QString& text)
{
    bool letters = false;
    for (QChar c : text) {
        if (!c.isLetter() && c != u' ')
            return false;
        letters = letters || c.isLetter();
    }
    return letters;
}

// Mostly capitals: the card prints its values in capitals (an engine reads
// one as a small letter now and then), its labels in small letters.
bool mostlyCapitals(const QString& text)
{
    int letters = 0, capitals = 0;
    for (QChar c : text) {
        if (!c.isLetter())
            continue;
        ++letters;
        if (c.isUpper())
            ++capitals;
    }
    return letters > 0 && 3 * capitals >= 2 * letters;
}

// A name as the card prints it: in capitals, or, where the engine took
// capitals for small letters ("Koç" for a short "KOÇ"), made of names the
// name list knows (a garbled label is not).
bool looksLikePrintedName(const QString& text)
{
    if (!looksLikeName(text))
        return false;
    if (mostlyCapitals(text))
        return true;
    const WordList& names = programNameList();
    const QStringList words = nameText(text).split(u' ', Qt::SkipEmptyParts);
    return !words.isEmpty() && std::all_of(words.begin(), words.end(), [&](const QString& w) {
        return names.contains(w) || !names.withMarksRestored(w).isEmpty();
    });
}

// Whether a phrase stands on the line of a value already found, across
// from it: the same line's other words belong to that value.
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

// The surname and the given names whose labels were not read: lines of
// capitals in the identity number's column, each known by its row. The
// card prints its values one row apart: the identity number, the surname,
// the given names, the birth date and the serial number; the row of a line
// is told by where it stands between the number and the birth date (or the
// serial number where the date was not read). Two lines in one row leave
// that row's name out: which is the name cannot be told.
void findNamesByShape(const SWords& phrases, const std::vector<LabelAt>& labels,
                      const std::vector<size_t>& free, std::map<Field, FoundValue>& found)
{
    const bool needSurname = !found.count(Field::EDIT_SOYADI);
    const bool needGiven = !found.count(Field::EDIT_ADI);
    const auto tc = found.find(Field::EDIT_TCNO);
    if ((!needSurname && !needGiven) || tc == found.end())
        return;
    const auto birth = found.find(Field::EDIT_DOGUMTARIHI);
    const auto serial = found.find(Field::EDIT_PASS_NO);
    const FoundValue* below = birth != found.end() ? &birth->second : nullptr;
    double belowRow = 3;
    if (!below && serial != found.end()) {
        below = &serial->second;
        belowRow = 4;
    }
    if (!below)
        return;
    const SWord& top = tc->second.box;
    const double topMiddle = middleY(top), span = middleY(below->box) - topMiddle;
    if (span <= 0)
        return;
    // An engine's box of a value may take in a stroke above or below it:
    // the smaller of the two is nearer the print's own height. Blurred
    // digits get boxes well taller than their print, though: to tell a
    // value from a label by its size, a third of the rows' pitch stands for
    // the values' print whatever the boxes say (labels are a fifth).
    const double pitch = span / belowRow;
    const double height =
        std::max(1, std::min(top.y2 - top.y1, below->box.y2 - below->box.y1));
    const double printHeight = std::max(1.0, std::min(height, 0.36 * pitch));
    std::vector<FoundValue> surnames, givenNames;
    for (size_t i : free) {
        const SWord& w = phrases[i];
        const double row = (middleY(w) - topMiddle) / span * belowRow;
        // Values are printed larger than the labels around them. A line
        // whose box is well smaller than the number's and the date's
        // (theirs taller than their print) is taken only close to its row:
        // such boxes place the rows less well.
        const bool smallerBox = w.y2 - w.y1 < 0.75 * height;
        if (row < 0.5 || row >= 2.5 || std::abs(w.x1 - top.x1) > 3 * height ||
            w.y2 - w.y1 < 0.75 * printHeight || (smallerBox && std::abs(row - std::round(row)) > 0.35) ||
            !looksLikePrintedName(w.text) || onFoundLine(w, found))
            continue;
        std::vector<FoundValue>& rowLines = row < 1.5 ? surnames : givenNames;
        FoundValue line = lineFrom(phrases, i, labels, INT_MAX);
        // The card prints every value of the column from its left edge: a
        // line beginning a letter or more right of it lost its first
        // letters to the engine ("LİK" of "ÇELİK").
        line.headLost = line.box.x1 - top.x1 > height;
        line.byRow = true;
        // A line found from each of its words counts once.
        const bool sameLine =
            std::any_of(rowLines.begin(), rowLines.end(), [&](const FoundValue& l) {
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
    if (needSurname && surnames.size() == 1)
        found[Field::EDIT_SOYADI] = surnames.front();
    if (needGiven && givenNames.size() == 1)
        found[Field::EDIT_ADI] = givenNames.front();
}

// The serial number whose label was not read: the phrase that has its
// shape, one needing no choice among look-alikes first (most of its digits
// read as digits, so that no garbled label takes its place); else the line
// below the birth date in the same column that holds digits, which is where
// the card prints it.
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

// Characters a date is printed with, as an engine reads them.
bool dateCharacters(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'.' || c == u' ' || c == u'/' || c == u'-' ||
               c == u',';
    });
}

// The date that phrase `first` begins: the phrase and, while fewer than its
// eight digits were read, the nearest phrase of digits right of it on its
// line (an engine may read "09.04." and "1996" as two phrases). `pieces`
// gets the phrases it is made of.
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

// The sex by its own shape: "K / F" or "E / M", the bar read as a letter
// like it or lost, other marks between ignored; the two letters must
// agree ("K" with "F", "E" with "M").
QString sexByShape(const QString& read)
{
    QString letters;
    bool parted = false;
    QChar first, last;
    for (QChar c : read) {
        if (c.isLetter()) {
            first = first.isNull() ? c : first;
            last = c;
            letters += c.toUpper();
        } else if (!letters.isEmpty() && !c.isSpace()) {
            parted = true;
        }
    }
    // Two letters in lower case with nothing between them are a piece of a
    // word ("em" of a garbled "Doğum"), not the sex a blurred print read so
    // ("e/;™m"; the bar read as a letter, "ElM", parts them as well).
    if (letters.size() == 2 && (first.isLower() || last.isLower()) && !parted)
        return {};
    if (letters.size() == 3 && QStringView(u"IİL").contains(letters[1]))
        letters.remove(1, 1);
    if (letters == u"KF")
        return QStringLiteral("F");
    if (letters == u"EM")
        return QStringLiteral("M");
    return {};
}

// The sex whose shape was not read whole: the phrase where the card prints
// it, in the expiry's column a row above it (the rows told by the identity
// number, row 0, and the expiry, row 4), taken by the letters that were
// read ("Kit" for "K / F") and marked.
void findSexByPlace(const SWords& phrases, const std::vector<LabelAt>& labels,
                    const std::vector<size_t>& free, std::map<Field, FoundValue>& found)
{
    const auto tc = found.find(Field::EDIT_TCNO);
    const auto expiry = found.find(Field::EDIT_PASS_EXPIRE);
    if (tc == found.end() || expiry == found.end())
        return;
    const SWord& top = tc->second.box;
    const SWord& last = expiry->second.box;
    const double rowHeight = (middleY(last) - middleY(top)) / 4;
    const double height = std::max(1, last.y2 - last.y1);
    if (rowHeight <= 0)
        return;
    std::optional<FoundValue> best;
    double bestOff = 0;
    for (size_t i : free) {
        const SWord& w = phrases[i];
        const double row = (middleY(w) - middleY(top)) / rowHeight;
        if (row < 2.5 || row >= 3.5 || std::abs(w.x1 - last.x1) > 2 * height ||
            onFoundLine(w, found))
            continue;
        FoundValue line = lineFrom(phrases, i, labels, INT_MAX);
        if (sexOf(line.text).isEmpty() || (best && std::abs(row - 3) >= bestOff))
            continue;
        line.guessed = true;
        best = line;
        bestOff = std::abs(row - 3);
    }
    if (best)
        found[Field::EDIT_PASS_CINSIYET] = *best;
}

// The identity number read as two phrases side by side on one line, of
// digits alone ("98446" "768608"), whose check digits fit when joined.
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

// The dates found by their shape among the free phrases: the earlier
// year the birth, the later the expiry. A date alone, with neither label
// read, is the birth date when it stands in the identity number's column
// and the expiry when it stands in the column beside it, the sex's: which
// year is the earlier cannot be told from one date. Where neither the
// number nor the sex was read, its column is not known: taken for the
// birth date, marked.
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

// Values whose label the engine did not read, found by their own shape
// among the phrases that are no label: the identity number by its check
// digits, the dates (the earlier year the birth, the later the expiry), the
// serial number, the sex ("K / F"), and the two names, surname above given
// names, between the identity number and the birth date.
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

// The texts of phrases read as pieces of one: each phrase with those that
// follow it on its line, a gap of a letter or two between them ("T.C." and
// "TUR" of "T.C./TUR" with the bar lost, "KİMLİK" and "KARTI" with a stray
// phrase of the line below between them in reading order).
QStringList neighbourTexts(const SWords& phrases)
{
    QStringList texts;
    for (size_t i = 0; i < phrases.size(); ++i) {
        const SWord* last = &phrases[i];
        QString text = last->text;
        for (bool joined = true; joined;) {
            joined = false;
            const double height = std::max(1, last->y2 - last->y1);
            const SWord* next = nullptr;
            for (const SWord& w : phrases) {
                const double gap = w.x1 - last->x2;
                if (&w == last || gap < -0.2 * height || gap > 2 * height ||
                    std::abs(middleY(w) - middleY(*last)) > 0.5 * height)
                    continue;
                if (!next || w.x1 < next->x1)
                    next = &w;
            }
            if (next && text.size() < 64) {
                text += u' ' + next->text;
                last = next;
                joined = true;
            }
        }
        texts << text;
    }
    return texts;
}

// The nationality as the card prints it, its points or bar misread or lost
// ("T.C./TUR", "T.CJTUR", "T.C. TUR").
bool holdsPrintedNationality(const QString& text)
{
    static const QRegularExpression printed(QStringLiteral("T\\.?\\s?C\\.?\\s?[/|IJ1l]?\\s?TUR\\b"));
    return text.contains(printed);
}

} // namespace

bool isTurkishIdFront(const SWords& phrases, QStringView listing)
{
    if (turkishIdFrontLabels(listing) >= 3)
        return true;
    // Labels printed small may not be read at all; the card's title and an
    // identity number whose check digits fit tell the side as well. The
    // title's words may have come as several phrases.
    QStringList texts;
    for (const SWord& w : phrases)
        texts << w.text;
    const QString text = texts.join(u' ').simplified();
    // Without a number, two of the card's own signs tell it: the title in
    // Turkish, the nationality as the card prints it ("T.C./TUR") and a
    // label of its front or its sex in both languages ("K / F"). The old
    // card prints neither of the first two, another state's card no Turkish
    // title (its English one may be "IDENTITY CARD" over English labels).
    const QStringList pieces = neighbourTexts(phrases);
    const auto anyPiece = [&](const auto& holds) {
        return std::any_of(pieces.begin(), pieces.end(), holds);
    };
    const bool turkishTitle =
        text.contains(u"KİMLİK KARTI") || listing.contains(u"KİMLİK KARTI") ||
        anyPiece([](const QString& t) { return t.contains(u"KİMLİK KARTI"); });
    const bool nationality = text.contains(u"T.C./TUR") || listing.contains(u"T.C./TUR") ||
                             anyPiece(holdsPrintedNationality);
    const bool labelOrSex =
        turkishIdFrontLabels(listing) > 0 ||
        std::any_of(phrases.begin(), phrases.end(),
                    [](const SWord& w) { return !sexByShape(w.text).isEmpty(); }) ||
        anyPiece([](const QString& t) { return !sexByShape(t).isEmpty(); });
    if (int(turkishTitle) + int(nationality) + int(labelOrSex) >= 2)
        return true;
    const bool title =
        turkishTitle || text.contains(u"IDENTITY CARD") || listing.contains(u"IDENTITY CARD");
    if (!title)
        return false;
    return std::any_of(phrases.begin(), phrases.end(), [](const SWord& w) {
        const QString digits = DigitsOnly(w.text);
        return digits.size() == 11 && IsTcNumber(digits);
    });
}

int turkishIdFrontLabels(QStringView text)
{
    int found = 0;
    for (const FrontLabel& label : kFrontLabels)
        if (findLabelWords(text, label.turkish).start >= 0 ||
            findLabelWords(text, label.english).start >= 0)
            ++found;
    return found;
}

namespace {

// Where the front's labels and values were found on a side.
struct FrontPlaces {
    std::vector<LabelAt> labels;
    std::vector<Field> labelFields; // the field of each label (EDIT_NULL for the nationality)
    std::map<Field, FoundValue> found;
};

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

// Whether a birth date's year is the expiry's or later: the card is
// issued to its holder years before it expires, so one of the two dates
// is misread or taken from the other's place.
bool bornAfterExpiry(const std::map<Field, FoundValue>& found, const QString& birth)
{
    const auto expiry = found.find(Field::EDIT_PASS_EXPIRE);
    if (expiry == found.end() || digitCount(expiry->second.text) < 4 || digitCount(birth) != 8)
        return false;
    return yearOf(birth) >= yearOf(DigitFilter(expiry->second.text));
}

FieldReading frontFields(const FrontPlaces& places, const QString& separator)
{
    const std::map<Field, FoundValue>& found = places.found;
    // Where not one label was read, the side was read soft (the small print
    // lost); a date, which nothing on the front vouches for, is marked: a
    // blurred 9 is read as 5 as easily.
    const bool softRead = places.labels.empty();

    FieldReading r;
    for (const FrontLabel& label : kFrontLabels) {
        const auto it = found.find(label.field);
        if (it == found.end())
            continue;
        const QString& value = it->second.text;
        switch (label.field) {
        case Field::EDIT_TCNO:
            r.set(Field::EDIT_TCNO, DigitsOnly(value));
            break;
        case Field::EDIT_SOYADI:
        case Field::EDIT_ADI: {
            const CorrectedValue name = RestoreName(nameText(value), programNameList());
            // A name known by its row alone, which the name list does not
            // know either, is vouched for by nothing ("KILIG" for "KILIÇ").
            r.set(label.field, name.text,
                  name.marked || holdsStrayLetters(name.text) || it->second.headLost ||
                      (it->second.byRow && !knownName(name.text)));
            if (!name.note.isEmpty())
                r.addNote(fieldNote(label.field, name.note));
            break;
        }
        case Field::EDIT_DOGUMTARIHI:
        case Field::EDIT_PASS_EXPIRE: {
            const QString date = FormatDateDigits(DigitFilter(value), separator);
            r.set(label.field, date,
                  digitCount(date) != 8 || softRead || it->second.guessed ||
                      (label.field == Field::EDIT_DOGUMTARIHI && bornAfterExpiry(found, date)));
            break;
        }
        case Field::EDIT_PASS_CINSIYET: {
            const QString sex = sexOf(value);
            r.set(Field::EDIT_PASS_CINSIYET, sex,
                  (sex.isEmpty() && !value.isEmpty()) || it->second.guessed);
            break;
        }
        case Field::EDIT_PASS_NO: {
            const SerialRead serial = serialNumber(value);
            r.set(Field::EDIT_PASS_NO, serial.text, !serial.fits || serial.doubtful);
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

} // namespace

FieldReading TurkishIdFrontFields(const SWords& phrases, const QString& separator)
{
    return frontFields(placeFrontValues(phrases), separator);
}

int TurkishIdFrontFieldsRead(const SWords& phrases)
{
    const FieldReading r = TurkishIdFrontFields(phrases, QStringLiteral("."));
    int read = 0;
    for (const FrontLabel& label : kFrontLabels)
        if (label.field != Field::EDIT_NULL && vouched(r, label.field))
            ++read;
    return read;
}

namespace {

// What each field the front is looked at again for is printed with, and
// how many characters its value has.
struct FieldPrint {
    Field field;
    QStringView characters;
    int length;
};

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

// A date as the card prints it, read alone: digits and points only, the
// eight digits a day, a month and a year.
bool fitsDateShape(const QString& text)
{
    return isDateValue(text) && DigitsOnly(text).size() == 8 &&
           std::all_of(text.begin(), text.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u' '; });
}

// Whether `text` has the shape of `field`'s value as the card prints it.
bool fitsFrontShape(Field field, const QString& text)
{
    switch (field) {
    case Field::EDIT_TCNO: {
        const QString digits = DigitsOnly(text);
        return digits.size() == 11 && digits.size() == text.size() && IsTcNumber(digits);
    }
    case Field::EDIT_DOGUMTARIHI:
    case Field::EDIT_PASS_EXPIRE:
        return fitsDateShape(text);
    case Field::EDIT_PASS_CINSIYET:
        return !sexByShape(text).isEmpty();
    case Field::EDIT_PASS_NO:
        return serialNumber(text).fits;
    case Field::EDIT_SOYADI:
    case Field::EDIT_ADI:
        // Nothing in a name's letters tells a misread one: a name read
        // alone is taken only when the name list knows every word of it.
        return looksLikeName(text) && mostlyCapitals(text) &&
               knownName(RestoreName(nameText(text), programNameList()).text);
    default:
        return false;
    }
}

// The field's text as the front's reader gives it for a value read `text`.
QString frontFieldText(Field field, const QString& text)
{
    switch (field) {
    case Field::EDIT_TCNO:
        return DigitsOnly(text);
    case Field::EDIT_DOGUMTARIHI:
    case Field::EDIT_PASS_EXPIRE:
        return FormatDateDigits(DigitFilter(text), QStringLiteral("."));
    case Field::EDIT_PASS_CINSIYET:
        return sexOf(text);
    case Field::EDIT_PASS_NO:
        return serialNumber(text).text;
    case Field::EDIT_SOYADI:
    case Field::EDIT_ADI:
        return RestoreName(nameText(text), programNameList()).text;
    default:
        return text;
    }
}

// Whether the value found for a field needs a second look: not found, or
// not of the field's shape (a sex known by its place alone included).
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

// How a value stands below its label, in label heights: how far its middle
// is below the label's, and how tall it is. Taken from the values of this
// side found below their labels; the card's own proportions where none was.
struct ValueDrop {
    double drop = 2.6;
    double height = 1.6;
};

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

SWord boxOf(double x1, double y1, double x2, double y2)
{
    SWord w;
    w.x1 = int(std::lround(x1));
    w.y1 = int(std::lround(y1));
    w.x2 = int(std::lround(x2));
    w.y2 = int(std::lround(y2));
    return w;
}

// Where the card prints each value: its row (the identity number 0, the
// surname 1, the given names 2, the birth date and the sex 3, the serial
// number and the expiry 4) and its column (0 the identity number's, 1 the
// one beside it).
struct PrintedAt {
    Field field;
    int row;
    int column;
};

constexpr PrintedAt kPrintedAt[] = {
    {Field::EDIT_TCNO, 0, 0},        {Field::EDIT_SOYADI, 1, 0},        {Field::EDIT_ADI, 2, 0},
    {Field::EDIT_DOGUMTARIHI, 3, 0}, {Field::EDIT_PASS_CINSIYET, 3, 1}, {Field::EDIT_PASS_NO, 4, 0},
    {Field::EDIT_PASS_EXPIRE, 4, 1},
};

// The rows and columns of a side, from the values found on it: the middle
// of row r at `top` + r * `pitch`, fitted to the values of two rows or more,
// and each column's left edge where a value of it (or, failing one, a
// label of it) stands.
struct FrontRows {
    double top = 0;
    double pitch = 0;
    std::optional<double> columnLeft[2];
    double valueHeight = 0; // of the engine's boxes of the values found
};

// How far right of the first column the card prints its second, in rows.
constexpr double kColumnsApart = 4.95;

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
            if (row > 1.7 && row < 4.3 && across > 3.5 && across < 6.5 &&
                (!rows.columnLeft[1] || w.x1 < *rows.columnLeft[1]))
                rows.columnLeft[1] = w.x1;
        }
    // Where nothing of a column was read (the engine's layout took the
    // first in with the photo beside it, or a pass read one column alone),
    // it stands where the card prints it: the second some five rows right
    // of the first.
    if (rows.columnLeft[1] && !rows.columnLeft[0])
        rows.columnLeft[0] = *rows.columnLeft[1] - kColumnsApart * rows.pitch;
    if (rows.columnLeft[0] && !rows.columnLeft[1])
        rows.columnLeft[1] = *rows.columnLeft[0] + kColumnsApart * rows.pitch;
    return rows;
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

// The look at a field of which neither label nor value was read: its row
// and column as the values found around it place them. The print is about
// a third of a row high.
std::optional<FrontFieldLook> lookInRow(const FrontRows& rows, const FieldPrint& print)
{
    const PrintedAt* at = std::find_if(std::begin(kPrintedAt), std::end(kPrintedAt),
                                       [&](const PrintedAt& p) { return p.field == print.field; });
    if (at == std::end(kPrintedAt) || !rows.columnLeft[at->column])
        return std::nullopt;
    const double left = *rows.columnLeft[at->column];
    const double middle = rows.top + at->row * rows.pitch;
    const double height = 0.3 * rows.pitch;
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

// The look at a field whose label was read and whose value was not: the
// row below the label, from the label's left edge to the next label of
// its row or as far as the value reaches.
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
    const double middle =
        rows ? labelMiddle + 0.45 * rows->pitch : labelMiddle + drop.drop * labelHeight;
    const double height = rows ? 0.3 * rows->pitch : drop.height * labelHeight;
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

// The look at a value read where it stands but not of its shape: its own
// box, with a margin for a character the page pass lost at either end.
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

// Whether phrase `w` stands in the value's place: its middle within the
// value's height, across from it.
bool inPlaceOf(const SWord& w, const SWord& value)
{
    const double middle = middleY(w);
    return middle >= value.y1 && middle <= value.y2 && w.x1 < value.x2 && w.x2 > value.x1;
}

// The page pass's read of an identity number not of its shape, neither
// its label nor its check digits read: the topmost phrase of ten digits or
// more, next to nothing else (the engine doubles or drops a digit of a
// blurred number, or breaks it with blanks: "7 16 1038453 5 38"). No other
// value of the front has as many digits.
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

} // namespace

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
        else if (const std::optional<FoundValue> number =
                     print.field == Field::EDIT_TCNO ? numberReadAmiss(phrases, places)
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

namespace {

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
        {u"0", u"ODQ"}, {u"1|", u"ILT"}, {u"2", u"Z"}, {u"4", u"AH"},   {u"5$", u"S"},
        {u"6", u"GE"},  {u"7", u"ZT"},  {u"8", u"BSE"}, {u"HM", u"HM"},
    };
    for (const auto& l : kLookAlikes)
        if (l.reads.contains(read) && l.letters.contains(letter))
            return true;
    return false;
}

} // namespace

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
        if (letter.size() != 1 || !kSerialLetters.contains(letter[0]) ||
            letter[0] == serial[place])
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

FieldReading TurkishIdBackFields(const QStringList& lines, const QString& separator,
                                 const ZoneReading* zone)
{
    FieldReading r = ZoneDocumentFields(lines, separator, zone);
    if (!r.has(Field::EDIT_PASS_IDNO))
        return r;
    // The card prints its holder's names with their Turkish letters, which
    // the zone leaves out: a name from the zone alone stands unmarked only
    // where the name list vouches that it is spelt so.
    for (Field f : {Field::EDIT_SOYADI, Field::EDIT_ADI})
        if (!r.text(f).isEmpty() && !zoneNameVouched(r.text(f)))
            r.mark(f, true);
    // The identity number is the optional data; its own check digits vouch
    // for it (FieldFits on this document type).
    r.set(Field::EDIT_TCNO, r.text(Field::EDIT_PASS_IDNO), r.isMarked(Field::EDIT_PASS_IDNO));
    r.set(Field::EDIT_BELGETIPI, kTypeTurkishIdCard.toString());
    return r;
}

FieldReading MergeTurkishIdSides(const FieldReading& front, const FieldReading& back)
{
    FieldReading out;
    for (const FieldReading* side : {&front, &back})
        for (const QString& note : side->notes())
            out.addNote(note);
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
            if (ft.isEmpty()) {
                // The zone writes the names without their Turkish letters:
                // put back by the name list, the name stands unmarked when
                // the list knows every word of it, else it keeps the back's
                // mark, and is marked where the list cannot vouch for it.
                const CorrectedValue name = RestoreName(bt, programNameList());
                const bool restored = !name.note.isEmpty() && knownName(name.text);
                out.set(f, name.text,
                        !restored && (back.isMarked(f) || !zoneNameVouched(name.text)));
                if (!name.note.isEmpty())
                    out.addNote(fieldNote(f, name.note));
            } else if (bt.isEmpty()) {
                out.set(f, ft, front.isMarked(f) || back.has(f));
            } else {
                out.set(f, ft, asZoneName(ft) != bt);
            }
            break;
        case Field::EDIT_DOGUMTARIHI: {
            // dd.mm.yyyy: the zone's year is two digits with a guessed
            // century; the front prints all four.
            const auto sameButCentury = [](const QString& a, const QString& b) {
                return a.size() == 10 && b.size() == 10 && a.left(6) == b.left(6) &&
                       a.right(2) == b.right(2);
            };
            if (vouched(back, f) && sameButCentury(ft, bt))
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
    FieldReading front = TurkishIdFrontFields(side.words, side.options.dateSeparator);
    for (Field f : side.inDoubt)
        if (front.has(f))
            front.mark(f, true);
    if (holdsOtherSideOf(reading, Field::EDIT_ARKAYUZ, Field::EDIT_ONYUZ,
                         front.text(Field::EDIT_TCNO)))
        front = MergeTurkishIdSides(front, snapshotOf(reading, cardFields()));
    else
        PrepareFrontSide(reading, side.options, outcome);
    outcome.corrections = front.notes();
    applyFieldReading(reading, front);
    PlaceFront(side, outcome);
    return outcome;
}

SideOutcome ReadTurkishIdBack(const SideInput& side)
{
    SideOutcome outcome;
    Reading& reading = side.reading;
    FieldReading back =
        TurkishIdBackFields(zoneLinesOf(side), side.options.dateSeparator, side.zone);
    if (holdsOtherSideOf(reading, Field::EDIT_ONYUZ, Field::EDIT_ARKAYUZ,
                         back.text(Field::EDIT_TCNO)))
        back = MergeTurkishIdSides(snapshotOf(reading, cardFields()), back);
    else
        PrepareFrontSide(reading, side.options, outcome);
    outcome.corrections = back.notes();
    applyFieldReading(reading, back);
    PlaceBack(side, outcome);
    return outcome;
}

} // namespace vesikon
