#pragma once

// The sample document sets beside the repository, as the zone tests use
// them.

#include <QString>
#include <QStringList>
#include <vector>

namespace vesikon::test {

struct ZoneSample {
    QString name;
    QString path;
    QString kind;
    QStringList lines; // as printed; empty for documents without a zone
    int rotation = 0;  // clockwise turn that makes the image upright
    double dpi = 300;
    bool unreadable = false;
};

// The images of `set` ("mrz", "synth-zone", "tr-card") in name order.
std::vector<ZoneSample> zoneSamples(const QString& set);

} // namespace vesikon::test
