// SPDX-License-Identifier: Apache-2.0
#include "ZoneMatch.h"

#include <algorithm>
#include <cmath>

namespace vesikon::zonedetail {

const Grey& Pages::levelFor(double pitch, double& factor)
{
    size_t level = 0;
    factor = 1;
    while (pitch / factor > 1.6 * kPitch) {
        if (level + 1 >= levels.size()) {
            // A level too small to sample from is never made.
            if (std::min(levels.back().w, levels.back().h) < 32)
                break;
            levels.push_back(halve(levels.back()));
        }
        ++level;
        factor *= 2;
    }
    return levels[level];
}

Strip sampleStrip(Pages& pages, const LineGeometry& line, int firstCell, int cellCount,
                  double heightFactor)
{
    Strip s;
    s.w = cellCount * kPitch + 2 * kMargin;
    s.v.resize(size_t(s.w) * kStripHeight);
    double factor = 1;
    const Grey& g = pages.levelFor(line.pitch, factor);
    const double across = line.height * heightFactor / kGlyphHeight;
    const double baseY = kShiftY + kBaseline;
    // Where each column of the strip lies along the line, and how large the
    // print is there.
    std::vector<double> along(size_t(s.w)), scale(size_t(s.w));
    for (int x = 0; x < s.w; ++x) {
        const double cell = (x + 0.5 - kMargin) / kPitch + firstCell - 0.5;
        along[size_t(x)] = line.along(cell);
        scale[size_t(x)] = std::max(0.25, line.scaleAt(cell));
    }
    for (int y = 0; y < kStripHeight; ++y) {
        const double a = (y + 0.5 - baseY) * across;
        for (int x = 0; x < s.w; ++x) {
            const QPointF p =
                line.origin + line.u * along[size_t(x)] + line.v * (a * scale[size_t(x)]);
            // Pixel centres of a halved level: (x + 0.5) / f - 0.5.
            const float grey =
                sample(g, (p.x() + 0.5) / factor - 0.5, (p.y() + 0.5) / factor - 0.5);
            s.v[size_t(y) * size_t(s.w) + size_t(x)] = 255.0f - grey;
        }
    }
    // Paper at 0 and ink at 1, whatever the exposure.
    std::vector<float> sorted = s.v;
    const auto paperAt = sorted.begin() + ptrdiff_t(sorted.size() / 10);
    std::nth_element(sorted.begin(), paperAt, sorted.end());
    const float paper = *paperAt;
    const auto inkAt = sorted.begin() + ptrdiff_t(sorted.size() * 97 / 100);
    std::nth_element(paperAt, inkAt, sorted.end());
    const float ink = *inkAt;
    const float span = std::max(ink - paper, 1.0f);
    for (float& x : s.v)
        x = std::clamp((x - paper) / span, 0.0f, 1.0f);
    return s;
}

namespace {

struct CellMatch {
    CellScores scores;
    float best = 0;
    int dx = 0;
    int dy = 0;
};

// Correlates the window of cell `cell` (index in the strip) with every glyph
// of `bank` at every shift up to `shiftX` and `shiftY`, keeping each glyph's
// best.
CellMatch matchCell(const Strip& s, int cell, const GlyphBank& bank, int shiftX, int shiftY)
{
    CellMatch m;
    for (float& x : m.scores.score)
        x = -1;
    const int left = kMargin + cell * kPitch - (kWindowWidth - kPitch) / 2;
    float window[kWindowSize];
    float bestAll = -2;
    for (int dy = -shiftY; dy <= shiftY; ++dy) {
        for (int dx = -shiftX; dx <= shiftX; ++dx) {
            const int x0 = left + dx;
            const int y0 = kShiftY + dy;
            if (x0 < 0 || x0 + kWindowWidth > s.w)
                continue;
            double sum = 0, sumSq = 0;
            for (int y = 0; y < kWindowHeight; ++y) {
                const float* row = &s.v[size_t(y0 + y) * size_t(s.w) + size_t(x0)];
                for (int x = 0; x < kWindowWidth; ++x) {
                    const float f = row[x];
                    window[y * kWindowWidth + x] = f;
                    sum += f;
                    sumSq += double(f) * f;
                }
            }
            const double var = sumSq - sum * sum / kWindowSize;
            // A blank window matches nothing.
            if (var < 0.5)
                continue;
            const float inv = float(1.0 / std::sqrt(var));
            for (int i = 0; i < kZoneSymbols; ++i) {
                const float* t = bank.glyphs[size_t(i)].v.data();
                // Eight running sums, so that the compiler can keep them in
                // one vector register.
                float part[8] = {};
                int k = 0;
                for (; k + 8 <= kWindowSize; k += 8)
                    for (int j = 0; j < 8; ++j)
                        part[j] += window[k + j] * t[k + j];
                float d = 0;
                for (; k < kWindowSize; ++k)
                    d += window[k] * t[k];
                for (float x : part)
                    d += x;
                d *= inv;
                if (d > m.scores.score[i])
                    m.scores.score[i] = d;
                if (d > bestAll) {
                    bestAll = d;
                    m.dx = dx;
                    m.dy = dy;
                }
            }
        }
    }
    m.best = std::max(bestAll, 0.0f);
    return m;
}

// Mean best correlation, plus its lead over the runner-up, over every
// `step`-th cell: the measure that picks the reading direction, blur, stroke
// weight and glyph height.
double sampledScore(const Strip& s, int cells, const GlyphBank& bank, int step)
{
    double sum = 0;
    int n = 0;
    for (int c = 0; c < cells; c += step, ++n) {
        const CellMatch m = matchCell(s, c, bank, 2, 2);
        float second = -1;
        for (float x : m.scores.score)
            if (x < m.best && x > second)
                second = x;
        // A blur that matches every glyph alike is no good: the lead over
        // the runner-up counts as much as the match itself.
        sum += 2 * m.best - second;
    }
    return n ? sum / n : 0;
}

// The window of strip cell `cell` at a shift.
void windowAt(const Strip& s, int cell, int dx, int dy, float* window)
{
    const int x0 = std::clamp(kMargin + cell * kPitch - (kWindowWidth - kPitch) / 2 + dx, 0,
                              s.w - kWindowWidth);
    const int y0 = std::clamp(kShiftY + dy, 0, kStripHeight - kWindowHeight);
    for (int y = 0; y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x)
            window[y * kWindowWidth + x] = s.v[size_t(y0 + y) * size_t(s.w) + size_t(x0 + x)];
}

// Best normalised correlation of a cell with one picture (zero mean, unit
// length), within a pixel of the shift where its best glyph sat.
float correlate(const LineRead& line, int pos, const std::vector<float>& picture)
{
    float best = -1;
    float window[kWindowSize];
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            windowAt(line.strip, line.stripCell + pos, line.dx[size_t(pos)] + dx,
                     line.dy[size_t(pos)] + dy, window);
            double sum = 0, sumSq = 0, dot = 0;
            for (int k = 0; k < kWindowSize; ++k) {
                sum += window[k];
                sumSq += double(window[k]) * window[k];
                dot += double(window[k]) * picture[size_t(k)];
            }
            const double var = sumSq - sum * sum / kWindowSize;
            if (var < 0.5)
                continue;
            best = std::max(best, float(dot / std::sqrt(var)));
        }
    return best;
}

// Moves the cell grid of `line` onto the glyphs where `matches` (cells
// `first` on of the line) found them; false when it was on them already or
// too few cells matched to tell.
bool followDrift(LineGeometry& line, const std::vector<CellMatch>& matches, int first)
{
    // Where each well-matched glyph sits along the line, by its cell.
    std::vector<std::pair<double, double>> at;
    for (size_t c = 0; c < matches.size(); ++c) {
        if (matches[c].best < 0.5)
            continue;
        const double k = first + double(c);
        at.push_back({k, line.along(k + double(matches[c].dx) / kPitch)});
    }
    if (at.size() < 5)
        return false;
    // Least squares t = a + b k (+ c k^2 with enough cells spread along the
    // line).
    double kMin = at.front().first, kMax = at.back().first;
    const bool curved = at.size() >= 12 && kMax - kMin >= 15;
    const int n = curved ? 3 : 2;
    double m[3][4] = {};
    for (const auto& [k, t] : at) {
        const double pw[3] = {1, k, k * k};
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                m[i][j] += pw[i] * pw[j];
            m[i][3] += pw[i] * t;
        }
    }
    double coef[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        int pivot = i;
        for (int r = i + 1; r < n; ++r)
            if (std::abs(m[r][i]) > std::abs(m[pivot][i]))
                pivot = r;
        std::swap(m[i], m[pivot]);
        if (std::abs(m[i][i]) < 1e-9)
            return false;
        for (int r = 0; r < n; ++r) {
            if (r == i)
                continue;
            const double f = m[r][i] / m[i][i];
            for (int j = i; j < 4; ++j)
                m[r][j] -= f * m[i][j];
        }
    }
    for (int i = 0; i < n; ++i)
        coef[i] = m[i][3] / m[i][i];
    if (coef[1] <= 0)
        return false;
    LineGeometry moved = line;
    moved.origin += line.u * coef[0];
    moved.pitch = coef[1];
    moved.growth = 2 * coef[2] / coef[1];
    // A pitch changing by more than a third along a zone line is no
    // perspective but a misfit.
    if (std::abs(moved.growth) * 44 > 0.35)
        return false;
    // How far the grid moves at the cells looked at, in canonical pixels.
    double shift = 0;
    for (double k : {double(first), double(first) + double(matches.size()) - 1,
                     (2.0 * first + double(matches.size()) - 1) / 2})
        shift = std::max(shift, std::abs(moved.along(k) - line.along(k)) /
                                    (line.pitch * line.scaleAt(k)) * kPitch);
    qCDebug(lcZone) << "drift: shift" << shift << "pitch" << moved.pitch << "growth"
                    << moved.growth;
    if (shift < 0.75)
        return false;
    line = moved;
    return true;
}

