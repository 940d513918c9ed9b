// SPDX-License-Identifier: Apache-2.0
#pragma once

// The face of the Turkish identity card issued since 2017, as the front's
// reader places its values: every measure the reader takes from the card
// itself, in one table, each with where it comes from.
//
// The card is an ID-1 card (85.60 x 53.98 mm). Right of the photo its values
// stand in rows, each below its label: the identity number, the surname, the
// given names, the birth date beside the sex, the serial number beside the
// expiry. Measures are given in row pitches (from the middle of one row of
// values to the next) or in label heights, never in pixels or millimetres,
// so that they hold at every resolution and however the card was cut out of
// the scan.

#include "app/Reading.h"

namespace vesikon::turkish_id {

// Where a measure of the table comes from.
enum class MeasureSource {
    // The card's printed face: which value stands in which row and column.
    // The same on every card.
    CardFace,
    // A proportion of the card's face (distances between its rows and
    // columns, the size of its print). These are close to the synthetic card
    // the zone benchmark draws (rows 6.5 mm apart, columns 32 mm apart,
    // values 2 mm high on its 85.6 x 54 mm card) and have not been
    // measured on a specimen of the card as issued: measure one there before
    // changing any of them.
    CardProportion,
    // The engine's boxes of read sides: they take in strokes above and
    // below the print, so they are taller than the print itself.
    EngineBoxes,
};

struct Measure {
    double value;
    MeasureSource source;
};

// Where the card prints a field's value: its row (0 the identity number's)
// and its column (0 the identity number's, 1 the one beside it).
struct PrintedAt {
    Field field;
    int row;
    int column;
};

inline constexpr PrintedAt kPrintedAt[] = {
    {Field::EDIT_TCNO, 0, 0},        {Field::EDIT_SOYADI, 1, 0},        {Field::EDIT_ADI, 2, 0},
    {Field::EDIT_DOGUMTARIHI, 3, 0}, {Field::EDIT_PASS_CINSIYET, 3, 1}, {Field::EDIT_PASS_NO, 4, 0},
    {Field::EDIT_PASS_EXPIRE, 4, 1},
};
inline constexpr MeasureSource kPrintedAtSource = MeasureSource::CardFace;

// The row of a field's value on the card (-1 for a field it does not print
// in its rows).
constexpr int printedRow(Field field)
{
    for (const PrintedAt& p : kPrintedAt)
        if (p.field == field)
            return p.row;
    return -1;
}

struct FrontGeometry {
    // How far right of the first column the second begins, in rows.
    Measure columnsApart{4.95, MeasureSource::CardProportion};
    // Where the second column is looked for when nothing of it was read:
    // a phrase beginning this many rows right of the first column ...
    Measure secondColumnNearest{3.5, MeasureSource::CardProportion};
    Measure secondColumnFarthest{6.5, MeasureSource::CardProportion};
    // ... in the rows between the given names' and the expiry's.
    Measure secondColumnTopRow{1.7, MeasureSource::CardProportion};
    Measure secondColumnBottomRow{4.3, MeasureSource::CardProportion};
    // The height of a value's print, in rows.
    Measure valuePrint{0.3, MeasureSource::CardProportion};
    // The height a value's print is taken to have at most when values are
    // told from labels by size (labels are printed about a fifth of a row
    // high), in rows.
    Measure valuePrintAtMost{0.36, MeasureSource::CardProportion};
    // How far a value's middle stands below its label's middle, in rows.
    Measure valueBelowLabel{0.45, MeasureSource::CardProportion};
    // The same in label heights, where the rows are not known: the drop
    // from a label's box to its value's, and the value's box height.
    Measure valueDropInLabels{2.6, MeasureSource::EngineBoxes};
    Measure valueHeightInLabels{1.6, MeasureSource::EngineBoxes};
};

inline constexpr FrontGeometry kFront{};

} // namespace vesikon::turkish_id
