/*
 * Builds the list of samples in one folder from its ground_truth.json, one record for each entry
 * under "images", sorted by name. A file that cannot be opened or parsed gives an empty list
 * instead of an error.
 */
#include "ZoneSamples.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace vesikon::test {

std::vector<ZoneSample> zoneSamples(const QString& set)
{
    const QString folder = QStringLiteral(VESIKON_SAMPLES_DIR) + u'/' + set;
    QFile file(folder + QStringLiteral("/ground_truth.json"));
    std::vector<ZoneSample> out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QJsonObject images =
        QJsonDocument::fromJson(file.readAll()).object()[u"images"].toObject();
    for (auto it = images.begin(); it != images.end(); ++it) {
        const QJsonObject e = it.value().toObject();
        ZoneSample s;
        s.name = it.key();
        // Only the path is put together here; the image itself is not opened or checked.
        s.path = folder + u'/' + it.key();
        s.kind = e[u"kind"].toString();
        for (const QJsonValue& v : e[u"mrz_lines"].toArray())
            s.lines << v.toString();
        s.rotation = e[u"rotation_cw"].toInt();
        // An entry without a dpi counts as 300.
        s.dpi = e[u"dpi"].toDouble(300);
        s.unreadable = e[u"unreadable"].toBool();
        out.push_back(s);
    }
    std::sort(out.begin(), out.end(),
              [](const ZoneSample& a, const ZoneSample& b) { return a.name < b.name; });
    return out;
}

} // namespace vesikon::test
