// SPDX-License-Identifier: Apache-2.0
// Zones read through the whole pipeline with the real engine where a cover
// or a layout of its own stands in the way: a red stamp across a passport's
// zone leaves a passport, its fields read where the stamp leaves them
// readable and marked where not; the French card's own zone is read into
// the reading fields.
#include "EngineReadTest.h"
#include "Synthetic.h"
#include "TextOutlines.h"
#include "acquire/ImageFiles.h"
#include "acquire/ImageOps.h"
#include "app/Fields.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "ocr/zone/ZoneReader.h"
#include "recognize/FieldChecks.h"
#include "desk/Desk.h"
#include "support/SampleSets.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTransform>
#include <gtest/gtest.h>
#include <random>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

class ZoneUnderCoverTest : public test::EngineReadTest {
protected:
    void TearDown() override
    {
        programState().nationalityIntoBirthplace = true;
        programState().scanResolution = 300;
        EngineReadTest::TearDown();
    }

    struct Read {
        SideResult report;
        Reading reading;
    };

    static std::unique_ptr<Read> read(const QImage& side)
    {
        auto out = std::make_unique<Read>();
        HeadlessReadViews views;
        out->report = Desk(out->reading, views, nullptr, programOcr())
                           .read({side, programState().scanResolution, ResolutionSource::Scan})
                           .side;
        return out;
    }

    // Every expected field right, or marked for the clerk; how many right.
    static int expectRightOrMarked(const Reading& reading, const QJsonObject& expected,
                                   const std::string& what)
    {
        int right = 0;
        for (auto f = expected.begin(); f != expected.end(); ++f) {
            const std::optional<Field> field = fieldByName(f.key());
            if (!field)
                continue;
            const QString got = reading.text(*field);
            if (got == f.value().toString()) {
                ++right;
                continue;
            }
            EXPECT_TRUE(got.isEmpty() || reading.isMarked(*field))
                << what << ": " << f.key().toStdString() << " \""
                << f.value().toString().toStdString() << "\" read as \"" << got.toStdString()
                << "\" and not marked";
        }
        return right;
    }
};

QJsonObject expectedOf(const QString& sample)
{
    QFile file(test::testData(u"zone/ground_truth.json"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll())
        .object()[u"images"_s]
        .toObject()[sample]
        .toObject()[u"fields"_s]
        .toObject();
}

// A red stamp, "SPECIMEN" in a frame, turned by `degrees`, its middle at
// `centre`, its capitals `cap` pixels high; the ink lets what lies under
// it show through as a stamp's does.
void stamp(QImage& page, QPointF centre, double cap, double degrees, int alpha)
{
    const bench::TextOutlines& font = bench::TextOutlines::sans(true);
    const QString word = u"SPECIMEN"_s;
    const double width = font.width(word, cap);
    QPainterPath text = font.path(word, cap).translated(-width / 2, cap / 2);
    QPainterPath frame;
    frame.addRect(QRectF(-width / 2 - cap * 0.4, -cap * 0.9, width + cap * 0.8, cap * 1.8));
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(centre);
    p.rotate(degrees);
    const QColor red(205, 35, 45, alpha);
    p.fillPath(text, red);
    p.strokePath(frame, QPen(red, cap * 0.12));
}

TEST_F(ZoneUnderCoverTest, StampedPassportStaysAPassportItsCoveredFieldsMarked)
{
    ASSERT_TRUE(bench::TextOutlines::sans(true).usable()) << "the stamp's font is missing";
    programState().nationalityIntoBirthplace = false;
    struct Cover {
        const char* name;
        double across;  // where along the zone the stamp stands, 0..1
        double down;    // ... and across its lines: 0 the first, 1 the last
        double capInLines; // capitals' height in zone line heights
        double degrees;
        int alpha;
    };
    // From a light stamp over the names to a heavy one over both lines.
    const Cover covers[] = {
        {"light, over the names", 0.35, 0.0, 1.2, -4, 150},
        {"heavy, across both lines", 0.5, 0.5, 2.2, -8, 230},
        {"heavy, over the dates", 0.45, 1.0, 1.6, 6, 240},
    };
    for (const QString& sample : {u"pasaport_01.png"_s, u"pasaport_02.jpg"_s}) {
        const QJsonObject expected = expectedOf(sample);
        ASSERT_FALSE(expected.isEmpty()) << sample.toStdString();
        const QImage clean = loadImageFile(test::testData(u"zone/"_s + sample));
        programState().scanResolution = 300;
        const std::optional<ZoneReading> zone = readZone(image::toGrey(clean), -1);
        ASSERT_TRUE(zone.has_value()) << sample.toStdString();
        const ZoneLine& first = zone->lines.front();
        const ZoneLine& last = zone->lines.back();
        const double lineHeight = QLineF(first.corners[0], first.corners[3]).length();
        for (const Cover& c : covers) {
            const std::string what = sample.toStdString() + ", " + c.name;
            const QPointF top = first.corners[0] + (first.corners[1] - first.corners[0]) * c.across;
            const QPointF bottom = last.corners[3] + (last.corners[2] - last.corners[3]) * c.across;
            const QPointF centre = top + (bottom - top) * (0.15 + 0.7 * c.down);
            QImage stamped = clean.convertToFormat(QImage::Format_RGB32);
            stamp(stamped, centre, lineHeight * c.capInLines, c.degrees, c.alpha);
            // VESIKON_KEEP_STAMPED=DIR keeps the stamped pages to look at.
            if (!qEnvironmentVariableIsEmpty("VESIKON_KEEP_STAMPED"))
                stamped.save(qEnvironmentVariable("VESIKON_KEEP_STAMPED") + u'/' +
                             QString::fromStdString(what).replace(u' ', u'_') + u".png"_s);
            const auto r = read(stamped);
            // Never another kind: the lines keep the shape of a zone.
            EXPECT_EQ(r->reading.text(Field::EDIT_BELGETIPI), u"PASAPORT") << what;
            const int right = expectRightOrMarked(r->reading, expected, what);
            std::printf("%s: %d of %d fields right\n", what.c_str(), right, int(expected.size()));
        }
    }
}

TEST_F(ZoneUnderCoverTest, FrenchCardIsReadIntoTheReadingFields)
{
    int exact = 0, documents = 0;
    for (const double dpi : {300.0, 200.0}) {
        programState().scanResolution = dpi;
        std::mt19937 rng(11);
        for (int n = 0; n < 3; ++n) {
            const bench::SyntheticDocument doc =
                bench::makeSyntheticDocument(dpi, 1.5, rng, bench::SyntheticFormat::FrenchTd2);
            ASSERT_FALSE(doc.image.isNull()) << "the zone font is missing";
            const std::string what = doc.lines.join(u'\n').toStdString();
            const auto r = read(doc.image);
            ++documents;
            QJsonObject expected;
            for (const auto& [name, value] : doc.fields)
                expected.insert(name, value);
            EXPECT_EQ(r->reading.text(Field::EDIT_BELGETIPI), u"Fransız Kimliği") << what;
            if (expectRightOrMarked(r->reading, expected, what) == int(expected.size()))
                ++exact;
            EXPECT_TRUE(r->reading.text(Field::EDIT_PASS_EXPIRE).isEmpty()) << what;
        }
    }
    EXPECT_GE(exact, documents - 1) << "the drawn cards read exactly";
}

} // namespace
