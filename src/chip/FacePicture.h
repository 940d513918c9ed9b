// SPDX-License-Identifier: Apache-2.0
#pragma once

// The chip's face as a picture for the layers that show and archive one.

#include "DataGroups.h"

#include <QImage>

namespace vesikon::chip {

// The face decoded: JPEG by Qt, JPEG 2000 by OpenJPEG; a null image for a
// damaged one.
QImage facePicture(const FaceImage& face);

} // namespace vesikon::chip