// How a line is printed: the glyph bank of its font, blur and stroke weight,
// and the factor its glyph height is sampled at.
struct LinePrint {
    size_t font = 0;
    size_t bank = 0;
    double heightFactor = 1;
};

// Font, blur, stroke weight and glyph height, chosen one after the other on
// every third of the `count` cells from `first`. Another font than OCR-B
// has to match clearly better to be taken.
LinePrint choosePrint(Pages& pages, const LineGeometry& line, int first, int count)
{
    const std::vector<GlyphBank>& banks = glyphBanks();
    size_t font = kOcrB, sigma = 1, weight = 0;
    double heightFactor = 1;
    Strip s = sampleStrip(pages, line, first, count, 1.0);
    double best = sampledScore(s, count, banks[bankIndex(kOcrB, sigma, 0)], 3);
    for (size_t f = 0; f < kFonts; ++f) {
        if (f == kOcrB || !banks[bankIndex(f, sigma, 0)].valid)
            continue;
        const double score = sampledScore(s, count, banks[bankIndex(f, sigma, 0)], 3);
        if (score > best + 0.05) {
            best = score;
            font = f;
        }
    }
    for (size_t i = 0; i < std::size(kSigmas); ++i) {
        if (i == sigma)
            continue;
        const double score = sampledScore(s, count, banks[bankIndex(font, i, 0)], 3);
        if (score > best) {
            best = score;
            sigma = i;
        }
    }
    for (size_t i = 1; i < std::size(kWeights); ++i) {
        const double score = sampledScore(s, count, banks[bankIndex(font, sigma, i)], 3);
        if (score > best) {
            best = score;
            weight = i;
        }
    }
    for (double f : {0.88, 0.94, 1.06, 1.12}) {
        Strip t = sampleStrip(pages, line, first, count, f);
        const double score = sampledScore(t, count, banks[bankIndex(font, sigma, weight)], 3);
        if (score > best) {
            best = score;
            heightFactor = f;
        }
    }
    return {font, bankIndex(font, sigma, weight), heightFactor};
}

