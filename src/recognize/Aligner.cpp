// SPDX-License-Identifier: Apache-2.0
#include "Aligner.h"

#include <algorithm>
#include <vector>

namespace vesikon {
namespace {

constexpr int kFit = 2;
constexpr int kNoFit = 0;
constexpr int kGap = -1;

// The move that produced a cell of the alignment matrix.
enum class Move : unsigned char { Diagonal, Up, Left };

} // namespace

bool CharFitsClass(QChar classLetter, QChar c)
{
    const char16_t bits = classLetter.unicode();
    const char16_t u = c.unicode();
    return ((bits & 4) && u >= u'A' && u <= u'Z') || ((bits & 2) && u >= u'0' && u <= u'9') ||
           ((bits & 1) && u == u'<');
}

QString AlignToClasses(QStringView classes, QStringView text)
{
    const qsizetype m = classes.size();
    const qsizetype n = text.size();
    const qsizetype cols = n + 1;

    // Row i stands for the first i class letters, column j for the first j
    // text characters. Each cell keeps its weight and the move that made it;
    // walking the moves back from (m, n) rebuilds the aligned pair.
    std::vector<int> weight(size_t((m + 1) * cols), 0);
    std::vector<Move> move(size_t((m + 1) * cols), Move::Diagonal);
    const auto at = [cols](qsizetype i, qsizetype j) { return size_t(i * cols + j); };

    // Border cells weigh 0: leading gaps are free on either side.
    for (qsizetype i = 1; i <= m; ++i)
        move[at(i, 0)] = Move::Up;
    for (qsizetype j = 1; j <= n; ++j)
        move[at(0, j)] = Move::Left;

    for (qsizetype j = 1; j <= n; ++j) {
        for (qsizetype i = 1; i <= m; ++i) {
            const int diagonal = weight[at(i - 1, j - 1)] +
                                 (CharFitsClass(classes[i - 1], text[j - 1]) ? kFit : kNoFit);
            const int left = weight[at(i, j - 1)] + kGap;
            const int up = weight[at(i - 1, j)] + kGap;
            if (diagonal >= left && diagonal >= up) {
                weight[at(i, j)] = diagonal;
                move[at(i, j)] = Move::Diagonal;
            } else if (up >= left) {
                weight[at(i, j)] = up;
                move[at(i, j)] = Move::Up;
            } else {
                weight[at(i, j)] = left;
                move[at(i, j)] = Move::Left;
            }
        }
    }

    // Every class position receives the text character set against it, or
    // "_" where the text has a gap; text characters set against a gap in the
    // class string are dropped.
    QString result(m, u'_');
    qsizetype i = m;
    qsizetype j = n;
    while (i > 0 || j > 0) {
        switch (move[at(i, j)]) {
        case Move::Diagonal:
            result[i - 1] = text[j - 1];
            --i;
            --j;
            break;
        case Move::Up:
            --i;
            break;
        case Move::Left:
            --j;
            break;
        }
    }
    return result;
}

} // namespace vesikon
