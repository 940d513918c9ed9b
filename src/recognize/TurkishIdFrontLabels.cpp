// SPDX-License-Identifier: Apache-2.0
// The labels of the front and the signs that tell a side is the front.
#include "FieldChecks.h"
#include "TurkishCard.h"
#include "TurkishIdCardDetail.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace vesikon::turkish_id::detail {
namespace {

// Edits an OCR engine may make in a label word of this length and still be
// taken for it: none in a short one, which could be part of anything.
int allowedEdits(qsizetype length)
{
    return length >= 9 ? 2 : length >= 5 ? 1 : 0;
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
    static const QRegularExpression printed(
        QStringLiteral("T\\.?\\s?C\\.?\\s?[/|IJ1l]?\\s?TUR\\b"));
    return text.contains(printed);
}

} // namespace
} // namespace vesikon::turkish_id::detail

namespace vesikon::turkish_id::detail {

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

double charX(const SWord& w, double index)
{
    const qsizetype n = std::max<qsizetype>(1, w.text.size());
    return w.x1 + double(w.x2 - w.x1) * index / double(n);
}

double middleY(const SWord& w)
{
    return (w.y1 + w.y2) / 2.0;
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

} // namespace vesikon::turkish_id::detail

namespace vesikon {

using namespace turkish_id::detail;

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

} // namespace vesikon
