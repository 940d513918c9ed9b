// SPDX-License-Identifier: Apache-2.0
#include "TemplateScorer.h"

#include "app/Reading.h"

#include <algorithm>
#include <initializer_list>

namespace vesikon {
namespace {

struct Run {
    int count;
    int mask;
};

constexpr Pattern staticPattern(std::initializer_list<Run> runs)
{
    Pattern p;
    p.patternType = TPatternType::StaticPattern;
    for (const Run& r : runs)
        for (int k = 0; k < r.count; ++k)
            p.spMasks[size_t(p.spLength++)] = r.mask;
    return p;
}

constexpr Pattern dynamicPattern(int m)
{
    Pattern p;
    p.patternType = TPatternType::DynamicPattern;
    p.dpMask = m;
    return p;
}

constexpr int D = mask::Digit;
constexpr int U = mask::Upper;
constexpr int Dot = mask::FullStop;
constexpr int F = mask::Filler;

} // namespace

// clang-format off
constexpr Pattern DatePattern         = staticPattern({{2, D}, {1, Dot}, {2, D}, {1, Dot}, {4, D}});
constexpr Pattern TCNoPattern         = staticPattern({{11, D}});
constexpr Pattern SeriPattern         = staticPattern({{1, U}, {2, D}});
constexpr Pattern Digits4Pattern      = staticPattern({{4, D}});
constexpr Pattern Digits5Pattern      = staticPattern({{5, D}});
constexpr Pattern NameTextPattern     = dynamicPattern(U | mask::Space);                       // 20
constexpr Pattern DigitTextPattern    = dynamicPattern(D);                                     // 1
constexpr Pattern FreeTextPattern     = dynamicPattern(D | mask::Lower | U | mask::Space | F); // 55
constexpr Pattern PassLine1Pattern    = staticPattern({{1, U}, {1, U | F}, {4, U}, {38, U | F}});
constexpr Pattern PassLine2Pattern    = staticPattern({{9, D | U}, {1, D}, {3, U}, {7, D}, {1, U | F}, {7, D},
                                                       {2, D | F}, {12, D | U | F}, {1, D | F}, {1, D}});
constexpr Pattern GermanLine1Pattern  = staticPattern({{3, U}, {2, F}, {31, U | F}});
constexpr Pattern GermanLine2Pattern  = staticPattern({{10, D}, {1, U}, {2, F}, {7, D}, {1, F}, {7, D}, {7, F}, {1, D}});
constexpr Pattern BelgianLine1Pattern = staticPattern({{5, U}, {9, D}, {16, D | F}});
constexpr Pattern BelgianLine2Pattern = staticPattern({{7, D}, {1, U}, {7, D}, {3, U}, {12, D | F}});
constexpr Pattern BelgianLine3Pattern = staticPattern({{30, U | F}});
// clang-format on

static_assert(DatePattern.spLength == 10 && TCNoPattern.spLength == 11);
static_assert(PassLine1Pattern.spLength == 44 && PassLine2Pattern.spLength == 44);
static_assert(GermanLine1Pattern.spLength == 36 && GermanLine2Pattern.spLength == 36);
static_assert(BelgianLine1Pattern.spLength == 30 && BelgianLine2Pattern.spLength == 30 &&
              BelgianLine3Pattern.spLength == 30);

void AddScanInfo(SScanInfos& list, int x, int y, const Pattern& pattern, Field target)
{
    list.push_back(SScanInfo{x, y, target, &pattern});
}

void BuildTemplates(Templates& t)
{
    using enum Field;
    // clang-format off
    SScanInfos& front = t.FrontCardTemplate;
    AddScanInfo(front,    0,    0, TCNoPattern,      EDIT_TCNO);
    AddScanInfo(front,    6,   42, NameTextPattern,  EDIT_SOYADI);
    AddScanInfo(front,    6,   82, NameTextPattern,  EDIT_ADI);
    AddScanInfo(front,    6,  122, NameTextPattern,  EDIT_BABAADI);
    AddScanInfo(front,    6,  164, NameTextPattern,  EDIT_ANAADI);
    AddScanInfo(front,  -90,  203, NameTextPattern,  EDIT_DOGUMYERI);
    AddScanInfo(front,  102,  203, DatePattern,      EDIT_DOGUMTARIHI);
    AddScanInfo(front,  -33,  -39, SeriPattern,      EDIT_SERI);
    AddScanInfo(front,  130,  -39, Digits5Pattern,   EDIT_SERINO);

    SScanInfos& back = t.BackCardTemplate;
    AddScanInfo(back,    -5,    5, Digits5Pattern,   EDIT_NKO_AILESIRANO);
    AddScanInfo(back,   -97,  -96, NameTextPattern,  EDIT_NKO_IL);
    AddScanInfo(back,    86,  -94, NameTextPattern,  EDIT_NKO_ILCE);
    AddScanInfo(back,    -3,  -48, NameTextPattern,  EDIT_NKO_MAHALLEKOY);
    AddScanInfo(back,  -129,    1, Digits4Pattern,   EDIT_NKO_CILTNO);
    AddScanInfo(back,   120,    0, Digits4Pattern,   EDIT_NKO_SIRANO);
    AddScanInfo(back,  -142, -146, NameTextPattern,  EDIT_MEDENIHALI);
    AddScanInfo(back,   -11, -148, NameTextPattern,  EDIT_NULL);
    AddScanInfo(back,   120, -147, FreeTextPattern,  EDIT_KANGRUBU);
    AddScanInfo(back,   -96,   45, NameTextPattern,  EDIT_NULL);
    AddScanInfo(back,    87,   49, NameTextPattern,  EDIT_NULL);
    AddScanInfo(back,   -97,   96, DigitTextPattern, EDIT_NULL);

    AddScanInfo(t.PassportTemplate,  0,  0, PassLine1Pattern,    EDIT_PASS_LINE1);
    AddScanInfo(t.PassportTemplate,  0, 22, PassLine2Pattern,    EDIT_PASS_LINE2);

    AddScanInfo(t.GermanIdTemplate,  0,  0, GermanLine1Pattern,  EDIT_PASS_LINE1);
    AddScanInfo(t.GermanIdTemplate,  0, 22, GermanLine2Pattern,  EDIT_PASS_LINE2);

    AddScanInfo(t.BelgianIdTemplate, 0,  0, BelgianLine1Pattern, EDIT_PASS_LINE1);
    AddScanInfo(t.BelgianIdTemplate, 0, 22, BelgianLine2Pattern, EDIT_PASS_LINE2);
    AddScanInfo(t.BelgianIdTemplate, 0, 44, BelgianLine3Pattern, EDIT_PASS_LINE3);
    // clang-format on
}

const Templates& templates()
{
    static const Templates built = [] {
        Templates t;
        BuildTemplates(t);
        return t;
    }();
    return built;
}

bool CharInClass(int m, QChar c)
{
    const char16_t u = c.unicode();
    return ((m & mask::Digit) && u >= u'0' && u <= u'9') ||
           ((m & mask::Lower) && u >= u'a' && u <= u'z') ||
           ((m & mask::Upper) && u >= u'A' && u <= u'Z') || ((m & mask::FullStop) && u == u'.') ||
           ((m & mask::Space) && u == u' ') || ((m & mask::Filler) && u == u'<');
}

int PatternDistance(const Pattern& pattern, QStringView text)
{
    if (pattern.patternType == TPatternType::DynamicPattern) {
        int misses = 0;
        for (QChar c : text)
            if (!CharInClass(pattern.dpMask, c))
                ++misses;
        return misses;
    }

    // Edit distance between the mask sequence (rows) and the text (columns),
    // kept one column at a time: column j needs only column j - 1.
    const int n = pattern.spLength;
    std::array<int, kMaxStaticLength + 1> previous{};
    std::array<int, kMaxStaticLength + 1> current{};
    for (int i = 0; i <= n; ++i)
        previous[size_t(i)] = i;
    for (qsizetype j = 1; j <= text.size(); ++j) {
        current[0] = int(j);
        for (int i = 1; i <= n; ++i) {
            if (CharInClass(pattern.spMasks[size_t(i - 1)], text[j - 1]))
                current[size_t(i)] = previous[size_t(i - 1)];
            else
                current[size_t(i)] = 1 + std::min({previous[size_t(i - 1)], previous[size_t(i)],
                                                   current[size_t(i - 1)]});
        }
        previous = current;
    }
    return previous[size_t(n)];
}

double PatternScore(const Pattern& pattern, QStringView text)
{
    const qsizetype length = text.size();
    if (length == 0)
        return 0.0;
    double r = double(length - PatternDistance(pattern, text)) / double(length);
    if (r < 0.0)
        r = 0.0;
    return r * r;
}

namespace {

struct Origin {
    int x;
    int y;
};

// The anchor point of a word is the centre of its box (integer division
// toward zero); the template's origin lies the entry's offset away from it.
Origin originFor(const SWord& word, const SScanInfo& entry)
{
    return {(word.x1 + word.x2) / 2 - entry.x, (word.y1 + word.y2) / 2 - entry.y};
}

// Whether `word` reaches into the 20 x 20 window around the point where
// `entry` is expected for the template placed at `origin`.
bool inWindow(const SWord& word, const SScanInfo& entry, Origin origin)
{
    const int ex = origin.x + entry.x;
    const int ey = origin.y + entry.y;
    return word.x1 < ex + 10 && word.x2 > ex - 10 && word.y1 < ey + 10 && word.y2 > ey - 10;
}

} // namespace

AnchorResult FindBestAnchor(const SScanInfos& templ, const SWords& words)
{
    AnchorResult result;
    if (templ.empty())
        return result;

    // The score of a word against an entry does not depend on the placement,
    // so it is worked out once per pair; the sums add in the same order.
    const size_t entries = templ.size();
    std::vector<double> scores(words.size() * entries);
    for (size_t k = 0; k < words.size(); ++k)
        for (size_t l = 0; l < entries; ++l)
            scores[k * entries + l] = PatternScore(*templ[l].ptrn, words[k].text);

    double best = -1.0;
    for (size_t i = 0; i < words.size(); ++i) {
        for (size_t j = 0; j < entries; ++j) {
            const Origin origin = originFor(words[i], templ[j]);
            double sum = 0.0;
            for (size_t k = 0; k < words.size(); ++k)
                for (size_t l = 0; l < entries; ++l)
                    if (inWindow(words[k], templ[l], origin))
                        sum += scores[k * entries + l];
            if (sum > best) {
                best = sum;
                result.average = sum / double(entries);
                result.wordIndex = int(i);
                result.entryIndex = int(j);
            }
        }
    }
    return result;
}

void FillTargets(const SScanInfos& templ, const SWords& words, int wordIndex, int entryIndex,
                 Reading& reading)
{
    if (wordIndex < 0 || size_t(wordIndex) >= words.size() || entryIndex < 0 ||
        size_t(entryIndex) >= templ.size())
        return;
    const Origin origin = originFor(words[size_t(wordIndex)], templ[size_t(entryIndex)]);
    for (const SWord& word : words)
        for (const SScanInfo& entry : templ)
            if (inWindow(word, entry, origin))
                reading.setText(entry.target, word.text);
}

std::vector<size_t> WordsAtEntry(const SScanInfos& templ, const SWords& words, int wordIndex,
                                 int entryIndex, size_t entry)
{
    std::vector<size_t> found;
    if (wordIndex < 0 || size_t(wordIndex) >= words.size() || entryIndex < 0 ||
        size_t(entryIndex) >= templ.size() || entry >= templ.size())
        return found;
    const Origin origin = originFor(words[size_t(wordIndex)], templ[size_t(entryIndex)]);
    for (size_t k = 0; k < words.size(); ++k)
        if (inWindow(words[k], templ[entry], origin))
            found.push_back(k);
    return found;
}

void ScanAndFill(const SScanInfos& templ, const SWords& words, Reading& reading)
{
    const AnchorResult at = FindBestAnchor(templ, words);
    FillTargets(templ, words, at.wordIndex, at.entryIndex, reading);
}

} // namespace vesikon
