// SPDX-License-Identifier: Apache-2.0
#include "ZoneReader.h"

#include "ZoneGlyphs.h"
#include "ZoneImage.h"
#include "ZoneLocate.h"
#include "ZoneMatch.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vesikon {

using namespace zonedetail;

QStringList ZoneReading::texts() const
{
    QStringList out;
    for (const ZoneLine& l : lines)
        out << l.text;
    return out;
}

namespace {

// A zone whose cells match the glyphs this well on average is taken without
// looking further; one below the lower mark is not trusted at all.
constexpr double kGoodZone = 0.8;
constexpr double kTrustedZone = 0.5;
// A zone this far off level (radians) is read again with the page levelled.
constexpr double kLevelEnough = 5 * M_PI / 180;
constexpr double kFarSlant = 20 * M_PI / 180;

// A cell whose glyph leads its best rival by less than this is in doubt.
// Measured over the sample zones and generated ones from 72 to 300 dpi: every
// misread cell led by less than 0.025, while a correct cell leads by less
// than 0.03 in about one of a hundred, nearly all of them below 100 dpi.
constexpr float kNarrowLead = 0.03f;

// Whether a cell of `field` reads other than its best-scoring glyph (a check
// digit or the position's class chose a runner-up).
bool takenBelowBest(const CheckedField& field, const QStringList& texts,
                    const std::vector<std::vector<CellScores>>& cells)
{
    for (const ZoneSpan& s : field.spans)
        for (int p = s.start; p < s.start + s.length; ++p) {
            if (size_t(s.line) >= cells.size() || size_t(p) >= cells[size_t(s.line)].size())
                return false;
            const CellScores& sc = cells[size_t(s.line)][size_t(p)];
            const int chosen = zoneSymbolIndex(texts[s.line][p]);
            if (chosen < 0)
                return false;
            for (float x : sc.score)
                if (x > sc.score[chosen])
                    return true;
        }
    return false;
}

// A check digit that fits vouches for every cell it covers and for itself,
// but not against a rival of the same check value modulo ten (G and Q, A and
// K and U, ...): swapping those leaves every check digit fitting, so such a
// cell keeps its doubt in `blind`. Nor does a digit vouch that was made to
// fit by taking a cell below its best glyph while another close reading of
// the field fits it too (`cells`: the scores the text was chosen from), nor
// one that close rivals of two cells or three would fit as well; the
// composite digit, whose sum weighs a field's cells as the field's own digit
// does, then vouches for none of them either. A zone failing two check
// digits or more was cut or read out of step, and one without a document
// code was cut or read in the wrong format: every cell of it is in doubt.
void vouchByCheckDigits(ZoneReading& reading, const std::vector<std::vector<bool>>& blind,
                        const std::vector<std::vector<CellScores>>& cells)
{
    const QStringList texts = reading.texts();
    if (zoneFormatOf(texts) == ZoneFormat::Unknown)
        return;
    std::vector<std::vector<bool>> doubted;
    for (const ZoneLine& line : reading.lines)
        doubted.push_back(line.doubtful);
    auto copy = [&](int line, int from, int count, const std::vector<bool>& to) {
        std::vector<bool>& d = reading.lines[size_t(line)].doubtful;
        for (int p = from; p < from + count && p < int(d.size()); ++p)
            d[size_t(p)] = p < int(to.size()) && to[size_t(p)];
    };
    int failing = 0;
    std::vector<CheckedField> unvouched;
    for (const CheckedField& f : checkedFields(texts)) {
        if (!checkPasses(f, texts)) {
            ++failing;
            continue;
        }
        if (takenBelowBest(f, texts, cells) && checkDigitFitsOtherReadings(f, texts, cells))
            continue;
        if (f.field != ZoneField::Composite && closeReadingsFitCheckDigit(f, texts, cells)) {
            unvouched.push_back(f);
            continue;
        }
        for (const ZoneSpan& s : f.spans)
            copy(s.line, s.start, s.length, blind[size_t(s.line)]);
        copy(f.checkLine, f.checkPos, 1, blind[size_t(f.checkLine)]);
    }
    for (const CheckedField& f : unvouched) {
        for (const ZoneSpan& s : f.spans)
            copy(s.line, s.start, s.length, doubted[size_t(s.line)]);
        copy(f.checkLine, f.checkPos, 1, doubted[size_t(f.checkLine)]);
    }
    if (failing >= 2 || !hasZoneDocumentCode(texts))
        for (ZoneLine& line : reading.lines)
            line.doubtful.assign(line.doubtful.size(), true);
}

int rotationOf(QPointF u)
{
    if (std::abs(u.x()) >= std::abs(u.y()))
        return u.x() > 0 ? 0 : 180;
    // Lines reading down the page: the page lies turned a quarter clockwise
    // and needs three more quarters to stand upright.
    return u.y() > 0 ? 270 : 90;
}

// The cells whose chosen symbol leads its best rival by less than
// kNarrowLead (or trails it, where a check digit chose a confusable
// runner-up); a cell without a zone character is one of them. With
// `sameCheckValue` only rivals whose check value equals the chosen one's
// modulo ten count.
std::vector<bool> narrowLeads(const std::vector<CellScores>& cells, const QString& text,
                              bool sameCheckValue = false)
{
    std::vector<bool> out(cells.size(), true);
    for (size_t p = 0; p < cells.size() && qsizetype(p) < text.size(); ++p) {
        const int chosen = zoneSymbolIndex(text[qsizetype(p)]);
        if (chosen < 0)
            continue;
        float rival = -1.0f;
        for (int k = 0; k < kZoneSymbols; ++k)
            if (k != chosen && (!sameCheckValue || (k % 36) % 10 == (chosen % 36) % 10))
                rival = std::max(rival, cells[p].score[k]);
        out[p] = cells[p].score[chosen] - rival < kNarrowLead;
    }
    return out;
}

// Whether `a` is the zone to take rather than `b`: a trusted one with a
// document code over one without (a line cut out of step, or a passport's
// read as a card's), else the one whose cells match better.
bool readsBetter(const ZoneReading& a, const ZoneReading& b)
{
    auto coded = [](const ZoneReading& z) {
        return z.meanScore >= kTrustedZone && hasZoneDocumentCode(z.texts());
    };
    if (coded(a) != coded(b))
        return coded(a);
    return a.meanScore > b.meanScore;
}

// A line matching this much worse than the zone's best is read again on the
// best one's grid.
constexpr double kWeakLine = 0.03;

// The lines of a zone are printed alike: the same pitch, from the same left
// margin. A line whose glyphs match clearly worse than the best line's (its
// cells found fewer or its grid followed off them) is read again on the best
// line's grid, moved across to it, and that reading is taken where it
// matches better.
void readLinesOnTheBestOnesGrid(Pages& pages, const std::vector<LineGeometry>& lines, int length,
                                std::vector<LineRead>& reads)
{
    size_t best = 0;
    for (size_t i = 1; i < reads.size(); ++i)
        if (reads[i].mean > reads[best].mean)
            best = i;
    const LineGeometry& grid = reads[best].geometry;
    for (size_t i = 0; i < reads.size(); ++i) {
        if (i == best || reads[i].mean >= reads[best].mean - kWeakLine)
            continue;
        const QPointF across = lines[i].origin - grid.origin;
        LineGeometry moved = grid;
        moved.origin = grid.origin + grid.v * (across.x() * grid.v.x() + across.y() * grid.v.y());
        LineRead again = readLine(pages, moved, length);
        qCDebug(lcZone) << "line" << i << "on the grid of line" << best << "mean" << again.mean
                        << "was" << reads[i].mean;
        if (again.mean > reads[i].mean)
            reads[i] = std::move(again);
    }
}

// Reads the zone lines `lines`, in reading order, as a zone of `format`.
ZoneReading readZoneLines(Pages& pages, const std::vector<LineGeometry>& lines, ZoneFormat format)
{
    const int length = zoneLineLength(format);
    ZoneReading reading;
    reading.format = format;
    reading.rotation = rotationOf(lines.front().u);
    std::vector<LineRead> reads;
    for (const LineGeometry& l : lines)
        reads.push_back(readLine(pages, l, length));
    readLinesOnTheBestOnesGrid(pages, lines, length, reads);
    double sum = 0;
    for (const LineRead& r : reads)
        sum += r.mean;
    reading.meanScore = sum / double(reads.size());
    settleByOwnGlyphs(format, reads);
    std::vector<std::vector<CellScores>> cells;
    for (const LineRead& r : reads)
        cells.push_back(r.cells);
    const QStringList texts = chooseZoneText(format, cells);
    if (lcZone().isDebugEnabled())
        for (size_t l = 0; l < cells.size(); ++l)
            for (size_t p = 0; p < cells[l].size(); ++p) {
                QString top;
                std::vector<int> order(kZoneSymbols);
                std::iota(order.begin(), order.end(), 0);
                std::sort(order.begin(), order.end(), [&](int a, int b) {
                    return cells[l][p].score[a] > cells[l][p].score[b];
                });
                for (int k = 0; k < 3; ++k)
                    top += QStringLiteral(" %1 %2")
                               .arg(kZoneAlphabet[order[size_t(k)]])
                               .arg(cells[l][p].score[order[size_t(k)]], 0, 'f', 3);
                qCDebug(lcZone) << "cell" << l << p << top;
            }
    std::vector<std::vector<bool>> blind;
    for (size_t i = 0; i < reads.size(); ++i) {
        const LineGeometry& g = reads[i].geometry;
        ZoneLine line;
        line.text = texts.value(int(i));
        line.cellScores = reads[i].best;
        line.glyphScores = cells[i];
        line.doubtful = narrowLeads(reads[i].cells, line.text);
        blind.push_back(narrowLeads(reads[i].cells, line.text, true));
        const QPointF left = g.origin + g.u * g.along(-0.5);
        const QPointF right = g.origin + g.u * g.along(length - 0.5);
        line.corners = {left - g.v * (g.height * g.scaleAt(-0.5)),
                        right - g.v * (g.height * g.scaleAt(length - 0.5)), right, left};
        reading.pitch += g.along(length - 1) / (length - 1) / double(reads.size());
        reading.lines.push_back(line);
    }
    vouchByCheckDigits(reading, blind, cells);
    return reading;
}

// The number of check digits the zone's text fails.
size_t failingDigits(const ZoneReading& zone)
{
    return failingZoneFields(zone.texts()).size();
}

// Reads the best few candidates, each the way round its glyphs match
// better, into `best` when they beat it; stops at a good zone.
void readCandidates(Pages& pages, const std::vector<ZoneCandidate>& candidates, int rotationHint,
                    std::optional<ZoneReading>& best)
{
    constexpr int kTried = 4;
    int tried = 0;
    for (const ZoneCandidate& z : candidates) {
        if (++tried > kTried)
            break;
        // The lines of a zone are printed alike: a line of fillers and few
        // capitals takes the glyph height of the others.
        double tallest = 0;
        for (const LineGeometry& l : z.lines)
            tallest = std::max(tallest, l.height);
        ZoneCandidate zone = z;
        for (LineGeometry& l : zone.lines)
            if (l.height < 0.85 * tallest)
                l.height = tallest;

        // Which way round: the direction whose glyphs match better; the
        // engine's finding settles a near tie.
        std::vector<LineGeometry> ways[2];
        ways[0] = zone.lines;
        for (auto it = zone.lines.rbegin(); it != zone.lines.rend(); ++it)
            ways[1].push_back(reversed(*it));
        double wayScore[2] = {0, 0};
        for (int w = 0; w < 2; ++w) {
            for (const LineGeometry& l : ways[w])
                wayScore[w] += directionScore(pages, l);
            wayScore[w] /= double(ways[w].size());
        }
        int way = wayScore[1] > wayScore[0] ? 1 : 0;
        if (std::abs(wayScore[1] - wayScore[0]) < 0.02 && rotationHint >= 0) {
            for (int w = 0; w < 2; ++w)
                if (rotationOf(ways[w].front().u) == rotationHint)
                    way = w;
        }

        ZoneReading reading = readZoneLines(pages, ways[way], z.format);
        // Lines found shorter than they are (a photographed passport whose
        // zone fades at one end) look like those of a card of 36
        // characters, cut out of step; where such a reading has no
        // document code, the lines are read as a passport's too, and that
        // reading is taken when it has one and fails fewer check digits.
        if (z.format == ZoneFormat::TD2 && !hasZoneDocumentCode(reading.texts())) {
            ZoneReading passport = readZoneLines(pages, ways[way], ZoneFormat::TD3);
            if (passport.meanScore >= kTrustedZone && hasZoneDocumentCode(passport.texts()) &&
                failingDigits(passport) < failingDigits(reading))
                reading = std::move(passport);
        }
        if (!best || readsBetter(reading, *best))
            best = reading;
        if (best->meanScore > kGoodZone)
            break;
    }
}

// Searches the page, turned back by `slant`, for zones running the way
// `rotationHint` says (across the page, or down it when the page is turned a
// quarter), and the other way too without a hint or `otherWayToo`; reads
// them into `best`.
void searchZone(Pages& pages, int rotationHint, double slant, std::optional<ZoneReading>& best,
                bool otherWayToo = false, float ink = kScanInk)
{
    const bool quarterFirst = rotationHint == 90 || rotationHint == 270;
    const int passes = rotationHint >= 0 && !otherWayToo ? 1 : 2;
    for (int pass = 0; pass < passes; ++pass) {
        if (best && best->meanScore > kGoodZone)
            break;
        const bool quarter = (pass == 1) != quarterFirst;
        // The way the engine found and the page as it lies are searched
        // thoroughly; the other way, the page turned askew and fainter
        // print quickly (a page without a zone, a Turkish card, pays little
        // for them).
        const bool quick = slant != 0 || (pass == 1 && rotationHint >= 0) || ink != kScanInk;
        readCandidates(pages, locateZones(pages.levels.front(), quarter, slant, quick, ink),
                       rotationHint, best);
    }
}

// How far the zone's lines lie off level or plumb (radians, clockwise on
// the page), whichever way round they read.
double slantOf(const ZoneReading& zone)
{
    const QPointF along = zone.lines.front().corners[1] - zone.lines.front().corners[0];
    const double angle = std::atan2(along.y(), along.x());
    const double quarter = M_PI / 2;
    return angle - quarter * std::round(angle / quarter);
}

// Glyphs matching this much worse on average are clearly worse.
constexpr double kClearlyWorse = 0.02;

// Whether the zone read again with the page levelled, `level`, is taken over
// the one read askew: it has to be trusted and keep a document code the
// other has; then the one failing fewer check digits is taken, and of two
// failing as many the levelled one unless its glyphs match clearly worse
// (a line cut out of step when levelled, its grid drifting off the glyphs).
bool levelReadsBetter(const ZoneReading& level, const ZoneReading& askew)
{
    if (level.meanScore < kTrustedZone)
        return false;
    const bool levelCoded = hasZoneDocumentCode(level.texts());
    const bool askewCoded = hasZoneDocumentCode(askew.texts());
    if (levelCoded != askewCoded)
        return levelCoded;
    const size_t levelFailing = failingDigits(level), askewFailing = failingDigits(askew);
    if (levelFailing != askewFailing)
        return levelFailing < askewFailing;
    return level.meanScore >= askew.meanScore - kClearlyWorse;
}

// Searches the page for a zone with print taken in down to `ink` (see
// inkMask): upright and the other way first, then levelled by the zone's
// own slant, then turned askew; reads it into `best`.
void searchPage(Pages& pages, int rotationHint, float ink, std::optional<ZoneReading>& best)
{
    // The engine's finding is tried first but not trusted alone: on a
    // two-page spread the facing page's text can stand upright while the
    // data page with the zone lies a quarter turned.
    searchZone(pages, rotationHint, 0, best, true, ink);
    // A zone lying well askew was followed in pieces, which can make a
    // shorter line of another format; searched again with the page turned
    // level by the zone's own slant, its rows are whole.
    if (const double slant = best ? slantOf(*best) : 0; std::abs(slant) > kLevelEnough) {
        std::optional<ZoneReading> level;
        searchZone(pages, best->rotation, slant, level, false, ink);
        if (level && levelReadsBetter(*level, *best))
            best = level;
    }
    // Rows are followed up to some 12 degrees off level; a page lying
    // further askew (a passport photographed on a table) is searched again
    // turned back by 20 degrees either way, which reaches some 30.
    for (const double slant : {kFarSlant, -kFarSlant})
        if (!best || best->meanScore <= kGoodZone)
            searchZone(pages, rotationHint, slant, best, false, ink);
}

// Where the field digits of the zone taken could not be settled one at a
// time, settles them together; every cell of a field so settled is left in
// doubt, since only the digits chose its reading.
void settleTogether(ZoneReading& zone)
{
    if (failingDigits(zone) == 0)
        return;
    std::vector<std::vector<CellScores>> cells;
    for (const ZoneLine& line : zone.lines)
        cells.push_back(line.glyphScores);
    const std::optional<DigitsSettledTogether> settled =
        settleCheckDigitsTogether(zone.texts(), cells);
    if (!settled)
        return;
    for (size_t i = 0; i < zone.lines.size(); ++i)
        zone.lines[i].text = settled->lines[qsizetype(i)];
    auto doubt = [&](int line, int pos) {
        std::vector<bool>& d = zone.lines[size_t(line)].doubtful;
        if (size_t(pos) < d.size())
            d[size_t(pos)] = true;
    };
    for (const CheckedField& f : checkedFields(settled->lines)) {
        if (std::find(settled->fields.begin(), settled->fields.end(), f.field) ==
            settled->fields.end())
            continue;
        for (const ZoneSpan& s : f.spans)
            for (int p = s.start; p < s.start + s.length; ++p)
                doubt(s.line, p);
        doubt(f.checkLine, f.checkPos);
    }
}

} // namespace

