// SPDX-License-Identifier: Apache-2.0
#include "TurkishText.h"

#include <array>
#include <string>

namespace vesikon {
namespace {

// Decodes UTF-8 into folded code points; malformed bytes stand for
// themselves so that a damaged value still compares with itself.
void decodeFolded(const char* bytes, int size, std::u32string& out)
{
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + size;
    while (p < end) {
        char32_t c = *p;
        int extra = 0;
        if (c >= 0xF0 && c <= 0xF4) {
            c &= 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            extra = 2;
        } else if (c >= 0xC2 && c < 0xE0) {
            c &= 0x1F;
            extra = 1;
        }
        if (extra > 0 && end - p > extra) {
            bool ok = true;
            for (int i = 1; i <= extra; ++i)
                ok = ok && (p[i] & 0xC0) == 0x80;
            if (ok) {
                for (int i = 1; i <= extra; ++i)
                    c = (c << 6) | (p[i] & 0x3F);
                p += extra + 1;
                out.push_back(foldSearchChar(c));
                continue;
            }
        }
        out.push_back(foldSearchChar(char32_t(*p)));
        ++p;
    }
}

char32_t foldCodePoint(char32_t c)
{
    if (c == 0x0130 || c == 0x0131) // İ, ı
        return U'I';
    char32_t folded = QChar::toUpper(c);
    // A letter with marks is its canonical decomposition's first letter; a
    // decomposition may itself start with a marked letter (Ǖ: Ü + macron).
    for (int depth = 0; depth < 4; ++depth) {
        if (QChar::decompositionTag(folded) != QChar::Canonical)
            break;
        // Only a letter followed by marks: a Hangul syllable, say, is made
        // of letters and stays whole.
        const QString parts = QChar::decomposition(folded);
        if (parts.isEmpty() || parts.at(0).isSurrogate() || !parts.at(0).isLetter())
            break;
        bool marksOnly = true;
        for (qsizetype i = 1; i < parts.size(); ++i)
            marksOnly = marksOnly && parts.at(i).isMark();
        if (!marksOnly)
            break;
        folded = QChar::toUpper(char32_t(parts.at(0).unicode()));
    }
    // One unit for one: a fold that would leave the basic plane does not happen.
    return (c < 0x10000) == (folded < 0x10000) ? folded : c;
}

// The folds of the basic plane, worked out once: the folding runs for every
// character of every row a search reads.
const std::array<char16_t, 0x10000>& basicPlaneFolds()
{
    static const auto table = [] {
        std::array<char16_t, 0x10000> t{};
        for (char32_t c = 0; c < 0x10000; ++c)
            t[c] = QChar::isSurrogate(c) ? char16_t(c) : char16_t(foldCodePoint(c));
        return t;
    }();
    return table;
}

} // namespace

char16_t foldSearchChar(char16_t c)
{
    if (c < 0x80) {
        if (c >= u'a' && c <= u'z')
            return char16_t(c - (u'a' - u'A'));
        return c;
    }
    return basicPlaneFolds()[c];
}

char32_t foldSearchChar(char32_t c)
{
    if (c < 0x10000)
        return foldSearchChar(char16_t(c));
    return foldCodePoint(c);
}

QString foldForSearch(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = QChar(foldSearchChar(text[i].unicode()));
    return folded;
}

QString containsPattern(QStringView text)
{
    QString pattern;
    pattern.reserve(text.size() * 2 + 2);
    pattern += u'%';
    for (const QChar ch : text) {
        if (ch == u'%' || ch == u'_' || ch == u'[' || ch == QChar(kLikeEscape))
            pattern += QChar(kLikeEscape);
        pattern += ch;
    }
    pattern += u'%';
    return pattern;
}

QString prefixPattern(QStringView text)
{
    return containsPattern(text).mid(1);
}

bool likeMatchUtf8(const char* pattern, int patternBytes, const char* value, int valueBytes,
                   char32_t escape)
{
    // Buffers are reused between calls: the function runs once per row.
    thread_local std::u32string p;
    thread_local std::u32string s;
    decodeFolded(pattern, patternBytes, p);
    decodeFolded(value, valueBytes, s);
    escape = escape ? foldSearchChar(escape) : 0;

    const size_t pn = p.size();
    const size_t sn = s.size();
    size_t pi = 0;
    size_t si = 0;
    size_t starP = std::u32string::npos;
    size_t starS = 0;
    // Greedy matching with one back-tracking point per %: the last % seen
    // absorbs one more character whenever the rest fails to match.
    while (si < sn) {
        if (pi < pn) {
            const char32_t c = p[pi];
            if (escape && c == escape && pi + 1 < pn) {
                if (p[pi + 1] == s[si]) {
                    pi += 2;
                    ++si;
                    continue;
                }
            } else if (c == U'%') {
                starP = ++pi;
                starS = si;
                continue;
            } else if (c == U'_' || c == s[si]) {
                ++pi;
                ++si;
                continue;
            }
        }
        if (starP == std::u32string::npos)
            return false;
        pi = starP;
        si = ++starS;
    }
    while (pi < pn && p[pi] == U'%')
        ++pi;
    return pi == pn;
}

} // namespace vesikon