// Of the cells matched, the first of the `length` in a row that match best,
// and the sum of their best scores.
std::pair<int, double> bestRunOfCells(const std::vector<CellMatch>& matches, int length)
{
    int start = 0;
    double bestSum = -1;
    for (int s0 = 0; s0 + length <= int(matches.size()); ++s0) {
        double sum = 0;
        for (int c = s0; c < s0 + length; ++c)
            sum += matches[size_t(c)].best;
        if (sum > bestSum) {
            bestSum = sum;
            start = s0;
        }
    }
    return {start, bestSum};
}

} // namespace

LineRead readLine(Pages& pages, LineGeometry line, int length)
{
    const std::vector<GlyphBank>& banks = glyphBanks();
    // Cells to look at: those located and, when fewer than the format has,
    // as many more on either side.
    const int missing = std::max(0, length - line.cells);
    const int first = -missing;
    const int count = std::max(line.cells, length) + missing;

    const LinePrint print = choosePrint(pages, line, first, count);
    const double heightFactor = print.heightFactor;
    const GlyphBank& bank = banks[print.bank];

    // Up to three passes: each follows the drift of the glyphs against the
    // cell grid that the one before shows. The glyphs' places along the line
    // are fitted with a pitch that changes evenly along it (a line seen at a
    // slant) where enough cells match.
    std::vector<CellMatch> matches;
    Strip strip;
    for (int pass = 0; pass < 3; ++pass) {
        strip = sampleStrip(pages, line, first, count, heightFactor);
        matches.clear();
        for (int c = 0; c < count; ++c)
            matches.push_back(matchCell(strip, c, bank, kShiftX, kShiftY));
        if (pass == 2 || !followDrift(line, matches, first))
            break;
    }
    const auto [start, bestSum] = bestRunOfCells(matches, length);
    qCDebug(lcZone) << "line: cells" << line.cells << "pitch" << line.pitch << "growth"
                    << line.growth << "height" << line.height << "font" << print.font << "blur"
                    << bank.sigma << "weight" << bank.weight << "height factor" << heightFactor
                    << "start" << first + start << "mean" << bestSum / length;
    LineRead r;
    for (int c = start; c < start + length; ++c) {
        r.cells.push_back(matches[size_t(c)].scores);
        r.best.push_back(matches[size_t(c)].best);
        r.dx.push_back(matches[size_t(c)].dx);
        r.dy.push_back(matches[size_t(c)].dy);
    }
    r.strip = std::move(strip);
    r.stripCell = start;
    r.mean = bestSum / length;
    r.bank = print.bank;
    r.geometry = line;
    const double startScale = line.scaleAt(first + start);
    r.geometry.origin = line.origin + line.u * line.along(first + start);
    r.geometry.pitch = line.pitch * startScale;
    r.geometry.growth = line.growth / startScale;
    r.geometry.height = line.height * heightFactor * startScale;
    r.geometry.cells = length;
    return r;
}

