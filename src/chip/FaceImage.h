// SPDX-License-Identifier: Apache-2.0
#pragma once

// Decoding the JPEG 2000 faces of DG2 with OpenJPEG, into plain pixels that
// the layers with images turn into a picture. (JPEG faces are decoded by
// the image layer as they are.)

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vesikon::chip {

struct DecodedFace {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 grey, 3 RGB
    QByteArray pixels; // rows top to bottom, 8 bits per channel, no padding
};

// The pixels of a JPEG 2000 image (JP2 file or bare codestream); nothing for
// a damaged one, or one beyond 8192 pixels a side.
std::optional<DecodedFace> decodeJpeg2000(QByteArrayView bytes);

} // namespace vesikon::chip
