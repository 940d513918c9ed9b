// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Fields.h"
#include "ocr/Words.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <vector>

namespace vesikon {

class Reading;

// Character class masks of the template scorer: a character satisfies a
// mask when it belongs to one of the classes whose bit is set. Only these
// ASCII ranges count; Turkish letters belong to no class.
namespace mask {
inline constexpr int Digit = 1;    // "0".."9"
inline constexpr int Lower = 2;    // "a".."z"
inline constexpr int Upper = 4;    // "A".."Z"
inline constexpr int FullStop = 8; // "."
inline constexpr int Space = 16;   // " "
inline constexpr int Filler = 32;  // "<"
} // namespace mask

enum class TPatternType : std::uint8_t { StaticPattern = 0, DynamicPattern = 1 };

inline constexpr int kMaxStaticLength = 45;

// The character shape of one piece of text: a fixed sequence of class masks
// (a date, a number, a zone line), or one mask that every character of a
// text of any length should satisfy (a name).
struct Pattern {
    TPatternType patternType = TPatternType::StaticPattern;
    int dpMask = 0;                              // dynamic: the mask of every character
    int spLength = 0;                            // static: number of positions
    std::array<int, kMaxStaticLength> spMasks{}; // static: mask of each position
};

// clang-format off
extern const Pattern DatePattern;
extern const Pattern TCNoPattern;
extern const Pattern SeriPattern;
extern const Pattern Digits4Pattern;
extern const Pattern Digits5Pattern;
extern const Pattern NameTextPattern;
extern const Pattern DigitTextPattern;
extern const Pattern FreeTextPattern;
extern const Pattern PassLine1Pattern;
extern const Pattern PassLine2Pattern;
extern const Pattern GermanLine1Pattern;
extern const Pattern GermanLine2Pattern;
extern const Pattern BelgianLine1Pattern;
extern const Pattern BelgianLine2Pattern;
extern const Pattern BelgianLine3Pattern;
// clang-format on

// One template entry: at offset (x, y) from the anchor, in the 150-dpi units
// of the word boxes, stands a text of shape `ptrn` that belongs in `target`.
struct SScanInfo {
    int x = 0;
    int y = 0;
    Field target = Field::EDIT_NULL;
    const Pattern* ptrn = nullptr;
};

// One template; the order of its entries decides ties and filling.
using SScanInfos = std::vector<SScanInfo>;

// The five layouts the program knows.
struct Templates {
    SScanInfos FrontCardTemplate;
    SScanInfos BackCardTemplate;
    SScanInfos PassportTemplate;
    SScanInfos GermanIdTemplate;
    SScanInfos BelgianIdTemplate;
};

void AddScanInfo(SScanInfos& list, int x, int y, const Pattern& pattern, Field target);

// Appends the rows of the five layouts to `t`, front card first.
void BuildTemplates(Templates& t);

// The program-wide templates, built once on first use and never changed.
const Templates& templates();

bool CharInClass(int mask, QChar c);

// Number of edits between `text` and `pattern`: for a dynamic pattern the
// characters that miss its mask; for a static one an edit distance in which
// a character matches a position when it satisfies the position's mask.
int PatternDistance(const Pattern& pattern, QStringView text);

// ((L - d) / L)^2, clamped at 0; an empty text scores 0.
double PatternScore(const Pattern& pattern, QStringView text);

struct AnchorResult {
    double average = 0.0;
    int wordIndex = 0;
    int entryIndex = 0;
};

// Tries every word as the text of every entry and keeps the placement whose
// summed scores are strictly the highest (the first in word-then-entry
// order on a tie). The average is that sum over the number of entries; it
// can exceed 1.0 when an entry takes several words, and is 0 for no words.
AnchorResult FindBestAnchor(const SScanInfos& templ, const SWords& words);

// Writes every word that falls into an entry's window at the placement
// (wordIndex, entryIndex) into the entry's field: the last such word, in
// list order, stays. Entries without a word leave their field alone.
void FillTargets(const SScanInfos& templ, const SWords& words, int wordIndex, int entryIndex,
                 Reading& reading);

// The indices, in list order, of the words that fall into the window of
// entry `entry` at the placement (wordIndex, entryIndex): those FillTargets
// writes into the entry's field one after the other.
std::vector<size_t> WordsAtEntry(const SScanInfos& templ, const SWords& words, int wordIndex,
                                 int entryIndex, size_t entry);

// FindBestAnchor followed by FillTargets at the placement found.
void ScanAndFill(const SScanInfos& templ, const SWords& words, Reading& reading);

} // namespace vesikon
