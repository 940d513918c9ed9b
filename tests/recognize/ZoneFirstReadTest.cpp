// SPDX-License-Identifier: Apache-2.0
// A side whose machine-readable zone reads without a flaw is read from the
// zone alone, without the engine's pass over the page: the clerk must get
// the same kind, fields, marks and turn as from the whole pass.
#include "EngineReadTest.h"
#include "Printers.h"
#include "Synthetic.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "ocr/EngineHost.h"
#include "desk/Desk.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QDir>
#include <QPainter>
#include <QPolygonF>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

// The program's OCR without the look before the engine: every side goes
// through the engine's whole pass, as all of them did before.
class WholePassOcr final : public SideOcr {
public:
    int read(const QImage& grey, double dpi, SWords& phrases, QString& listing) override
    {
        return programOcr().read(grey, dpi, phrases, listing);
    }
    const ZoneReading* zone() const override { return programOcr().zone(); }
};

// What a read gave the clerk.
struct SideRead {
    SideResult report;
    std::array<QString, kFieldCount> texts;
    std::array<bool, kFieldCount> marks{};

    bool isMarked(Field f) const { return marks[size_t(f)]; }
};

// The fields that differ from one read of the same side to the next.
bool differsByRead(Field f)
{
    return f == Field::EDIT_ONYUZ || f == Field::EDIT_ARKAYUZ || f == Field::EDIT_KIMLIKID;
}

class ZoneFirstReadTest : public test::EngineReadTest {
protected:
    static SideRead read(const QImage& side, SideOcr& ocr)
    {
        SideRead out;
        Reading reading;
        HeadlessReadViews views;
        out.report = Desk(reading, views, nullptr, ocr)
                         .read({side, programState().scanResolution, ResolutionSource::Scan})
                         .side;
        for (int i = 0; i < kFieldCount; ++i) {
            out.texts[size_t(i)] = reading.text(Field(i));
            out.marks[size_t(i)] = reading.isMarked(Field(i));
        }
        return out;
    }

    static void expectSameReading(const SideRead& zoneFirst, const SideRead& whole)
    {
        EXPECT_EQ(zoneFirst.report.decision.kind, whole.report.decision.kind);
        EXPECT_EQ(zoneFirst.report.rotation, whole.report.rotation);
        for (int i = 0; i < kFieldCount; ++i) {
            const Field f = Field(i);
            if (differsByRead(f))
                continue;
            const std::string name = fieldInfo(f).name.toString().toStdString();
            EXPECT_EQ(zoneFirst.texts[size_t(i)], whole.texts[size_t(i)]) << name;
            EXPECT_EQ(zoneFirst.marks[size_t(i)], whole.marks[size_t(i)]) << name;
        }
    }
};

TEST_F(ZoneFirstReadTest, FlawlessZoneGivesWhatTheWholePassGives)
{
    // Passports and cards of two and three lines, each lying in a turn of
    // its own, at a scanner's resolutions.
    WholePassOcr wholePass;
    int fromZoneAlone = 0;
    for (const double dpi : {300.0, 150.0}) {
        programState().scanResolution = dpi;
        std::mt19937 rng(7);
        for (int n = 0; n < 4; ++n) {
            const bench::SyntheticDocument doc = bench::makeSyntheticDocument(dpi, 2.5, rng);
            ASSERT_FALSE(doc.image.isNull()) << "the zone font is missing";
            SCOPED_TRACE(doc.lines.join(u'\n').toStdString());
            const SideRead zoneFirst = read(doc.image, programOcr());
            const SideRead whole = read(doc.image, wholePass);
            expectSameReading(zoneFirst, whole);
            // Read from the zone alone, the side's phrases are its lines.
            if (int(zoneFirst.report.phrases.size()) == doc.lines.size()) {
                ++fromZoneAlone;
                for (qsizetype k = 0; k < doc.lines.size(); ++k)
                    EXPECT_EQ(zoneFirst.report.phrases[size_t(k)].text, doc.lines[k]);
            }
        }
    }
    EXPECT_GE(fromZoneAlone, 6) << "clean scans are read from their zone alone";
}

TEST_F(ZoneFirstReadTest, ZoneInDoubtIsReadWithTheEnginesPass)
{
    programState().scanResolution = 300;
    std::mt19937 rng(3);
    bench::SyntheticDocument doc;
    // A passport, whose document number starts the second zone line.
    while (doc.lines.size() != 2 || doc.lines[0].size() != 44)
        doc = bench::makeSyntheticDocument(300, 0, rng);
    ASSERT_FALSE(doc.image.isNull()) << "the zone font is missing";
    const QImage upright = doc.image;

    const SideRead clean = read(upright, programOcr());
    ASSERT_EQ(clean.report.decision.kind, DocumentKind::Passport);
    ASSERT_EQ(clean.report.phrases.size(), 2u) << clean.report.listing.toStdString();

    // A blot over the document number's first characters: the zone's digit
    // no longer fits, the page goes through the engine's whole pass and the
    // number is marked for the clerk, as it always was.
    const ZoneReading* zone = programOcr().zone();
    ASSERT_NE(zone, nullptr);
    const ZoneLine& second = zone->lines.at(1);
    const QPointF along = second.corners[1] - second.corners[0];
    const QPointF cells = along / std::hypot(along.x(), along.y()) * zone->pitch * 2.5;
    const QPointF grow = (second.corners[3] - second.corners[0]) * 0.2;
    QImage blotted = upright.convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&blotted);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({second.corners[0] - grow, second.corners[0] + cells - grow,
                                 second.corners[3] + cells + grow, second.corners[3] + grow}));
    }
    const SideRead doubtful = read(blotted, programOcr());
    WholePassOcr wholePass;
    const SideRead whole = read(blotted, wholePass);
    EXPECT_GT(doubtful.report.phrases.size(), 2u) << "the engine read the page";
    expectSameReading(doubtful, whole);
    EXPECT_TRUE(doubtful.isMarked(Field::EDIT_PASS_NO));
}

} // namespace
