// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QString>

namespace vesikon {

// Reads an image file for the OCR as an 8-bit grey image: TIFF (the working
// and region files) through libtiff, every other format Qt reads (JPEG, PNG,
// BMP) through Qt. The format is taken from the file's contents, not its
// name ("temp/lastimage" has none). Throws EException with the path and the
// reason when the file is missing, cut, or not an image.
QImage readGreyImageFile(const QString& path);

} // namespace vesikon
