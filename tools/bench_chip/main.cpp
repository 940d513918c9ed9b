// SPDX-License-Identifier: Apache-2.0
// vesikon-bench-chip: times full reads of the chip of the document in a
// card reader.
//
//   vesikon-bench-chip --zone-text "LINE1|LINE2[|LINE3]" [--reader NAME]
//                      [--csca FILE_OR_DIR] [--runs R]
//
// Each run connects to the card and reads it as vesikon-read --chip does:
// access control (PACE where offered, else BAC), EF.COM, DG1, DG2, DG11
// where listed, EF.SOD and passive authentication. Prints the median and
// the best of R runs (default 5), in all and per stage, with the size of
// the face read. For the virtual test card: eval "$(scripts/start-pcscd
// DIR)", then tests/chip/vcard.py --port PORT --chip CHIP_DIR in the
// background.
#include "ToolCommandLine.h"
#include "chip/ChipReader.h"
#include "chip/PcscTerminal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vesikon::chip;

namespace {

const char* const kUsage =
    "usage: vesikon-bench-chip --zone-text \"LINE1|LINE2[|LINE3]\" [--reader NAME]\n"
    "                          [--csca FILE_OR_DIR] [--runs R]\n";

struct Times {
    std::vector<double> total, connect, access, files, verification;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double best(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

void print(const char* what, const std::vector<double>& v)
{
    std::printf("%-22s median %6.3f s   best %6.3f s\n", what, median(v), best(v));
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto done = vesikon::tools::answerToolCommandLine(
            argc, argv,
            {"vesikon-bench-chip", kUsage, {"--zone-text", "--reader", "--csca", "--runs"}, {}}))
        return *done;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString zone, reader, csca;
    int runs = 5;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--zone-text")
            zone = args[i + 1];
        else if (args[i] == u"--reader")
            reader = args[i + 1];
        else if (args[i] == u"--csca")
            csca = args[i + 1];
        else if (args[i] == u"--runs")
            runs = std::max(1, args[i + 1].toInt());
    }
    const std::optional<AccessKey> key = accessKeyFromZone(zone.split(u'|'));
    if (!key) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    ChipReadOptions options;
    options.key = *key;
    options.trust = TrustStore::load(csca);

    Times times;
    qsizetype faceBytes = 0;
    QString verdict;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        PcscTerminal terminal;
        std::unique_ptr<CardChannel> card;
        try {
            card = terminal.connect(reader, 3000);
        } catch (const ChipError& e) {
            std::fprintf(stderr, "vesikon-bench-chip: %s\n", e.what());
            return 1;
        }
        const double connected = double(clock.nsecsElapsed()) / 1e9;
        const ChipReading reading = readChip(*card, options);
        card.reset();
        if (!reading.read) {
            std::fprintf(stderr, "vesikon-bench-chip: %s\n", reading.message.toUtf8().constData());
            return 1;
        }
        times.total.push_back(double(clock.nsecsElapsed()) / 1e9);
        times.connect.push_back(connected);
        times.access.push_back(reading.accessSeconds);
        times.files.push_back(reading.filesSeconds);
        times.verification.push_back(reading.verificationSeconds);
        faceBytes = reading.groups.count(2) ? reading.groups.at(2).size() : 0;
        verdict = verdictName(reading.authentication.verdict) + u' ' + accessName(reading.access);
    }
    std::printf("%d runs, %s, DG2 of %lld bytes\n", runs, verdict.toUtf8().constData(),
                static_cast<long long>(faceBytes));
    print("full read", times.total);
    print("  connecting", times.connect);
    print("  access control", times.access);
    print("  files", times.files);
    print("  verification", times.verification);
    return 0;
}