double directionScore(Pages& pages, const LineGeometry& line)
{
    const Strip s = sampleStrip(pages, line, 0, line.cells, 1.0);
    return sampledScore(s, line.cells, glyphBanks()[bankIndex(kOcrB, 1, 0)], 4);
}

namespace {

// Cells vouched for: digits of fields whose check digit fits, and letters
// and fillers where the format allows no digit, read clearly.
std::vector<std::vector<bool>> vouchedCells(const QStringList& text,
                                            const std::vector<std::vector<SymbolSet>>& classes,
                                            const std::vector<LineRead>& lines)
{
    std::vector<std::vector<bool>> vouched;
    for (const QString& t : text)
        vouched.emplace_back(size_t(t.size()), false);
    for (const CheckedField& f : checkedFields(text)) {
        if (f.field == ZoneField::Composite || !checkPasses(f, text))
            continue;
        for (const ZoneSpan& s : f.spans)
            for (int p = s.start; p < s.start + s.length; ++p)
                if (!(classes[size_t(s.line)][size_t(p)] & kLetterSet))
                    vouched[size_t(s.line)][size_t(p)] = true;
        vouched[size_t(f.checkLine)][size_t(f.checkPos)] = true;
    }
    for (int l = 0; l < text.size(); ++l)
        for (int p = 0; p < text[l].size(); ++p) {
            const SymbolSet set = classes[size_t(l)][size_t(p)];
            const int chosen = zoneSymbolIndex(text[l][p]);
            if ((set & kDigitSet) || chosen < 10)
                continue;
            const CellScores& sc = lines[size_t(l)].cells[size_t(p)];
            // Its lead over the others its position allows.
            float second = -1;
            for (int i = 0; i < kZoneSymbols; ++i)
                if (i != chosen && ((set >> i) & 1))
                    second = std::max(second, sc.score[i]);
            if (sc.score[chosen] >= 0.8f && sc.score[chosen] - second >= 0.03f)
                vouched[size_t(l)][size_t(p)] = true;
        }

    return vouched;
}

// The zone's own picture of each character and the gain its correlations
// take; a character without a picture has an empty one.
struct OwnPictures {
    std::vector<std::vector<float>> pictures;
    std::vector<float> gains;
};

// One picture per character: the mean of its vouched cells and of its drawn
// glyph, zero mean and unit length like the glyph templates. The drawn glyph
// (the template its cells were matched with, as long as a cell) counts as
// one cell more, one without noise: a picture of one cell or two is
// otherwise mostly the noise of those cells, and a rival close to the
// character correlates with that noise as well as with the character. Each
// cell is taken zero mean, and the spread of the cells about their
// character's mean tells the noise of the print.
OwnPictures ownPictures(const QStringList& text, const std::vector<std::vector<bool>>& vouched,
                        const std::vector<LineRead>& lines)
{
    // Per character: the sum of its cells, of their squares, of the
    // templates they were matched with, and of the cells' lengths.
    std::vector<std::vector<double>> sums(kZoneSymbols), squares(kZoneSymbols),
        drawn(kZoneSymbols);
    std::vector<double> lengths(kZoneSymbols, 0.0);
    std::vector<int> counts(kZoneSymbols, 0);
    const std::vector<GlyphBank>& banks = glyphBanks();
    float window[kWindowSize];
    for (int l = 0; l < text.size(); ++l)
        for (int p = 0; p < text[l].size(); ++p) {
            if (!vouched[size_t(l)][size_t(p)])
                continue;
            const int symbol = zoneSymbolIndex(text[l][p]);
            const LineRead& line = lines[size_t(l)];
            windowAt(line.strip, line.stripCell + p, line.dx[size_t(p)], line.dy[size_t(p)],
                     window);
            double mean = 0;
            for (float x : window)
                mean += x;
            mean /= kWindowSize;
            std::vector<double>& sum = sums[size_t(symbol)];
            std::vector<double>& square = squares[size_t(symbol)];
            std::vector<double>& draw = drawn[size_t(symbol)];
            sum.resize(kWindowSize, 0.0);
            square.resize(kWindowSize, 0.0);
            draw.resize(kWindowSize, 0.0);
            const auto& glyph = banks[line.bank].glyphs[size_t(symbol)].v;
            double length = 0;
            for (int k = 0; k < kWindowSize; ++k) {
                const double x = window[k] - mean;
                sum[size_t(k)] += x;
                square[size_t(k)] += x * x;
                draw[size_t(k)] += glyph[size_t(k)];
                length += x * x;
            }
            lengths[size_t(symbol)] += std::sqrt(length);
            ++counts[size_t(symbol)];
        }
    // Noise of one cell (its squared length), pooled over the characters
    // seen more than once.
    double residual = 0;
    int freedom = 0;
    for (int i = 0; i < kZoneSymbols; ++i) {
        const int n = counts[size_t(i)];
        if (n < 2)
            continue;
        for (int k = 0; k < kWindowSize; ++k)
            residual += squares[size_t(i)][size_t(k)] -
                        sums[size_t(i)][size_t(k)] * sums[size_t(i)][size_t(k)] / n;
        freedom += n - 1;
    }
    const double cellNoise = freedom > 0 ? residual / freedom : -1;
    std::vector<std::vector<float>> pictures(kZoneSymbols);
    // A picture of few cells keeps their noise, and a cell correlates less
    // with it than with the mean of many cells of a rival, however it was
    // printed: its correlations are raised by the share of its length that
    // is noise. A picture of one cell is used only where the noise is known.
    std::vector<float> gains(kZoneSymbols, 1.0f);
    for (int i = 0; i < kZoneSymbols; ++i) {
        const int n = counts[size_t(i)];
        if (n == 0 || (n == 1 && cellNoise < 0))
            continue;
        std::vector<float>& pic = pictures[size_t(i)];
        pic.resize(kWindowSize);
        // The mean template (unit length) at the mean length of a cell.
        const double glyphScale = lengths[size_t(i)] / n / n;
        double length = 0;
        for (int k = 0; k < kWindowSize; ++k) {
            const double m =
                (sums[size_t(i)][size_t(k)] + glyphScale * drawn[size_t(i)][size_t(k)]) / (n + 1);
            pic[size_t(k)] = float(m);
            length += m * m;
        }
        if (length <= 0) {
            pic.clear();
            continue;
        }
        if (cellNoise > 0) {
            // The noise of the cells, spread over one more.
            const double noise = cellNoise * n / ((n + 1.0) * (n + 1.0));
            const double signal = std::max(length - noise, 0.25 * length);
            gains[size_t(i)] = float(std::sqrt(length / signal));
        }
        const double norm = std::sqrt(length);
        for (float& x : pic)
            x = float(x / norm);
    }

    return {std::move(pictures), std::move(gains)};
}

// Cells read as one of two confusable characters that their position allows
// both of (a digit or a letter in the free positions, E or F in a name) are
// scored again for the two against the zone's own pictures.
void rescoreByOwnPictures(const QStringList& text,
                          const std::vector<std::vector<SymbolSet>>& classes,
                          const OwnPictures& own, std::vector<LineRead>& lines)
{
    const auto& pictures = own.pictures;
    const auto& gains = own.gains;
    for (int l = 0; l < text.size(); ++l)
        for (int p = 0; p < text[l].size(); ++p) {
            const SymbolSet set = classes[size_t(l)][size_t(p)];
            const int chosen = zoneSymbolIndex(text[l][p]);
            CellScores& sc = lines[size_t(l)].cells[size_t(p)];
            for (int other = 0; other < kZoneSymbols; ++other) {
                if (other == chosen || !((set >> other) & 1) ||
                    !zoneConfusable(text[l][p], kZoneAlphabet[other]))
                    continue;
                if (pictures[size_t(chosen)].empty() || pictures[size_t(other)].empty())
                    continue;
                const float mine = correlate(lines[size_t(l)], p, pictures[size_t(chosen)]) *
                                   gains[size_t(chosen)];
                const float theirs =
                    correlate(lines[size_t(l)], p, pictures[size_t(other)]) * gains[size_t(other)];
                qCDebug(lcZone) << "own glyphs: line" << l << "cell" << p << text[l][p] << mine
                                << kZoneAlphabet[other] << theirs;
                sc.score[chosen] = mine;
                sc.score[other] = theirs;
            }
        }
}

} // namespace

void settleByOwnGlyphs(ZoneFormat format, std::vector<LineRead>& lines)
{
    std::vector<std::vector<CellScores>> cells;
    for (const LineRead& l : lines)
        cells.push_back(l.cells);
    const QStringList text = chooseZoneText(format, cells);
    if (text.isEmpty())
        return;
    const bool visa = text[0].startsWith(u'V');
    std::vector<std::vector<SymbolSet>> classes;
    for (int l = 0; l < text.size(); ++l)
        classes.push_back(zoneLineClasses(format, l, visa));
    const OwnPictures own = ownPictures(text, vouchedCells(text, classes, lines), lines);
    if (lcZone().isDebugEnabled()) {
        QString have;
        for (int i = 0; i < kZoneSymbols; ++i)
            if (!own.pictures[size_t(i)].empty())
                have += kZoneAlphabet[i];
        qCDebug(lcZone) << "own glyphs of" << have;
    }
    rescoreByOwnPictures(text, classes, own, lines);
}

} // namespace vesikon::zonedetail
