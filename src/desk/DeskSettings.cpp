// SPDX-License-Identifier: Apache-2.0
#include "DeskSettings.h"

#include "app/IniDocument.h"
#include "app/Settings.h"
#include "ocr/EngineHost.h"

#include <QStringList>
#include <cmath>

namespace vesikon {

QMap<QString, QString> readSettingSection(const QString& section)
{
    QMap<QString, QString> values;
    const QString wanted = foldSettingName(section);
    bool inside = false;
    const QStringList lines = readSettingsText().split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            inside = close > 0 && foldSettingName(line.mid(1, close - 1).trimmed()) == wanted;
            continue;
        }
        if (!inside || line.startsWith(u';'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = foldSettingName(line.left(equals).trimmed());
        const QString value = line.mid(equals + 1).trimmed();
        if (key.isEmpty() || value == kMissingSentinel || values.contains(key))
            continue;
        values.insert(key, value);
    }
    return values;
}

ArchiveSettings readArchiveSettings()
{
    ArchiveSettings settings;
    // A setting whose line cannot be read names no folder: the pictures do
    // not go to the standard one in its place.
    for (const SettingKey& key : {keys::ArchivePath, keys::ArchiveDayFolders})
        if (settingLineUnreadable(key)) {
            settings.unreadable = unreadableSettingMessage(key);
            return settings;
        }
    // Written as it stands, relative to the program folder: a program folder
    // that is moved or copied takes its archive along.
    settings.archivePath = AyarOku(keys::ArchivePath, settings.archivePath);
    settings.dayFolders = isOn(AyarOku(keys::ArchiveDayFolders));
    return settings;
}

PreparedArchive prepareArchiveFolder(const QDate& day)
{
    return prepareArchiveFolder(readArchiveSettings(), day);
}

QString configuredOcrLibraryPath()
{
    return AyarOku(keys::OcrEnginePath, defaultOcrLibraryPath());
}

ReadOptions readReadOptions()
{
    ReadOptions read;
    read.dateSeparator = AyarOku(keys::TarihAyiraci);
    read.nationalityIntoBirthplace = isOn(AyarOku(keys::UyrukDogumYerine));
    read.nationalityNames = readSettingSection(keys::UyrukCeviri.toString());
    read.frontClearsFirst = isOn(AyarOku(keys::OnyuzIseOnceTemizle));
    read.defaultResolution = toIntOr(AyarOku(keys::DefaultResolution), 300);
    read.showOriginal = isOn(AyarOku(keys::OrjinalResmiGoster));
    return read;
}

std::optional<double> plausibleFileResolution(const QImage& image)
{
    const double dpi = image.dotsPerMeterX() * 0.0254;
    if (dpi < 100 || dpi > 1200)
        return std::nullopt;
    // 96 dpi is below the bound already; some writers put 150 or 300 only
    // when a scanner told them.
    if (std::abs(image.dotsPerMeterX() - image.dotsPerMeterY()) > image.dotsPerMeterX() / 50)
        return std::nullopt;
    return std::round(dpi);
}

SideImage sideImageOf(const QImage& image, std::optional<double> stated, const ReadOptions& options)
{
    if (stated && *stated > 0)
        return {image, *stated, ResolutionSource::Scan};
    if (const std::optional<double> file = plausibleFileResolution(image))
        return {image, *file, ResolutionSource::File};
    return {image, options.defaultResolution, ResolutionSource::Setting};
}

} // namespace vesikon
