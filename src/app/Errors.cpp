// SPDX-License-Identifier: Apache-2.0
#include "Errors.h"

namespace vesikon {

void HataVer(const QString& message)
{
    throw EException(message);
}

} // namespace vesikon
