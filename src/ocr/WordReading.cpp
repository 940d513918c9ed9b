// SPDX-License-Identifier: Apache-2.0
#include "WordReading.h"


#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace vesikon {

int scaleTo150Dpi(int value, double resolution)
{
    // nearbyint rounds in the current mode, which is to-nearest-even unless
    // someone changed it; the original's Round did the same (banker's rounding).
    const double scaled = std::nearbyint(double(value) * 150.0 / resolution);
    if (std::isnan(scaled))
        return 0;
    if (scaled >= double(INT_MAX))
        return INT_MAX;
    if (scaled <= double(INT_MIN))
        return INT_MIN;
    return int(scaled);
}

void CollectParagraphWords(const OcrParagraph& paragraph, SWords& words, double dpi)
{
    // One character-parameter object for the whole paragraph: a request that
    // fails leaves the values of the last one that succeeded.
    CharBox params;
    for (const OcrParagraph::Word& word : paragraph.words) {
        SWord record{word.text, 5000, 5000, 0, 0};
        for (int c = 0; c < word.text.size(); ++c) {
            paragraph.charParams(word.firstChar + c, params);
            record.x1 = std::min(record.x1, params.left);
            record.y1 = std::min(record.y1, params.top);
            record.x2 = std::max(record.x2, params.right);
            record.y2 = std::max(record.y2, params.bottom);
        }
        if (dpi == 0)
            dpi = 150;
        record.x1 = scaleTo150Dpi(record.x1, dpi);
        record.y1 = scaleTo150Dpi(record.y1, dpi);
        record.x2 = scaleTo150Dpi(record.x2, dpi);
        record.y2 = scaleTo150Dpi(record.y2, dpi);
        words.push_back(std::move(record));
    }
}

void CollectDocumentWords(const OcrLayout& document, SWords& words, double dpi)
{
    for (const OcrPage& page : document.pages) {
        for (const OcrBlock& block : page.blocks) {
            switch (block.kind) {
            case OcrBlock::Kind::Text:
                for (const OcrParagraph& paragraph : block.paragraphs)
                    CollectParagraphWords(paragraph, words, dpi);
                break;
            case OcrBlock::Kind::Table:
                for (const std::vector<OcrParagraph>& cell : block.cells)
                    for (const OcrParagraph& paragraph : cell)
                        CollectParagraphWords(paragraph, words, dpi);
                break;
            case OcrBlock::Kind::Other:
                break;
            }
        }
    }
}

void sortWordsForReading(SWords& words)
{
    const size_t n = words.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            const SWord& a = words[i];
            const SWord& b = words[j];
            // Differences in 64 bits: a box clamped at the int range must not overflow.
            const long long dy = (long long)b.y1 - a.y1;
            if (dy < -15 || (std::llabs(dy) < 15 && (long long)b.x1 < (long long)a.x1 + 5))
                std::swap(words[i], words[j]);
        }
    }
}

namespace {

// Whether the space between a phrase and the next word of its line is wider
// than a word space: more than 0.8 of the taller one's height. A printed
// label and the value beside it (a card's "T.C. KİMLİK NO" and the number,
// "SERİ" and the series) stand that far apart, often closer than 30 units;
// the words of one value ("A RH+", "AYŞE GÜL") stand at most about 0.7
// apart.
bool columnGap(const SWord& phrase, const SWord& word)
{
    const long long gap = (long long)word.x1 - phrase.x2;
    const long long height =
        std::max((long long)word.y2 - word.y1, (long long)phrase.y2 - phrase.y1);
    // gap > 0.8 x height, in integers.
    return height > 0 && 5 * gap > 4 * height;
}

} // namespace

void mergeIntoPhrases(const SWords& sortedWords, SWords& phrases)
{
    if (sortedWords.empty())
        return;
    phrases.push_back(sortedWords.front());
    for (size_t j = 1; j < sortedWords.size(); ++j) {
        const SWord& w = sortedWords[j];
        SWord& last = phrases.back();
        if (std::llabs((long long)w.y1 - last.y1) < 10 &&
            std::llabs((long long)w.y2 - last.y2) < 10 &&
            std::llabs((long long)w.x1 - last.x2) < 30 && !columnGap(last, w)) {
            last.text += u' ';
            last.text += w.text;
            last.x2 = w.x2; // even when smaller: the original did so
            last.y1 = std::min(last.y1, w.y1);
            last.y2 = std::max(last.y2, w.y2);
        } else {
            phrases.push_back(w);
        }
    }
}

QString phraseListing(const SWords& phrases)
{
    QStringList lines;
    lines.reserve(qsizetype(phrases.size() * 3 + 1));
    int k = 0;
    for (const SWord& p : phrases) {
        ++k;
        lines << QString::number(k) + QStringLiteral(". ") + p.text;
        lines << QStringLiteral("[%1 %2 %3 %4]").arg(p.x1).arg(p.y1).arg(p.x2).arg(p.y2);
        lines << QString();
    }
    lines << QStringLiteral("###############");
    return lines.join(u'\n');
}

QString GroupPhrases(const OcrLayout& document, SWords& phrases, double dpi,
                     const std::function<void(SWords&)>& postProcess)
{
    SWords words;
    CollectDocumentWords(document, words, dpi);
    sortWordsForReading(words);
    SWords merged;
    mergeIntoPhrases(words, merged);
    if (postProcess)
        postProcess(merged);
    // Everything that can fail has run: only now does the caller's list change.
    phrases.insert(phrases.end(), std::make_move_iterator(merged.begin()),
                   std::make_move_iterator(merged.end()));
    return phraseListing(phrases);
}

} // namespace vesikon
