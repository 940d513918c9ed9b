// SPDX-License-Identifier: Apache-2.0
#pragma once

// The character cells of a strip of a page holding one printed line, for
// reading a character alone (as a line of one, OcrEngine::readLine) where a whole-line
// read is in doubt about it.

#include <QImage>
#include <optional>
#include <utility>
#include <vector>

namespace vesikon {

// The rows [top, bottom) of the main line of print in `grey` (8-bit): the
// tallest band of rows holding a fifth of the inkiest row's ink or more, a
// line of smaller print above or below left out (a long label may hold more
// ink in a row than a short value, but is half as tall).
std::pair<int, int> mainPrintRows(const QImage& grey);

// One character's cell: its columns [left, right) and the rows [top,
// bottom) of the line's print, in pixels of the strip.
struct CharacterCell {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The cells of the `count` characters printed in `grey` (8-bit), left to
// right: the rows of the line are those whose ink makes the strip's main
// band (a stroke of a line above or below left out), each character the
// columns of ink within them; characters run together by blur are parted at
// their faintest column, pieces of one character (a gap in a stroke) joined
// across the narrowest gap. Nullopt when the ink does not part into `count`
// characters so (a strip of the wrong line, or print too blurred to part).
std::optional<std::vector<CharacterCell>> characterCells(const QImage& grey, int count);

// Cell `index` of `cells` cut out of `grey` as a reader of one character
// wants it: its columns out to the middle of the gaps beside it, enlarged
// to print about forty pixels high, in black on white (the strip's own
// threshold parting ink from paper), with a margin of white around it.
QImage characterCellImage(const QImage& grey, const std::vector<CharacterCell>& cells,
                          size_t index);

} // namespace vesikon