std::optional<ZoneReading> readZone(const QImage& image, int rotationHint)
{
    const std::vector<GlyphBank>& banks = glyphBanks();
    if (banks.empty() || image.isNull())
        return std::nullopt;
    Pages pages;
    pages.levels.push_back(toGrey(image));
    // A page whose coarsest look shows no band of zone-like print (a
    // Turkish card, a letter) is not searched further: the search through
    // every size, turn, slant and threshold costs a hundred milliseconds
    // and more, the look a few.
    const int band = zoneLikeRows(pages.levels.front());
    qCDebug(lcZone) << "coarse look: zone-like rows of" << band << "cells";
    if (band == 0)
        return std::nullopt;
    std::optional<ZoneReading> best;
    searchPage(pages, rotationHint, kScanInk, best);
    // Soft print (a photograph out of focus, a dim corner of it) breaks up
    // into crumbs at the threshold of a scan, and its rows are lost; where
    // no zone was found, it is looked for again in fainter print.
    if (!best || best->meanScore < kTrustedZone)
        searchPage(pages, rotationHint, kFaintInk, best);
    if (best && best->meanScore < kTrustedZone)
        return std::nullopt;
    if (best)
        settleTogether(*best);
    return best;
}

void prepareZoneReader()
{
    glyphBanks();
}

} // namespace vesikon
