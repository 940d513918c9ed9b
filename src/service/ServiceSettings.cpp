// SPDX-License-Identifier: Apache-2.0
#include "ServiceSettings.h"

#include "app/Settings.h"

#include <QRegularExpression>

namespace vesikon {
namespace {

constexpr SettingKey kServiceOn{u"Entegrasyon", u"Yerel Servis", u"0"};
constexpr SettingKey kServicePort{u"Entegrasyon", u"Port", u"8377"};
constexpr SettingKey kAllowedOrigins{u"Entegrasyon", u"Izinli Kaynaklar", u""};
constexpr SettingKey kServiceToken{u"Entegrasyon", u"Anahtar", u""};
constexpr quint16 kDefaultPort = 8377;

} // namespace

QStringList parseAllowedOrigins(const QString& value)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList origins;
    for (QString origin : value.split(blanks, Qt::SkipEmptyParts)) {
        while (origin.endsWith(u'/'))
            origin.chop(1);
        // Browsers send the scheme and host in small letters.
        origin = origin.toLower();
        if (!origin.isEmpty() && !origins.contains(origin))
            origins.append(origin);
    }
    return origins;
}

ServiceSettings readServiceSettings()
{
    ServiceSettings settings;
    settings.enabled = isOn(AyarOku(kServiceOn));
    const int port = toIntOr(AyarOku(kServicePort), kDefaultPort);
    settings.options.port = port >= 1 && port <= 65535 ? quint16(port) : kDefaultPort;
    settings.options.allowedOrigins = parseAllowedOrigins(AyarOku(kAllowedOrigins));
    QString token = AyarOku(kServiceToken).trimmed();
    if (settings.enabled && token.isEmpty()) {
        token = QString::fromLatin1(makeServiceToken());
        AyarYaz(kServiceToken, token);
    }
    settings.options.token = token.toUtf8();
    return settings;
}

} // namespace vesikon
