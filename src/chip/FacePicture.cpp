// SPDX-License-Identifier: Apache-2.0
#include "FacePicture.h"

#include "FaceImage.h"

namespace vesikon::chip {

QImage facePicture(const FaceImage& face)
{
    if (face.format == FaceFormat::Jpeg)
        return QImage::fromData(face.bytes, "JPEG");
    const std::optional<DecodedFace> decoded = decodeJpeg2000(face.bytes);
    if (!decoded)
        return {};
    const QImage::Format format =
        decoded->channels == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
    // The pixels' rows have no padding; the copy takes them into QImage's
    // own aligned rows.
    return QImage(reinterpret_cast<const uchar*>(decoded->pixels.constData()), decoded->width,
                  decoded->height, decoded->width * decoded->channels, format)
        .copy();
}

} // namespace vesikon::chip
