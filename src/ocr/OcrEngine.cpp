// SPDX-License-Identifier: Apache-2.0
#include "OcrEngine.h"

namespace vesikon {

int rotationCodeForClockwiseTurn(int clockwiseDegrees)
{
    switch (((clockwiseDegrees % 360) + 360) % 360) {
    case 90:
        return kRotateMinus90; // clockwise is the image library's negative sense
    case 180:
        return kRotate180;
    case 270:
        return kRotatePlus90;
    default:
        return kRotateNone;
    }
}

int clockwiseTurnOfRotationCode(int code)
{
    switch (code) {
    case kRotatePlus90:
        return 270;
    case kRotateMinus90:
        return 90;
    case kRotate180:
        return 180;
    default:
        return 0;
    }
}

bool OcrParagraph::charParams(int position, CharBox& box) const
{
    if (position < 0 || size_t(position) >= chars.size() || !chars[size_t(position)])
        return false;
    box = *chars[size_t(position)];
    return true;
}

} // namespace vesikon
