// SPDX-License-Identifier: Apache-2.0
#pragma once

// Synthetic documents for the zone benchmark and the tests: random but
// well-formed zones (with document numbers full of confusable characters)
// drawn in OCR-B on a card with some text above, at a given resolution,
// then slanted, blurred, speckled and JPEG-compressed like a cheap scan; and
// the front of the Turkish identity card, drawn with its printed labels.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <random>
#include <utility>

namespace vesikon::bench {

enum class SyntheticFormat {
    Mixed,      // passports, cards of two and of three lines, in random turn
    Td1,        // identity cards of three lines of 30, of other states
    Td2,        // identity cards of two lines of 36, of other states
    VisaA,      // visas of two lines of 44
    VisaB,      // visas of two lines of 36
    TurkishTd1, // the back of the Turkish identity card ("I<TUR")
    FrenchTd2,  // the French identity card of 1988-2021, its own 2 x 36 ("IDFRA")
};

// The reading fields a document should give, by field name ("EDIT_SOYADI"),
// with "." as the date separator.
using ExpectedFields = QList<std::pair<QString, QString>>;

struct SyntheticDocument {
    QImage image;
    QStringList lines;     // the zone as printed; empty for a side without one
    ExpectedFields fields; // empty for the mixed documents
};

// One document at `dpi`, slanted by up to `maxSkew` degrees either way;
// `rng` decides everything else. Empty image when the glyph outlines are
// missing. The mixed documents draw from `rng` as they always have, so that
// their figures stay comparable; `photographed` mixed documents lie on a
// table instead of a scanner's glass: seen at a slant (perspective), lit
// unevenly, out of focus and compressed harder.
SyntheticDocument makeSyntheticDocument(double dpi, double maxSkew, std::mt19937& rng,
                                        SyntheticFormat format = SyntheticFormat::Mixed,
                                        bool photographed = false);

// The front of the Turkish identity card issued since 2017: its bilingual
// labels with the values below them, a photo and a title, scanned like the
// documents above. Empty image when the fonts are missing.
SyntheticDocument makeTurkishIdFront(double dpi, double maxSkew, std::mt19937& rng);

// Both sides of one Turkish identity card: the front and the back of the
// same holder.
std::pair<SyntheticDocument, SyntheticDocument> makeTurkishIdCard(double dpi, double maxSkew,
                                                                  std::mt19937& rng);

} // namespace vesikon::bench
