// SPDX-License-Identifier: Apache-2.0
// The zone reader on the sample documents: synthetic flat-bed scans, public
// specimens of every kind of zone, and Turkish cards that have none.
#include "ocr/zone/ZoneReader.h"
#include "ocr/zone/ZoneLocate.h"

#include "Synthetic.h"
#include "support/SampleSets.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

// Whether every cell read wrong is one a clerk is shown as doubtful: it lies
// in a field whose check digit fails, or the reader doubts the cell itself.
// A wrong passport number, date or name must never pass unmarked.
void expectWrongCellsMarked(const Sample& s, const ZoneReading& zone)
{
    const QStringList read = zone.texts();
    std::vector<std::vector<bool>> marked;
    for (const ZoneLine& line : zone.lines)
        marked.push_back(line.doubtful);
    const std::vector<ZoneField> failing = doubtfulZoneFields(read);
    for (const CheckedField& f : checkedFields(read)) {
        if (std::find(failing.begin(), failing.end(), f.field) == failing.end())
            continue;
        for (const ZoneSpan& span : f.spans)
            for (int p = span.start; p < span.start + span.length; ++p)
                marked[size_t(span.line)][size_t(p)] = true;
        marked[size_t(f.checkLine)][size_t(f.checkPos)] = true;
    }
    for (int l = 0; l < s.lines.size() && l < read.size(); ++l)
        for (int p = 0; p < s.lines[l].size() && p < read[l].size(); ++p)
            if (read[l][p] != s.lines[l][p]) {
                EXPECT_TRUE(marked[size_t(l)][size_t(p)])
                    << s.name.toStdString() << ": unmarked wrong cell " << l << ":" << p << " "
                    << read[l].toStdString();
            }
}

void expectReadExactly(const std::vector<Sample>& samples)
{
    for (const Sample& s : samples) {
        // As the OCR engine hands it over: with the turn it found.
        const std::optional<ZoneReading> zone = readZone(QImage(s.path), s.rotation);
        ASSERT_TRUE(zone) << s.name.toStdString();
        EXPECT_EQ(zone->texts(), s.lines) << s.name.toStdString();
        EXPECT_EQ(zone->rotation, s.rotation) << s.name.toStdString();
        EXPECT_NEAR(zone->pitch, s.dpi / 10, 0.5) << s.name.toStdString();
        for (const ZoneLine& line : zone->lines)
            EXPECT_EQ(std::count(line.doubtful.begin(), line.doubtful.end(), true), 0)
                << s.name.toStdString() << ": a clean scan leaves no cell in doubt";
    }
}

TEST(ZoneReaderTest, SyntheticScansReadExactly)
{
    const std::vector<Sample> samples = sampleSet(testData(u"zone"_s));
    ASSERT_EQ(samples.size(), 6u);
    expectReadExactly(samples);
}

TEST(ZoneReaderTest, SyntheticCorpusReadsExactly)
{
    const QString corpus = externalSamples();
    if (corpus.isEmpty())
        GTEST_SKIP() << kNoSampleFolder;
    const std::vector<Sample> samples = sampleSet(corpus + u"/synth-zone"_s);
    ASSERT_EQ(samples.size(), 30u);
    expectReadExactly(samples);
}

// Public specimen images: small, photographed, some in other fonts than
// OCR-B. The figures are those reached; a drop fails.
TEST(ZoneReaderTest, PublicSpecimens)
{
    const QString corpus = externalSamples();
    if (corpus.isEmpty())
        GTEST_SKIP() << kNoSampleFolder;
    const std::vector<Sample> samples = sampleSet(corpus + u"/mrz"_s);
    ASSERT_EQ(samples.size(), 26u);
    int exact = 0, exactLines = 0, lines = 0;
    for (const Sample& s : samples) {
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
        expectWrongCellsMarked(s, *zone);
    }
    EXPECT_GE(exact, 24);
    EXPECT_GE(exactLines, 57);
}

