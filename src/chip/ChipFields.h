// SPDX-License-Identifier: Apache-2.0
#pragma once

// The chip's zone as reading fields: cut as the zone readers cut a zone read
// on the page, so that the two compare field by field.

#include "ChipReader.h"

#include <QString>
#include <vector>

namespace vesikon::chip {

// The fields of the chip's zone lines: the lines, names, document number,
// nationality (Germany's "D" written "DEU"), birth and expiry dates joined
// with `dateSeparator`, sex and personal number.
std::vector<ChipField> zoneFields(const QStringList& zoneLines, const QString& dateSeparator);

// The fields of the chip's zone that a reading of the page holds otherwise:
// each field the page has text for whose text differs from the chip's, in
// letters of the zone (case, Turkish and other accented letters and spaces
// against fillers do not count). The zone lines themselves are not
// compared.
std::vector<Field> chipMismatches(const std::vector<ChipField>& chip,
                                  const std::vector<ChipField>& page);

// Fills `reading.fields` from its zone lines and, with `page`, its
// mismatches.
void completeChipReading(ChipReading& reading, const QString& dateSeparator,
                         const std::vector<ChipField>* page = nullptr);

} // namespace vesikon::chip
