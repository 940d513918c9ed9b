// SPDX-License-Identifier: Apache-2.0
#pragma once

// The zone readers of the passport and of the German and Belgian cards are
// declared with the other documents read from a zone.
#include "ZoneDocument.h"
