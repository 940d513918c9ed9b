// The zone reader on the sample documents: synthetic flat-bed scans, public
// specimens of every kind of zone, and Turkish cards that have none.
#include "ocr/zone/ZoneReader.h"

#include "ZoneSamples.h"

#include <QImage>
#include <QRandomGenerator>
#include <QTransform>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

// Whether every field with a check digit that was read wrong is one a clerk
// is shown as doubtful: a wrong passport number or date must never pass
// unmarked.
void expectWrongFieldsMarked(const ZoneSample& s, const QStringList& read)
{
    const std::vector<ZoneField> doubtful = doubtfulZoneFields(read);
    for (const CheckedField& f : checkedFields(s.lines)) {
        QString truth, got;
        for (const ZoneSpan& span : f.spans) {
            truth += s.lines[span.line].mid(span.start, span.length);
            got += read.value(span.line).mid(span.start, span.length);
        }
        truth += s.lines[f.checkLine][f.checkPos];
        got += read.value(f.checkLine).mid(f.checkPos, 1);
        if (got != truth) {
            EXPECT_NE(std::find(doubtful.begin(), doubtful.end(), f.field), doubtful.end())
                << s.name.toStdString() << ": unmarked wrong " << got.toStdString();
        }
    }
}

TEST(ZoneReaderTest, SyntheticScansReadExactly)
{
    const std::vector<ZoneSample> samples = zoneSamples(u"synth-zone"_s);
    ASSERT_EQ(samples.size(), 30u);
    for (const ZoneSample& s : samples) {
        // As the OCR engine hands it over: with the turn it found.
        const std::optional<ZoneReading> zone = readZone(QImage(s.path), s.rotation);
        ASSERT_TRUE(zone) << s.name.toStdString();
        EXPECT_EQ(zone->texts(), s.lines) << s.name.toStdString();
        EXPECT_EQ(zone->rotation, s.rotation) << s.name.toStdString();
        EXPECT_NEAR(zone->pitch, s.dpi / 10, 0.5) << s.name.toStdString();
    }
}

// Public specimen images: small, photographed, some in other fonts than
// OCR-B. The figures are those reached; a drop fails.
TEST(ZoneReaderTest, PublicSpecimens)
{
    const std::vector<ZoneSample> samples = zoneSamples(u"mrz"_s);
    ASSERT_EQ(samples.size(), 26u);
    int exact = 0, exactLines = 0, lines = 0;
    for (const ZoneSample& s : samples) {
        const std::optional<ZoneReading> zone = readZone(QImage(s.path), s.rotation);
        lines += int(s.lines.size());
        if (!zone) {
            ADD_FAILURE() << s.name.toStdString() << ": no zone";
            continue;
        }
        const QStringList read = zone->texts();
        exact += read == s.lines ? 1 : 0;
        for (int i = 0; i < s.lines.size(); ++i)
            exactLines += read.value(i) == s.lines[i] ? 1 : 0;
        expectWrongFieldsMarked(s, read);
    }
    EXPECT_GE(exact, 24);
    EXPECT_GE(exactLines, 57);
}

TEST(ZoneReaderTest, CardsWithoutZoneGiveNone)
{
    const std::vector<ZoneSample> samples = zoneSamples(u"tr-card"_s);
    ASSERT_EQ(samples.size(), 24u);
    for (const ZoneSample& s : samples) {
        // Without the engine's finding, so that both directions are searched.
        const std::optional<ZoneReading> zone = readZone(QImage(s.path));
        EXPECT_FALSE(zone) << s.name.toStdString() << ": "
                           << zone->texts().join(u'|').toStdString();
    }
}

TEST(ZoneReaderTest, QuarterTurnsReadTheSame)
{
    const QString path = QStringLiteral(VESIKON_SAMPLES_DIR) + u"/synth-zone/belcika_05.jpg"_s;
    const QImage upright(path);
    ASSERT_FALSE(upright.isNull());
    const std::optional<ZoneReading> reference = readZone(upright);
    ASSERT_TRUE(reference);
    for (int turn : {90, 180, 270}) {
        // Turned clockwise by `turn`: the turn back is the rest of the circle.
        const QImage turned = upright.transformed(QTransform().rotate(turn));
        for (int hint : {-1, (360 - turn) % 360}) {
            const std::optional<ZoneReading> zone = readZone(turned, hint);
            ASSERT_TRUE(zone) << turn;
            EXPECT_EQ(zone->texts(), reference->texts()) << turn << " hint " << hint;
            EXPECT_EQ(zone->rotation, (360 - turn) % 360) << turn << " hint " << hint;
        }
    }
}

TEST(ZoneReaderTest, PagesWithoutTextGiveNone)
{
    EXPECT_FALSE(readZone(QImage()));
    QImage white(1200, 800, QImage::Format_Grayscale8);
    white.fill(255);
    EXPECT_FALSE(readZone(white));
    QImage noise(1200, 800, QImage::Format_Grayscale8);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.scanLine(y)[x] = uchar(random.bounded(256));
    EXPECT_FALSE(readZone(noise));
    // A few pixels only.
    EXPECT_FALSE(readZone(white.copy(0, 0, 3, 2)));
}

} // namespace
