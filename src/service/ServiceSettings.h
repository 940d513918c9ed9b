// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "LocalService.h"

#include <QString>

namespace vesikon {

// The local service's settings, section "Entegrasyon" of Vesikon.Ini:
// "Yerel Servis" (1: on), "Port" (8377), "Izinli Kaynaklar" (web origins
// separated by blanks) and "Anahtar" (the token).
struct ServiceSettings {
    bool enabled = false;
    LocalServiceOptions options;
};

// Reads the section once; when the service is on and has no token yet, a
// new one is made and written under "Anahtar", where the clerk finds it for
// the hotel program. A port that is no number from 1 to 65535 counts as
// 8377.
ServiceSettings readServiceSettings();

// The origins of an "Izinli Kaynaklar" value: split at blanks, a trailing
// "/" dropped and small letters made ("https://Otel.example/" is the origin
// "https://otel.example").
QStringList parseAllowedOrigins(const QString& value);

} // namespace vesikon
