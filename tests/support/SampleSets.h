// SPDX-License-Identifier: Apache-2.0
#pragma once

// Where the tests find their documents: the small sample set the repository
// carries under tests/data (drawn by tools/make_samples, so that a clone
// needs nothing else), and larger sets kept outside the repository, which
// only the corpus runs read and which are skipped when absent.
//
// A set is a folder of images with a ground_truth.json beside them:
//   {"set": "...", "images": {"<file>": {"kind", "side", "rotation_cw",
//    "dpi", "fields": {...}, "mrz_lines": [...], "value_boxes_px": {...},
//    "unreadable"}}}

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace vesikon::test {

// A file of the repository's own test data: testData("zone/pasaport_01.png").
inline QString testData(const QString& relative)
{
    return QStringLiteral(VESIKON_TEST_DATA_DIR) + u'/' + relative;
}

// The folder of the external sample sets (mrz/, synth-zone/, tr-card/):
// VESIKON_SAMPLES_DIR in the environment; empty when it is not set or names
// no folder.
inline QString externalSamples()
{
    const QString folder = qEnvironmentVariable("VESIKON_SAMPLES_DIR");
    return !folder.isEmpty() && QDir(folder).exists() ? QDir(folder).absolutePath() : QString();
}

inline constexpr const char* kNoSampleFolder = "skipped: no sample folder";

// One image of a set with what a correct read gives.
struct Sample {
    QString name;
    QString path;
    QString kind;
    QString side;
    QStringList lines; // zone lines as printed; empty for documents without a zone
    int rotation = 0;  // clockwise turn that makes the stored image upright
    double dpi = 300;
    bool unreadable = false;
    QJsonObject fields; // reading field name -> expected text
    QJsonObject boxes;  // reading field name -> [x1, y1, x2, y2] in pixels

    QRect valueBox(const QString& field) const
    {
        const QJsonArray b = boxes[field].toArray();
        return b.size() == 4 ? QRect(QPoint(b[0].toInt(), b[1].toInt()),
                                     QPoint(b[2].toInt() - 1, b[3].toInt() - 1))
                             : QRect();
    }
};

// The images of the set in `folder`, in name order; empty when the folder
// holds no ground truth.
inline std::vector<Sample> sampleSet(const QString& folder)
{
    QFile file(folder + QStringLiteral("/ground_truth.json"));
    std::vector<Sample> out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QJsonObject images =
        QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("images")].toObject();
    for (auto it = images.begin(); it != images.end(); ++it) {
        const QJsonObject e = it.value().toObject();
        Sample s;
        s.name = it.key();
        s.path = folder + u'/' + it.key();
        s.kind = e[u"kind"].toString();
        s.side = e[u"side"].toString();
        for (const QJsonValue& v : e[u"mrz_lines"].toArray())
            s.lines << v.toString();
        s.rotation = e[u"rotation_cw"].toInt();
        s.dpi = e[u"dpi"].toDouble(300);
        s.unreadable = e[u"unreadable"].toBool();
        s.fields = e[u"fields"].toObject();
        s.boxes = e[u"value_boxes_px"].toObject();
        out.push_back(s);
    }
    std::sort(out.begin(), out.end(),
              [](const Sample& a, const Sample& b) { return a.name < b.name; });
    return out;
}

// One image of a set by its file name; an empty sample (no path) when the
// set does not hold it.
inline Sample sampleOf(const QString& folder, const QString& name)
{
    for (Sample& s : sampleSet(folder))
        if (s.name == name)
            return s;
    return {};
}

} // namespace vesikon::test
