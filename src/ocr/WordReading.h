// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ocr/OcrEngine.h"
#include "ocr/Words.h"

#include <QString>
#include <functional>

namespace vesikon {

// From the engine's layout to the phrase list every document reader works
// on: words with boxes built from their character boxes, brought into reading
// order, neighbours of one line joined into phrases, and a numbered listing.

// Scales one engine coordinate to 150-dpi units: value * 150 / resolution,
// rounded to the nearest integer with halves to the even neighbour (50.5 ->
// 50, 51.5 -> 52). Results beyond the int range are clamped.
int scaleTo150Dpi(int value, double resolution);

// Appends the words of `paragraph`. Each word's box starts as 5000, 5000, 0, 0
// and is widened by the box of each of its characters; a character the
// engine cannot describe widens it by the last one it could. The box is then
// scaled from pixels of an image scanned at `dpi` to 150 dpi (0 counts as 150).
void CollectParagraphWords(const OcrParagraph& paragraph, SWords& words, double dpi);

// Appends the words of every page in layout order: text blocks by their
// paragraphs, table blocks cell by cell; other blocks are skipped.
void CollectDocumentWords(const OcrLayout& document, SWords& words, double dpi);

// Reading order, as an exchange sort over the positions: for i < j, W[j]
// moves to position i when its top is more than 15 units above W[i]'s, or when
// the tops are less than 15 apart and W[j]'s left edge is less than W[i]'s
// plus 5. Each comparison uses the word standing at i at that moment, so the
// result of words the rule leaves unordered depends on the engine's order.
void sortWordsForReading(SWords& words);

// Joins each sorted word into the last phrase when its top and bottom are
// less than 10 units from the phrase's and its left edge is less than 30
// units from the phrase's right edge (absolute differences), unless the gap
// between them is wider than 0.8 of the taller one's height: then a label
// and its value, or two columns, stand apart, and they stay two phrases.
void mergeIntoPhrases(const SWords& sortedWords, SWords& phrases);

// The numbered debug listing: for each phrase "k. text", "[x1 y1 x2 y2]" and
// an empty line, then "###############". Lines are separated by '\n'.
QString phraseListing(const SWords& phrases);

// Collects, sorts and merges the words of `document`, lets `postProcess` (when
// set) correct the merged phrases, appends them to `phrases` and returns the
// listing of the whole list. Nothing is appended when a step throws.
QString GroupPhrases(const OcrLayout& document, SWords& phrases, double dpi,
                     const std::function<void(SWords&)>& postProcess = {});

} // namespace vesikon
