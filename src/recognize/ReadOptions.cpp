// SPDX-License-Identifier: Apache-2.0
#include "ReadOptions.h"

#include "app/IniDocument.h"

namespace vesikon {

QString birthplaceOfNationality(const ReadOptions& options, const QString& nationality)
{
    const auto it = options.nationalityNames.constFind(foldSettingName(nationality));
    return it != options.nationalityNames.cend() ? *it : nationality;
}

bool knowsNationality(const ReadOptions& options, const QString& nationality)
{
    return options.nationalityNames.contains(foldSettingName(nationality));
}

QString resolutionSourceText(ResolutionSource source)
{
    switch (source) {
    case ResolutionSource::Scan:
        return QStringLiteral("tarama");
    case ResolutionSource::File:
        return QStringLiteral("dosya");
    case ResolutionSource::Measured:
        return QStringLiteral("belgeden ölçüldü");
    case ResolutionSource::Setting:
        return QStringLiteral("ayar");
    }
    return {};
}

} // namespace vesikon