TEST(ZoneReaderTest, CardsWithoutZoneGiveNone)
{
    std::vector<Sample> samples = sampleSet(testData(u"tr-card"_s));
    ASSERT_EQ(samples.size(), 4u);
    // The larger set too, when it is there.
    if (const QString corpus = externalSamples(); !corpus.isEmpty()) {
        const std::vector<Sample> more = sampleSet(corpus + u"/tr-card"_s);
        EXPECT_EQ(more.size(), 24u);
        samples.insert(samples.end(), more.begin(), more.end());
    }
    for (const Sample& s : samples) {
        // Without the engine's finding, so that both directions are searched.
        const std::optional<ZoneReading> zone = readZone(QImage(s.path));
        EXPECT_FALSE(zone) << s.name.toStdString() << ": "
                           << zone->texts().join(u'|').toStdString();
    }
}

TEST(ZoneReaderTest, QuarterTurnsReadTheSame)
{
    const QImage upright(testData(u"zone/belcika_02.jpg"_s));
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

// The page turned by `degrees` (clockwise) on white paper, as a photograph
// of a passport lying askew on the desk.
QImage askew(const QImage& page, double degrees)
{
    const QTransform turn = QTransform().rotate(degrees);
    const QRect bounds = turn.mapRect(page.rect());
    QImage out(bounds.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-bounds.topLeft());
    painter.setTransform(turn, true);
    painter.drawImage(0, 0, page);
    return out;
}

TEST(ZoneReaderTest, PagesLyingAskewReadTheSame)
{
    const QImage upright(testData(u"zone/pasaport_01.png"_s));
    ASSERT_FALSE(upright.isNull());
    const std::optional<ZoneReading> reference = readZone(upright, 0);
    ASSERT_TRUE(reference);
    // Past the rows' own reach (some 12 degrees) either way, and askew on a
    // page lying a quarter turned.
    for (const double degrees : {-24.0, -16.0, 16.0, 24.0, 90.0 + 18.0}) {
        const QImage photo = askew(upright, degrees);
        const int back = degrees > 45 ? 270 : 0;
        for (int hint : {-1, back}) {
            const std::optional<ZoneReading> zone = readZone(photo, hint);
            ASSERT_TRUE(zone) << degrees << " hint " << hint;
            EXPECT_EQ(zone->texts(), reference->texts()) << degrees << " hint " << hint;
            EXPECT_EQ(zone->rotation, back) << degrees << " hint " << hint;
        }
    }
}

// The coarsest look that spares a page without a zone the whole search sees
// the band of a zone however the page lies: turned, askew, photographed, in
// fainter print; and none on the sides of Turkish cards, whose title and
// background pattern run in rows too.
TEST(ZoneReaderTest, TheCoarseLookSeesEveryZoneAndNoneOnCards)
{
    using zonedetail::toGrey;
    using zonedetail::zoneLikeRows;
    const QImage passport(testData(u"zone/pasaport_01.png"_s));
    const QImage card(testData(u"zone/belcika_02.jpg"_s));
    ASSERT_FALSE(passport.isNull());
    ASSERT_FALSE(card.isNull());
    struct Case {
        std::string what;
        QImage image;
    };
    std::vector<Case> zones;
    for (int turn : {0, 90, 180, 270}) {
        zones.push_back({"passport turned " + std::to_string(turn),
                         passport.transformed(QTransform().rotate(turn))});
        zones.push_back({"card turned " + std::to_string(turn),
                         card.transformed(QTransform().rotate(turn))});
    }
    for (const double degrees : {-28.0, -16.0, 16.0, 28.0, 90.0 + 18.0, 180.0 + 24.0})
        zones.push_back({"passport askew " + std::to_string(degrees), askew(passport, degrees)});
    std::mt19937 rng(4711);
    for (const double dpi : {300.0, 150.0, 85.0})
        for (int i = 0; i < 3; ++i)
            zones.push_back({"photograph at " + std::to_string(dpi) + " dpi",
                             bench::makeSyntheticDocument(dpi, 20, rng,
                                                          bench::SyntheticFormat::Mixed, true)
                                 .image});
    for (const Case& c : zones) {
        ASSERT_FALSE(c.image.isNull()) << c.what;
        EXPECT_GE(zoneLikeRows(toGrey(c.image)), 20) << c.what;
    }
    for (const Sample& s : sampleSet(testData(u"tr-card"_s)))
        for (int turn : {0, 90, 180, 270})
            EXPECT_EQ(zoneLikeRows(toGrey(QImage(s.path).transformed(QTransform().rotate(turn)))), 0)
                << s.name.toStdString() << " turned " << turn;
}

// Passports photographed on a desk, as the zone benchmark makes them: turned
// by up to 20 degrees, seen at a slant, lit from one side, soft and
// compressed. Each case is the `index`-th photograph the benchmark's
// generator makes at `dpi` from its seed; the second at 300 dpi lies at a
// strong slant whose pitch changes along the lines, and its lines fall
// apart in pieces at the page's dark corner; the twelfth is so soft that its
// glyphs crumble at a scan's ink threshold. Below, soft look-alikes in
// the document numbers and names (the fifteenth at 100 dpi once read wrong
// without a mark) are told apart by the zone's own glyphs.
TEST(ZoneReaderTest, PhotographedPagesReadExactly)
{
    struct Case {
        double dpi;
        int index;
    };
    for (const Case c : {Case{300, 1}, Case{300, 3}, Case{300, 11}, Case{150, 0}, Case{120, 23},
                         Case{100, 2}, Case{100, 14}, Case{85, 19}}) {
        std::mt19937 rng(20240611);
        bench::SyntheticDocument doc;
        for (int i = 0; i <= c.index; ++i)
            doc = bench::makeSyntheticDocument(c.dpi, 20, rng, bench::SyntheticFormat::Mixed, true);
        ASSERT_FALSE(doc.image.isNull());
        const std::optional<ZoneReading> zone = readZone(doc.image, 0);
        ASSERT_TRUE(zone) << c.dpi << " dpi #" << c.index;
        EXPECT_EQ(zone->texts(), doc.lines) << c.dpi << " dpi #" << c.index;
        expectWrongCellsMarked({.name = u"photographed"_s, .lines = doc.lines}, *zone);
    }
}

// Photographs the benchmark's generator made, each kept for a fault it
// showed; each reads exactly, in its format, and any cell read wrong is
// marked.
TEST(ZoneReaderTest, KeptPhotographsReadExactly)
{
    struct Case {
        const char* file;
        ZoneFormat format;
        QStringList printed;
    };
    const Case cases[] = {
        // A passport at 72 dpi whose zone fades at the start of its lines:
        // they are found 36 characters long, as a card's, and read so they
        // fail; read as a passport's, they fit.
        {"zone-photo/faded-start-72dpi.png", ZoneFormat::TD3,
         {u"P<DEUOGUZ<<OMER<FARUK<<<<<<<<<<<<<<<<<<<<<<<"_s,
          u"06IZ46GI83BEL7011133<0011020<<<<<<<<<<<<<<<6"_s}},
        // A card at 85 dpi lying some 6 degrees off level: read again with
        // the page levelled, its second line drifts a cell out of step and
        // fails its check digits, so the reading askew, which fails none,
        // is kept.
        {"zone-photo/askew-85dpi.png", ZoneFormat::TD2,
         {u"I<TURBOZKURT<<GIZEM<<<<<<<<<<<<<<<<<"_s,
          u"0OO58544S8BEL8511238<4703273<<<<<<<4"_s}},
        // A passport at 72 dpi whose first line, found four cells short,
        // had its grid drift off the glyphs, its code and names read as
        // nonsense: read again on the second line's grid, it reads right.
        {"zone-photo/drifted-line-72dpi.png", ZoneFormat::TD3,
         {u"P<NLDMUELLER<<IBO<<<<<<<<<<<<<<<<<<<<<<<<<<<"_s,
          u"4604G552D1UTO1407053F451116097490344272<<<10"_s}},
        // A card at 100 dpi whose only D vouched for is the nationality's,
        // a picture of one cell: the soft O of SOZEN correlates with that
        // cell's noise about as well as with the zone's O. With the drawn D
        // counted in, the O reads O.
        {"zone-photo/soft-o-100dpi.png", ZoneFormat::TD1,
         {u"I<UTO802I2ZG568<<<<<<<<<<<<<<<"_s, u"8901088<2406215D<<<<<<<<<<<<<8"_s,
          u"OZTURK<<SOZEN<<<<<<<<<<<<<<<<<"_s}},
    };
    for (const Case& c : cases) {
        const QImage page(testData(QString::fromLatin1(c.file)));
        ASSERT_FALSE(page.isNull()) << c.file;
        const std::optional<ZoneReading> zone = readZone(page, 0);
        ASSERT_TRUE(zone) << c.file;
        EXPECT_EQ(zone->format, c.format) << c.file;
        EXPECT_EQ(zone->texts(), c.printed) << c.file;
        expectWrongCellsMarked({.name = QString::fromLatin1(c.file), .lines = c.printed}, *zone);
    }
}

// Scans of 72 to 90 dpi, a zone character 6 to 8 pixels wide, whose numbers
// are full of look-alikes (O and 0, S and 5, B and 8, Z and 2, I and 1):
// read exactly, and any cell read wrong is marked.
TEST(ZoneReaderTest, LookAlikesAtLowResolutionReadRight)
{
    struct Case {
        double dpi;
        int count; // the first documents the generator makes at `dpi`
    };
    for (const auto [dpi, count] : {Case{72, 5}, Case{80, 3}, Case{90, 3}}) {
        std::mt19937 rng(20240611);
        for (int i = 0; i < count; ++i) {
            const bench::SyntheticDocument doc = bench::makeSyntheticDocument(dpi, 2.5, rng);
            ASSERT_FALSE(doc.image.isNull());
            const std::optional<ZoneReading> zone = readZone(doc.image, 0);
            ASSERT_TRUE(zone) << dpi << " dpi #" << i;
            EXPECT_EQ(zone->texts(), doc.lines) << dpi << " dpi #" << i;
            expectWrongCellsMarked({.name = u"low resolution"_s, .lines = doc.lines}, *zone);
        }
    }
}

// A two-page spread whose facing page stands upright while the data page
// lies a quarter turned: the engine finds the page upright, the zone says
// otherwise.
TEST(ZoneReaderTest, ZoneTurnedAgainstTheEnginesFindingIsFound)
{
    const QImage upright(testData(u"zone/pasaport_01.png"_s));
    ASSERT_FALSE(upright.isNull());
    const std::optional<ZoneReading> reference = readZone(upright, 0);
    ASSERT_TRUE(reference);
    const QImage dataPage = upright.transformed(QTransform().rotate(90));
    // Upright print on the facing page: a card's worth of labels and values.
    const QImage facing(testData(u"tr-card/card01_front.png"_s));
    ASSERT_FALSE(facing.isNull());
    QImage spread(facing.width() + dataPage.width(), std::max(facing.height(), dataPage.height()),
                  QImage::Format_RGB32);
    spread.fill(Qt::white);
    QPainter painter(&spread);
    painter.drawImage(0, 0, facing);
    painter.drawImage(facing.width(), 0, dataPage);
    painter.end();
    const std::optional<ZoneReading> zone = readZone(spread, 0);
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->texts(), reference->texts());
    EXPECT_EQ(zone->rotation, 270);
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
