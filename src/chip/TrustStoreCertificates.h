// SPDX-License-Identifier: Apache-2.0
#pragma once

// The trust store's certificates as OpenSSL holds them; private to the chip
// layer's sources.

#include "OpenSslHandles.h"
#include "TrustStore.h"

#include <vector>

namespace vesikon::chip {

struct TrustStore::Certificates {
    std::vector<Certificate> list;
};

} // namespace vesikon::chip
