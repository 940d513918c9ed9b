// SPDX-License-Identifier: Apache-2.0
#include "ScanSettings.h"

#include "app/Messages.h"
#include "app/Settings.h"

namespace vesikon {

ScanOptions scanOptionsFromSettings()
{
    ScanOptions options;
    options.scannerName = AyarOku(keys::DefaultScanner);
    options.resolution = toIntOr(AyarOku(keys::DefaultResolution), 300);
    options.showStatus = [](const QString& text) { StatuYaz(text); };
    options.tell = [](const QString& text) { ShowMessage(text); };
    return options;
}

} // namespace vesikon
