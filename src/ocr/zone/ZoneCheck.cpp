// SPDX-License-Identifier: Apache-2.0
#include "ZoneCheck.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace vesikon {

namespace {

constexpr int kWeights[3] = {7, 3, 1};

SymbolSet bit(QChar c)
{
    const int i = zoneSymbolIndex(c);
    return i < 0 ? 0 : SymbolSet(1) << i;
}

SymbolSet setOf(QStringView chars)
{
    SymbolSet s = 0;
    for (QChar c : chars)
        s |= bit(c);
    return s;
}

// Fills positions [from, to] (1-based, inclusive, as zone layouts are
// usually written) with one class.
void put(std::vector<SymbolSet>& classes, int from, int to, SymbolSet set)
{
    for (int p = from; p <= to; ++p)
        classes[size_t(p - 1)] = set;
}

// Pairs of characters that OCR-B glyphs make easy to mistake for each other:
// a digit and the letter it resembles, the filler and K.
constexpr std::array<std::pair<char16_t, char16_t>, 9> kConfusable = {{
    {u'0', u'O'},
    {u'0', u'D'},
    {u'0', u'Q'},
    {u'1', u'I'},
    {u'8', u'B'},
    {u'5', u'S'},
    {u'2', u'Z'},
    {u'6', u'G'},
    {u'<', u'K'},
}};
// Letters that differ in one small stroke, which a print of six to ten
// pixels a character all but loses: the bottom bar of E, the open side of G,
// the corners of D, the tail of Q.
constexpr std::array<std::pair<char16_t, char16_t>, 5> kLetterLookAlikes = {{
    {u'E', u'F'},
    {u'B', u'G'},
    {u'O', u'D'},
    {u'O', u'Q'},
    {u'D', u'Q'},
}};

// With `lettersToo` the letter look-alikes count as well.
bool confusable(QChar a, QChar b, bool lettersToo = true)
{
    for (auto [x, y] : kConfusable)
        if ((a == x && b == y) || (a == y && b == x))
            return true;
    if (lettersToo)
        for (auto [x, y] : kLetterLookAlikes)
            if ((a == x && b == y) || (a == y && b == x))
                return true;
    return false;
}

// The reading of a cell under the class of its position: the best symbol
// when the class allows it; else a confusable symbol of the class that
// scores nearly as well; else, where the class takes no letters, the best
// symbol of the class within a close reading; else still the best symbol, since a glyph that
// plainly shows something else is not rewritten (documents do break the
// rules now and then).
int chooseInClass(const CellScores& cell, SymbolSet set, float classMargin)
{
    int best = 0;
    for (int i = 1; i < kZoneSymbols; ++i)
        if (cell.score[i] > cell.score[best])
            best = i;
    if ((set >> best) & 1)
        return best;
    int alternative = -1;
    for (int i = 0; i < kZoneSymbols; ++i) {
        if (!((set >> i) & 1) || !confusable(kZoneAlphabet[best], kZoneAlphabet[i]) ||
            cell.score[i] < cell.score[best] - classMargin)
            continue;
        if (alternative < 0 || cell.score[i] > cell.score[alternative])
            alternative = i;
    }
    // Where the class takes no letters (dates, check digits), a letter that
    // resembles none of its symbols says less than a symbol of the class
    // scoring close to it: blurred small print makes a T of a 1.
    if (alternative < 0 && !(set & kLetterSet)) {
        for (int i = 0; i < kZoneSymbols; ++i)
            if (((set >> i) & 1) && cell.score[i] >= cell.score[best] - kCloseReading &&
                (alternative < 0 || cell.score[i] > cell.score[alternative]))
                alternative = i;
    }
    return alternative >= 0 ? alternative : best;
}

struct Cell {
    int line;
    int pos;
};

// The codes a zone names states with: ISO 3166-1 alpha-3 (as in Debian's
// iso-codes 4.15), codes withdrawn since (ISO 3166-3) that older documents
// still carry, and those ICAO Doc 9303 adds: Germany's D, the organisations,
// stateless persons and refugees, unspecified nationality, Kosovo and the
// specimen state Utopia. Sorted, for binary search.
constexpr QStringView kStateCodes[] = {
    u"ABW", u"AFG", u"AFI", u"AGO", u"AIA", u"ALA", u"ALB", u"AND", u"ANT", u"ARE", u"ARG", u"ARM",
    u"ASM", u"ATA", u"ATB", u"ATF", u"ATG", u"ATN", u"AUS", u"AUT", u"AZE", u"BDI", u"BEL", u"BEN",
    u"BES", u"BFA", u"BGD", u"BGR", u"BHR", u"BHS", u"BIH", u"BLM", u"BLR", u"BLZ", u"BMU", u"BOL",
    u"BRA", u"BRB", u"BRN", u"BTN", u"BUR", u"BVT", u"BWA", u"BYS", u"CAF", u"CAN", u"CCK", u"CHE",
    u"CHL", u"CHN", u"CIV", u"CMR", u"COD", u"COG", u"COK", u"COL", u"COM", u"CPV", u"CRI", u"CSK",
    u"CTE", u"CUB", u"CUW", u"CXR", u"CYM", u"CYP", u"CZE", u"D<<", u"DDR", u"DEU", u"DHY", u"DJI",
    u"DMA", u"DNK", u"DOM", u"DZA", u"ECU", u"EGY", u"ERI", u"ESH", u"ESP", u"EST", u"ETH", u"EUE",
    u"FIN", u"FJI", u"FLK", u"FRA", u"FRO", u"FSM", u"FXX", u"GAB", u"GBD", u"GBN", u"GBO", u"GBP",
    u"GBR", u"GBS", u"GEL", u"GEO", u"GGY", u"GHA", u"GIB", u"GIN", u"GLP", u"GMB", u"GNB", u"GNQ",
    u"GRC", u"GRD", u"GRL", u"GTM", u"GUF", u"GUM", u"GUY", u"HKG", u"HMD", u"HND", u"HRV", u"HTI",
    u"HUN", u"HVO", u"IDN", u"IMN", u"IND", u"IOT", u"IRL", u"IRN", u"IRQ", u"ISL", u"ISR", u"ITA",
    u"JAM", u"JEY", u"JOR", u"JPN", u"JTN", u"KAZ", u"KEN", u"KGZ", u"KHM", u"KIR", u"KNA", u"KOR",
    u"KWT", u"LAO", u"LBN", u"LBR", u"LBY", u"LCA", u"LIE", u"LKA", u"LSO", u"LTU", u"LUX", u"LVA",
    u"MAC", u"MAF", u"MAR", u"MCO", u"MDA", u"MDG", u"MDV", u"MEX", u"MHL", u"MID", u"MKD", u"MLI",
    u"MLT", u"MMR", u"MNE", u"MNG", u"MNP", u"MOZ", u"MRT", u"MSR", u"MTQ", u"MUS", u"MWI", u"MYS",
    u"MYT", u"NAM", u"NCL", u"NER", u"NFK", u"NGA", u"NHB", u"NIC", u"NIU", u"NLD", u"NOR", u"NPL",
    u"NRU", u"NTZ", u"NZL", u"OMN", u"PAK", u"PAN", u"PCI", u"PCN", u"PCZ", u"PER", u"PHL", u"PLW",
    u"PNG", u"POL", u"PRI", u"PRK", u"PRT", u"PRY", u"PSE", u"PUS", u"PYF", u"QAT", u"REU", u"RHO",
    u"RKS", u"ROU", u"RUS", u"RWA", u"SAU", u"SCG", u"SDN", u"SEN", u"SGP", u"SGS", u"SHN", u"SJM",
    u"SKM", u"SLB", u"SLE", u"SLV", u"SMR", u"SOM", u"SPM", u"SRB", u"SSD", u"STP", u"SUN", u"SUR",
    u"SVK", u"SVN", u"SWE", u"SWZ", u"SXM", u"SYC", u"SYR", u"TCA", u"TCD", u"TGO", u"THA", u"TJK",
    u"TKL", u"TKM", u"TLS", u"TMP", u"TON", u"TTO", u"TUN", u"TUR", u"TUV", u"TWN", u"TZA", u"UGA",
    u"UKR", u"UMI", u"UNA", u"UNK", u"UNO", u"URY", u"USA", u"UTO", u"UZB", u"VAT", u"VCT", u"VDR",
    u"VEN", u"VGB", u"VIR", u"VNM", u"VUT", u"WAK", u"WLF", u"WSM", u"XBA", u"XCC", u"XCE", u"XCO",
    u"XDC", u"XEC", u"XES", u"XIM", u"XMP", u"XOM", u"XPO", u"XXA", u"XXB", u"XXC", u"XXX", u"YEM",
    u"YMD", u"YUG", u"ZAF", u"ZAR", u"ZMB", u"ZWE",
};

// Where a zone names its issuing state and the holder's nationality (the
// French card names only its issuer: its holders are French).
std::vector<ZoneSpan> stateCodeSpans(ZoneFormat format, bool french = false)
{
    if (format == ZoneFormat::TD1)
        return {{0, 2, 3}, {1, 15, 3}};
    if (french)
        return {{0, 2, 3}};
    return {{0, 2, 3}, {1, 10, 3}};
}

} // namespace

int zoneLineCount(ZoneFormat format)
{
    switch (format) {
    case ZoneFormat::TD1:
        return 3;
    case ZoneFormat::TD2:
    case ZoneFormat::TD3:
        return 2;
    case ZoneFormat::Unknown:
        break;
    }
    return 0;
}

int zoneLineLength(ZoneFormat format)
{
    switch (format) {
    case ZoneFormat::TD1:
        return 30;
    case ZoneFormat::TD2:
        return 36;
    case ZoneFormat::TD3:
        return 44;
    case ZoneFormat::Unknown:
        break;
    }
    return 0;
}

ZoneFormat zoneFormatOf(const QStringList& lines)
{
    for (ZoneFormat f : {ZoneFormat::TD1, ZoneFormat::TD2, ZoneFormat::TD3}) {
        if (lines.size() != zoneLineCount(f))
            continue;
        const bool lengthsFit = std::all_of(lines.begin(), lines.end(), [&](const QString& l) {
            return l.size() == zoneLineLength(f);
        });
        if (lengthsFit)
            return f;
    }
    return ZoneFormat::Unknown;
}

QStringList zoneLinesAtFormatLength(const QStringList& lines, ZoneFormat& format)
{
    format = zoneFormatOf(lines);
    if (format != ZoneFormat::Unknown)
        return lines;
    if (lines.size() == 3)
        format = ZoneFormat::TD1;
    else if (lines.size() == 2)
        format = lines[0].size() >= 40 ? ZoneFormat::TD3 : ZoneFormat::TD2;
    else
        return {};
    const int length = zoneLineLength(format);
    QStringList out;
    for (const QString& line : lines)
        out << line.left(length).leftJustified(length, u'_');
    return out;
}

int zoneSymbolIndex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'Z')
        return 10 + (u - u'A');
    if (u == u'<')
        return 36;
    return -1;
}

int checkValue(QChar c)
{
    const int i = zoneSymbolIndex(c);
    return i == 36 ? 0 : i;
}

int checkDigit(QStringView text)
{
    int sum = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int v = checkValue(text[i]);
        if (v < 0)
            return -1;
        sum += v * kWeights[i % 3];
    }
    return sum % 10;
}

std::vector<CheckedField> checkedFields(const QStringList& lines)
{
    const ZoneFormat format = zoneFormatOf(lines);
    std::vector<CheckedField> out;
    if (format == ZoneFormat::Unknown)
        return out;
    const bool visa = lines[0].startsWith(u'V');

    // A document number of more than nine characters: the ninth position is
    // followed by a filler where the check digit would stand, and the rest
    // of the number and its check digit open the optional data.
    auto documentNumber = [&](int line, int start, int optionalStart, int optionalEnd) {
        CheckedField f{ZoneField::DocumentNumber, {{line, start, 9}}, line, start + 9};
        const QString& l = lines[line];
        if (l[start + 9] == u'<' && l[start + 8] != u'<' && l[optionalStart] != u'<') {
            int end = optionalStart;
            while (end < optionalEnd && l[end] != u'<')
                ++end;
            // `end` is the first filler behind the continuation; the
            // character before it is the check digit.
            if (end - optionalStart >= 2) {
                f.spans.push_back({line, optionalStart, end - 1 - optionalStart});
                f.checkPos = end - 1;
            }
        }
        return f;
    };

    if (isFrenchIdZone(lines)) {
        // The card number with its digit, the birth date with its own, and
        // the composite over the whole first line and the second up to it.
        out.push_back({ZoneField::DocumentNumber, {{1, 0, 12}}, 1, 12});
        out.push_back({ZoneField::BirthDate, {{1, 27, 6}}, 1, 33});
        out.push_back({ZoneField::Composite, {{0, 0, 36}, {1, 0, 35}}, 1, 35});
        return out;
    }

    switch (format) {
    case ZoneFormat::TD3:
        out.push_back(documentNumber(1, 0, 28, 42));
        out.push_back({ZoneField::BirthDate, {{1, 13, 6}}, 1, 19});
        out.push_back({ZoneField::ExpiryDate, {{1, 21, 6}}, 1, 27});
        if (!visa) {
            out.push_back({ZoneField::OptionalData, {{1, 28, 14}}, 1, 42});
            out.push_back({ZoneField::Composite, {{1, 0, 10}, {1, 13, 7}, {1, 21, 22}}, 1, 43});
        }
        break;
    case ZoneFormat::TD2:
        out.push_back(documentNumber(1, 0, 28, 35));
        out.push_back({ZoneField::BirthDate, {{1, 13, 6}}, 1, 19});
        out.push_back({ZoneField::ExpiryDate, {{1, 21, 6}}, 1, 27});
        if (!visa)
            out.push_back({ZoneField::Composite, {{1, 0, 10}, {1, 13, 7}, {1, 21, 14}}, 1, 35});
        break;
    case ZoneFormat::TD1:
        out.push_back(documentNumber(0, 5, 15, 30));
        out.push_back({ZoneField::BirthDate, {{1, 0, 6}}, 1, 6});
        out.push_back({ZoneField::ExpiryDate, {{1, 8, 6}}, 1, 14});
        out.push_back(
            {ZoneField::Composite, {{0, 5, 25}, {1, 0, 7}, {1, 8, 7}, {1, 18, 11}}, 1, 29});
        break;
    case ZoneFormat::Unknown:
        break;
    }
    return out;
}

bool checkPasses(const CheckedField& field, const QStringList& lines)
{
    QString text;
    for (const ZoneSpan& s : field.spans)
        text += QStringView(lines[s.line]).mid(s.start, s.length);
    const QChar check = lines[field.checkLine][field.checkPos];
    if (field.field == ZoneField::OptionalData && check == u'<')
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'<'; });
    const int expected = checkDigit(text);
    return expected >= 0 && check == QChar(u'0' + expected);
}

std::vector<ZoneField> failingZoneFields(const QStringList& lines)
{
    ZoneFormat format;
    const QStringList zone = zoneLinesAtFormatLength(lines, format);
    std::vector<ZoneField> out;
    if (zone.isEmpty())
        return out;
    for (const CheckedField& f : checkedFields(zone))
        if (!checkPasses(f, zone))
            out.push_back(f.field);
    return out;
}

std::vector<ZoneField> doubtfulZoneFields(const QStringList& lines)
{
    std::vector<ZoneField> failing = failingZoneFields(lines);
    if (failing.size() == 1 && failing.front() == ZoneField::Composite) {
        ZoneFormat format;
        const QStringList zone = zoneLinesAtFormatLength(lines, format);
        failing.clear();
        for (const CheckedField& f : checkedFields(zone))
            failing.push_back(f.field);
    }
    return failing;
}

std::vector<Field> zoneFieldsToMark(const QStringList& lines)
{
    std::vector<Field> out;
    for (ZoneField f : doubtfulZoneFields(lines)) {
        switch (f) {
        case ZoneField::DocumentNumber:
            out.push_back(Field::EDIT_PASS_NO);
            break;
        case ZoneField::BirthDate:
            out.push_back(Field::EDIT_DOGUMTARIHI);
            break;
        case ZoneField::ExpiryDate:
            out.push_back(Field::EDIT_PASS_EXPIRE);
            break;
        case ZoneField::OptionalData:
        case ZoneField::Composite:
            break;
        }
    }
    return out;
}

bool isZoneStateCode(QStringView code)
{
    return std::binary_search(std::begin(kStateCodes), std::end(kStateCodes), code);
}

bool zoneConfusable(QChar a, QChar b)
{
    return confusable(a, b);
}

std::vector<SymbolSet> zoneLineClasses(ZoneFormat format, int line, bool visa)
{
    const int length = zoneLineLength(format);
    std::vector<SymbolSet> c(size_t(length), kAnySet);
    const SymbolSet name = kLetterSet | kFillerSet;
    const SymbolSet date = kDigitSet | kFillerSet; // unknown parts of a date are fillers
    const SymbolSet sex = setOf(u"MFX<");
    if (line == 0 && format != ZoneFormat::TD1) {
        put(c, 1, 1, kLetterSet);
        put(c, 2, length, name); // document type, issuing state, names
        return c;
    }
    switch (format) {
    case ZoneFormat::TD3:
    case ZoneFormat::TD2:
        // A long document number moves its check digit into the optional
        // data, and a filler stands in position 10 instead.
        put(c, 10, 10, kDigitSet | kFillerSet);
        put(c, 11, 13, name);
        put(c, 14, 19, date);
        put(c, 20, 20, kDigitSet);
        put(c, 21, 21, sex);
        put(c, 22, 27, date);
        put(c, 28, 28, kDigitSet);
        if (!visa && format == ZoneFormat::TD3) {
            put(c, 43, 43, kDigitSet | kFillerSet);
            put(c, 44, 44, kDigitSet);
        }
        if (!visa && format == ZoneFormat::TD2)
            put(c, 36, 36, kDigitSet);
        break;
    case ZoneFormat::TD1:
        if (line == 0) {
            put(c, 1, 1, kLetterSet);
            put(c, 2, 5, name);
            put(c, 15, 15, kDigitSet | kFillerSet);
            // The second letter of a card's document code is the issuer's
            // choice ("C1" on some cards).
            put(c, 2, 2, kAnySet);
        } else if (line == 1) {
            put(c, 1, 6, date);
            put(c, 7, 7, kDigitSet);
            put(c, 8, 8, sex);
            put(c, 9, 14, date);
            put(c, 15, 15, kDigitSet);
            put(c, 16, 18, name);
            put(c, 30, 30, kDigitSet);
        } else {
            put(c, 1, length, name);
        }
        break;
    case ZoneFormat::Unknown:
        break;
    }
    return c;
}

bool isFrenchIdZone(const QStringList& lines)
{
    return zoneFormatOf(lines) == ZoneFormat::TD2 && lines[0].startsWith(u"IDFRA");
}

std::vector<SymbolSet> frenchIdLineClasses(int line)
{
    std::vector<SymbolSet> c(36, kAnySet);
    const SymbolSet name = kLetterSet | kFillerSet;
    if (line == 0) {
        put(c, 1, 30, name); // "ID", "FRA", the surname
        // Department (Corsica's "2A", "2B") and office: any character.
        return c;
    }
    // The card number (its department may be "2A") and its check digit.
    put(c, 13, 13, kDigitSet);
    put(c, 14, 27, name);
    put(c, 28, 34, kDigitSet | kFillerSet);
    put(c, 34, 34, kDigitSet);
    put(c, 35, 35, setOf(u"MF<"));
    put(c, 36, 36, kDigitSet);
    return c;
}

namespace {

// The classes of a line of `lines`, their layout told by the first line.
std::vector<SymbolSet> lineClassesOf(const QStringList& lines, ZoneFormat format, int line)
{
    if (isFrenchIdZone(lines))
        return frenchIdLineClasses(line);
    return zoneLineClasses(format, line, lines[0].startsWith(u'V'));
}

} // namespace

namespace {

// Another reading of one cell, tried against a check digit.
struct Option {
    Cell cell;
    QChar alternative;
};

float bestScore(const CellScores& sc)
{
    return *std::max_element(std::begin(sc.score), std::end(sc.score));
}

// Calls `fits` with each combination of exactly `changes` options, no two in
// the same cell, under which the check digit of `field` fits; stops and
// returns true as soon as `fits` does.
template <typename Fits>
bool forEachFittingCombination(const CheckedField& field, const QStringList& lines,
                               const std::vector<Option>& options, int changes, Fits&& fits)
{
    QStringList trial = lines;
    std::vector<size_t> taken;
    auto walk = [&](auto&& self, size_t from) -> bool {
        if (int(taken.size()) == changes)
            return checkPasses(field, trial) && fits(taken);
        for (size_t i = from; i < options.size(); ++i) {
            const Cell c = options[i].cell;
            if (trial[c.line][c.pos] != lines[c.line][c.pos])
                continue; // the cell already takes another option
            trial[c.line][c.pos] = options[i].alternative;
            taken.push_back(i);
            const bool stop = self(self, i + 1);
            taken.pop_back();
            trial[c.line][c.pos] = lines[c.line][c.pos];
            if (stop)
                return true;
        }
        return false;
    };
    return walk(walk, 0);
}

// Whether some combination of `minChanges` to three options makes the check
// digit of `field` fit.
bool anyCombinationFits(const CheckedField& field, const QStringList& lines,
                        const std::vector<Option>& options, int minChanges)
{
    for (int changes = minChanges; changes <= 3; ++changes)
        if (forEachFittingCombination(field, lines, options, changes,
                                      [](const std::vector<size_t>&) { return true; }))
            return true;
    return false;
}

// How well a cell of a position that takes digits only shows `digit`: its
// own glyph's score or that of a letter it resembles, whichever is higher.
// Print of five or six pixels a character blurs a digit into the letters
// near it (8 into B and D, 3 into S), and the letter that wins says little
// about which digit it was.
float scoreAsDigit(const CellScores& sc, int digit)
{
    float best = sc.score[digit];
    for (int i = 10; i < kZoneSymbols; ++i)
        if (confusable(kZoneAlphabet[digit], kZoneAlphabet[i], false))
            best = std::max(best, sc.score[i]);
    return best;
}

// The one fewest-change combination of confusable readings, each scoring
// within `margin` of the chosen one, that makes the check digit of `field`
// fit; empty when none or more than one does, or when the cells hold too
// many such readings for a check digit to vouch for one.
std::vector<std::pair<Cell, QChar>>
settleByCheckDigit(const CheckedField& field, const QStringList& lines,
                   const std::vector<std::vector<CellScores>>& cells,
                   const std::vector<std::vector<SymbolSet>>& classes, float margin,
                   bool lettersToo, int& changesMade)
{
    std::vector<Option> options;
    for (const ZoneSpan& s : field.spans) {
        for (int p = s.start; p < s.start + s.length; ++p) {
            const CellScores& sc = cells[size_t(s.line)][size_t(p)];
            const QChar chosen = lines[s.line][p];
            const float chosenScore = sc.score[zoneSymbolIndex(chosen)];
            const SymbolSet set = classes[size_t(s.line)][size_t(p)];
            const int chosenIndex = zoneSymbolIndex(chosen);
            const bool digitsOnly = !(set & kLetterSet) && chosenIndex >= 0 && chosenIndex < 10;
            for (int i = 0; i < kZoneSymbols; ++i) {
                const QChar alt = kZoneAlphabet[i];
                if (!((set >> i) & 1) || i == chosenIndex)
                    continue;
                if (confusable(chosen, alt, lettersToo)) {
                    if (chosenScore - sc.score[i] <= margin)
                        options.push_back({{s.line, p}, alt});
                } else if (digitsOnly && i < 10 &&
                           scoreAsDigit(sc, chosenIndex) - scoreAsDigit(sc, i) <= kCloseReading) {
                    options.push_back({{s.line, p}, alt});
                }
            }
        }
    }
    // A check digit can vouch for a change or two among a few doubtful
    // cells; among many, some wrong combination fits by chance.
    if (options.empty() || options.size() > 6)
        return {};

    for (int changes = 1; changes <= 3; ++changes) {
        int fits = 0;
        std::vector<size_t> first;
        forEachFittingCombination(field, lines, options, changes,
                                  [&](const std::vector<size_t>& taken) {
                                      if (fits++ == 0)
                                          first = taken;
                                      return fits > 1;
                                  });
        if (fits == 0)
            continue;
        if (fits > 1)
            return {}; // the check digit cannot tell them apart
        std::vector<std::pair<Cell, QChar>> out;
        for (size_t k : first)
            out.push_back({options[k].cell, options[k].alternative});
        changesMade = changes;
        return out;
    }
    return {}; // no combination fits
}

// A passport's optional data whose check digit is a filler is empty: where
// its only other characters are K (a filler in soft print grows the stroke
// that makes it one) and the filler scores within `margin` of each, they are
// fillers. No other reading fits the filler digit, and the composite digit,
// to which K and the filler weigh the same, cannot object.
void settleEmptyOptionalData(QStringList& lines, const std::vector<std::vector<CellScores>>& cells,
                             float margin)
{
    const int filler = zoneSymbolIndex(u'<');
    const int k = zoneSymbolIndex(u'K');
    for (const CheckedField& f : checkedFields(lines)) {
        if (f.field != ZoneField::OptionalData || lines[f.checkLine][f.checkPos] != u'<' ||
            checkPasses(f, lines))
            continue;
        std::vector<Cell> ks;
        bool onlyK = true;
        for (const ZoneSpan& s : f.spans)
            for (int p = s.start; p < s.start + s.length && onlyK; ++p) {
                if (lines[s.line][p] == u'<')
                    continue;
                const CellScores& sc = cells[size_t(s.line)][size_t(p)];
                onlyK = lines[s.line][p] == u'K' && sc.score[filler] >= sc.score[k] - margin;
                ks.push_back({s.line, p});
            }
        if (onlyK)
            for (const Cell& c : ks)
                lines[c.line][c.pos] = u'<';
    }
}

// Whether every cell where `code` differs from the reading at `span` scores
// within `margin` of the chosen symbol for the code's character, which its
// position allows.
bool closeReading(const ZoneSpan& span, QStringView code, const QStringList& lines,
                  const std::vector<std::vector<CellScores>>& cells,
                  const std::vector<std::vector<SymbolSet>>& classes, float margin)
{
    for (int k = 0; k < span.length; ++k) {
        const int p = span.start + k;
        const int chosen = zoneSymbolIndex(lines[span.line][p]);
        const int wanted = zoneSymbolIndex(code[k]);
        if (wanted == chosen)
            continue;
        const CellScores& sc = cells[size_t(span.line)][size_t(p)];
        if (chosen < 0 || wanted < 0 || !((classes[size_t(span.line)][size_t(p)] >> wanted) & 1) ||
            sc.score[wanted] < sc.score[chosen] - margin)
            return false;
    }
    return true;
}

// Names in zones are written in Latin letters, among which Q stands before a
// vowel (QU, QI, QA). A Q of a name read before a consonant, a filler or the
// line's end, whose runner-up letter scores within a close reading of it, is
// that letter: small print blurs the open side of a G shut, and the G reads
// as Q by a hair. No check digit covers names to say otherwise.
void settleQBeforeConsonant(ZoneFormat format, QStringList& lines,
                            const std::vector<std::vector<CellScores>>& cells,
                            const std::vector<std::vector<SymbolSet>>& classes)
{
    const std::vector<ZoneSpan> states = stateCodeSpans(format, isFrenchIdZone(lines));
    const int q = zoneSymbolIndex(u'Q');
    for (int li = 0; li < int(lines.size()); ++li)
        for (int p = 0; p < int(lines[li].size()); ++p) {
            if (lines[li][p] != u'Q' || classes[size_t(li)][size_t(p)] != (kLetterSet | kFillerSet))
                continue;
            if (std::any_of(states.begin(), states.end(), [&](const ZoneSpan& s) {
                    return s.line == li && p >= s.start && p < s.start + s.length;
                }))
                continue;
            const QChar next = p + 1 < int(lines[li].size()) ? lines[li][p + 1] : u'<';
            if (QStringView(u"AEIOU").contains(next))
                continue;
            const CellScores& sc = cells[size_t(li)][size_t(p)];
            int runnerUp = -1;
            for (int i = 10; i < 36; ++i)
                if (i != q && (runnerUp < 0 || sc.score[i] > sc.score[runnerUp]))
                    runnerUp = i;
            if (sc.score[q] - sc.score[runnerUp] <= kCloseReading)
                lines[li][p] = kZoneAlphabet[runnerUp];
        }
}

// The letters a zone's document code starts with: P (a passport), V (a
// visa), or I, A or C (a card).
constexpr QStringView kDocumentCodeLetters = u"ACIPV";

// A zone's document code starts with one of kDocumentCodeLetters. A first
// letter read as none of them takes the best of them where that scores
// within a close reading of it: soft print makes an I of a Z by a hair, and
// a zone without a document code is taken for one cut in the wrong format,
// every cell of it in doubt.
void settleDocumentCode(QStringList& lines, const std::vector<std::vector<CellScores>>& cells)
{
    if (lines[0].isEmpty() || kDocumentCodeLetters.contains(lines[0][0]))
        return;
    const CellScores& sc = cells[0][0];
    const int read = zoneSymbolIndex(lines[0][0]);
    int best = -1;
    for (QChar c : kDocumentCodeLetters) {
        const int i = zoneSymbolIndex(c);
        if (best < 0 || sc.score[i] > sc.score[best])
            best = i;
    }
    if (read < 0 || sc.score[best] >= sc.score[read] - kCloseReading)
        lines[0][0] = kZoneAlphabet[best];
}

// Where a zone holds the holder's names: a card's third line, else the first
// line behind the document code and the issuing state.
ZoneSpan namesSpan(ZoneFormat format)
{
    if (format == ZoneFormat::TD1)
        return {2, 0, zoneLineLength(format)};
    return {0, 5, zoneLineLength(format) - 5};
}

// A letter that stands this far behind the filler in its cell is none.
constexpr float kFillerRunMargin = 0.1f;

// The names end where three fillers stand in a row (two part the surname from
// the given names, one the parts of a name), and fillers fill the field to
// its end. A letter read after that is a filler blurred into a K or a stain
// on one, where the filler scores within kFillerRunMargin of it.
void settleFillersAfterNames(ZoneFormat format, QStringList& lines,
                             const std::vector<std::vector<CellScores>>& cells)
{
    const ZoneSpan names = isFrenchIdZone(lines) ? ZoneSpan{0, 5, 25} : namesSpan(format);
    QString& line = lines[names.line];
    const qsizetype end = std::min<qsizetype>(names.start + names.length, line.size());
    const qsizetype run = QStringView(line).first(end).indexOf(u"<<<", names.start);
    if (run < 0)
        return;
    const int filler = zoneSymbolIndex(u'<');
    for (qsizetype p = run + 3; p < end; ++p) {
        const int chosen = zoneSymbolIndex(line[p]);
        if (chosen == filler || chosen < 0)
            continue;
        const CellScores& sc = cells[size_t(names.line)][size_t(p)];
        if (sc.score[filler] >= sc.score[chosen] - kFillerRunMargin)
            line[p] = u'<';
    }
}

// State codes come from a list: a code that is none of them takes the other
// code of the zone where its cells read that closely (a passport's holder is
// nearly always of the state that issued it), else the one fewest-change
// reading, among close readings of its cells, that is a code.
void settleStateCodes(ZoneFormat format, QStringList& lines,
                      const std::vector<std::vector<CellScores>>& cells,
                      const std::vector<std::vector<SymbolSet>>& classes, float margin)
{
    const std::vector<ZoneSpan> spans = stateCodeSpans(format, isFrenchIdZone(lines));
    for (size_t si = 0; si < spans.size(); ++si) {
        const ZoneSpan& span = spans[si];
        if (isZoneStateCode(QStringView(lines[span.line]).mid(span.start, span.length)))
            continue;
        const ZoneSpan& other = spans[spans.size() - 1 - si];
        const QString otherCode = lines[other.line].mid(other.start, other.length);
        if (spans.size() > 1 && isZoneStateCode(otherCode) &&
            closeReading(span, otherCode, lines, cells, classes, margin)) {
            lines[span.line].replace(span.start, span.length, otherCode);
            continue;
        }
        struct Option {
            int pos;
            QChar alternative;
        };
        std::vector<Option> options;
        for (int p = span.start; p < span.start + span.length; ++p) {
            const CellScores& sc = cells[size_t(span.line)][size_t(p)];
            const int chosen = zoneSymbolIndex(lines[span.line][p]);
            const SymbolSet set = classes[size_t(span.line)][size_t(p)];
            for (int i = 0; i < kZoneSymbols; ++i)
                if (i != chosen && ((set >> i) & 1) && sc.score[i] >= sc.score[chosen] - margin)
                    options.push_back({p, kZoneAlphabet[i]});
        }
        // One change, else two: the fewest that make a code, if only one
        // reading does.
        const QString read = lines[span.line].mid(span.start, span.length);
        QStringList codes;
        for (const Option& o : options) {
            QString code = read;
            code[o.pos - span.start] = o.alternative;
            if (isZoneStateCode(code))
                codes << code;
        }
        const bool oneChangeDoes = !codes.isEmpty();
        for (size_t i = 0; i < options.size() && !oneChangeDoes; ++i)
            for (size_t j = i + 1; j < options.size(); ++j) {
                if (options[i].pos == options[j].pos)
                    continue;
                QString code = read;
                code[options[i].pos - span.start] = options[i].alternative;
                code[options[j].pos - span.start] = options[j].alternative;
                if (isZoneStateCode(code))
                    codes << code;
            }
        if (codes.size() == 1)
            lines[span.line].replace(span.start, span.length, codes.front());
    }
}

} // namespace

bool checkDigitFitsOtherReadings(const CheckedField& field, const QStringList& lines,
                                 const std::vector<std::vector<CellScores>>& cells, float margin)
{
    const ZoneFormat format = zoneFormatOf(lines);
    if (format == ZoneFormat::Unknown || int(cells.size()) != zoneLineCount(format))
        return false;
    std::vector<Option> options;
    for (const ZoneSpan& s : field.spans) {
        const std::vector<SymbolSet> classes = lineClassesOf(lines, format, s.line);
        for (int p = s.start; p < s.start + s.length; ++p) {
            if (size_t(p) >= cells[size_t(s.line)].size())
                return false;
            const CellScores& sc = cells[size_t(s.line)][size_t(p)];
            const float best = bestScore(sc);
            const QChar chosen = lines[s.line][p];
            for (int i = 0; i < kZoneSymbols; ++i)
                if (((classes[size_t(p)] >> i) & 1) && confusable(chosen, kZoneAlphabet[i]) &&
                    sc.score[i] >= best - margin)
                    options.push_back({{s.line, p}, kZoneAlphabet[i]});
        }
    }
    // Many close readings always hold some that fit: those the caller treats
    // as doubtful by their leads alone.
    if (options.size() > 8)
        return true;
    return anyCombinationFits(field, lines, options, 1);
}

namespace {

// The best score of a line's middle cell by that score: how well the glyphs
// of this print and this resolution match where the cell is cut right.
float medianBestScore(const std::vector<CellScores>& line)
{
    if (line.empty())
        return 0;
    std::vector<float> best;
    best.reserve(line.size());
    for (const CellScores& sc : line)
        best.push_back(bestScore(sc));
    std::nth_element(best.begin(), best.begin() + std::ptrdiff_t(best.size() / 2), best.end());
    return best[best.size() / 2];
}

// A cell matching its best glyph this much worse than its line's middle cell
// was cut out of step or smudged, and its rivals' lead says less: two 0 of a
// card number cut askew matched O by 0.03 and 0.04 and, their values
// cancelling in the sum, fitted the check digit. Such a cell's rivals count
// as close a little further off.
constexpr float kWeakCell = 0.04f;
constexpr float kWeakCellWidening = 0.03f;

} // namespace

bool closeReadingsFitCheckDigit(const CheckedField& field, const QStringList& lines,
                                const std::vector<std::vector<CellScores>>& cells, float closeness)
{
    const ZoneFormat format = zoneFormatOf(lines);
    if (format == ZoneFormat::Unknown || int(cells.size()) != zoneLineCount(format))
        return false;
    std::vector<Option> options;
    std::vector<float> usualMatch;
    for (const std::vector<CellScores>& l : cells)
        usualMatch.push_back(medianBestScore(l));
    auto addOptions = [&](int line, int pos, const std::vector<SymbolSet>& classes) {
        if (size_t(pos) >= cells[size_t(line)].size())
            return false;
        const CellScores& sc = cells[size_t(line)][size_t(pos)];
        const int chosen = zoneSymbolIndex(lines[line][pos]);
        if (chosen < 0)
            return false;
        const float best = bestScore(sc);
        const float within =
            best < usualMatch[size_t(line)] - kWeakCell ? closeness + kWeakCellWidening : closeness;
        for (int i = 0; i < kZoneSymbols; ++i)
            if (i != chosen && ((classes[size_t(pos)] >> i) & 1) && sc.score[i] >= best - within)
                options.push_back({{line, pos}, kZoneAlphabet[i]});
        return true;
    };
    for (const ZoneSpan& s : field.spans) {
        const std::vector<SymbolSet> classes = lineClassesOf(lines, format, s.line);
        for (int p = s.start; p < s.start + s.length; ++p)
            if (!addOptions(s.line, p, classes))
                return false;
    }
    if (!addOptions(field.checkLine, field.checkPos,
                    lineClassesOf(lines, format, field.checkLine)))
        return false;
    constexpr size_t kMostOptions = 16;
    if (options.size() > kMostOptions)
        return true;
    // A single change fits only a rival of the same check value, which no
    // digit can tell: two changes or three.
    return anyCombinationFits(field, lines, options, 2);
}

bool hasZoneDocumentCode(const QStringList& lines)
{
    return !lines.isEmpty() && !lines[0].isEmpty() && kDocumentCodeLetters.contains(lines[0][0]);
}

QStringList chooseZoneText(ZoneFormat format, const std::vector<std::vector<CellScores>>& cells,
                           float margin, float classMargin)
{
    const int count = zoneLineCount(format);
    const int length = zoneLineLength(format);
    if (count == 0 || int(cells.size()) != count)
        return {};
    for (const auto& l : cells)
        if (int(l.size()) != length)
            return {};

    // The first line decides whether the zone is a visa's.
    QStringList lines;
    std::vector<std::vector<SymbolSet>> classes;
    const auto chooseLine = [&](int li) {
        QString text;
        for (int p = 0; p < length; ++p) {
            const int chosen =
                chooseInClass(cells[size_t(li)][size_t(p)], classes[size_t(li)][size_t(p)],
                              classMargin);
            text += kZoneAlphabet[chosen];
        }
        return text;
    };
    for (int li = 0; li < count; ++li) {
        const bool visa = !lines.isEmpty() && lines[0].startsWith(u'V');
        classes.push_back(zoneLineClasses(format, li, visa));
        lines << chooseLine(li);
        // The French card's own layout: its first line read again, its
        // department and office are no names.
        if (li == 0 && format == ZoneFormat::TD2 && lines[0].startsWith(u"IDFRA")) {
            classes[0] = frenchIdLineClasses(0);
            lines[0] = chooseLine(0);
        }
        if (li == 1 && format == ZoneFormat::TD2 && lines[0].startsWith(u"IDFRA")) {
            classes[1] = frenchIdLineClasses(1);
            lines[1] = chooseLine(1);
        }
    }

    settleDocumentCode(lines, cells);
    settleStateCodes(format, lines, cells, classes, margin);
    settleQBeforeConsonant(format, lines, cells, classes);
    settleFillersAfterNames(format, lines, cells);

    settleEmptyOptionalData(lines, cells, margin);

    const std::vector<CheckedField> fields = checkedFields(lines);
    const QStringList asRead = lines;
    bool multipleChanges = false;
    for (const CheckedField& field : fields) {
        if (field.field == ZoneField::Composite || checkPasses(field, lines))
            continue;
        // Digits and the letters they resemble first; letters that differ
        // in a stroke only where those give no answer, so that such a
        // letter fitting by chance cannot take the place of the digits that
        // do.
        int bestChanges = 0;
        std::vector<std::pair<Cell, QChar>> settled;
        for (const bool lettersToo : {false, true}) {
            settled =
                settleByCheckDigit(field, lines, cells, classes, margin, lettersToo, bestChanges);
            if (!settled.empty())
                break;
        }
        if (settled.empty())
            continue;
        multipleChanges = multipleChanges || bestChanges > 1;
        for (const auto& [cell, alternative] : settled)
            lines[cell.line][cell.pos] = alternative;
    }
    // The composite digit, over all those fields, has to agree with what the
    // field digits changed; where it does not, or where a visa has none to
    // agree with more than single changes, the zone stays as read and its
    // fields keep failing their digits (and so are marked).
    if (lines != asRead) {
        const auto composite =
            std::find_if(fields.begin(), fields.end(),
                         [](const CheckedField& f) { return f.field == ZoneField::Composite; });
        const bool confirmed =
            composite != fields.end() ? checkPasses(*composite, lines) : !multipleChanges;
        if (!confirmed)
            lines = asRead;
    }
    return lines;
}

namespace {

// Readings tried together: each cell within this much of its best reading,
// a field's cells together within the budget, and no more than so many
// readings of a field.
constexpr float kTogetherMargin = 0.04f;
constexpr float kTogetherBudget = 0.1f;
constexpr int kMostReadingsTried = 20000;
// What a letter behind a digit of a number costs, and a letter like a digit
// more.
constexpr float kLetterAmongDigits = 0.01f;
constexpr float kLookAlikeAmongDigits = 0.02f;
// How much more likely than any other the reading taken must be.
constexpr float kTogetherLead = 0.01f;

bool looksLikeDigit(QChar c)
{
    return std::any_of(kConfusable.begin(), kConfusable.end(),
                       [c](const auto& pair) { return pair.first != u'<' && pair.second == c; });
}

// Whether a date of the zone (YYMMDD) is one of the calendar; a date with
// fillers, or with zeros for its day or month, has unknown parts and is.
bool isCalendarDate(QStringView date)
{
    if (date.size() != 6 || date.contains(u'<'))
        return true;
    const int year = date.mid(0, 2).toInt();
    const int month = date.mid(2, 2).toInt();
    const int day = date.mid(4, 2).toInt();
    if (month > 12 || day > 31)
        return false;
    if (month == 0 || day == 0)
        return true;
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && day == 29)
        return year % 4 == 0;
    return day <= kDays[month - 1];
}

struct CellOption {
    QChar symbol;
    float cost; // how far below the cell's best reading it scores
};

// The readings of one cell worth trying together: the symbols its position
// allows scoring within kTogetherMargin of the best of them, cheapest first.
// A position for digits alone scores each digit as its glyph or the letter
// it resembles, whichever is higher (see scoreAsDigit). A cell keeps being a
// filler or not one: that decides where fields end, and K against the filler
// is settled before.
std::vector<CellOption> togetherOptions(const CellScores& sc, SymbolSet set, QChar current)
{
    const int filler = zoneSymbolIndex(u'<');
    if (current == u'<')
        return {{u'<', 0.0f}};
    set &= ~(SymbolSet(1) << filler);
    const bool digitsOnly = !(set & kLetterSet);
    auto value = [&](int i) { return digitsOnly && i < 10 ? scoreAsDigit(sc, i) : sc.score[i]; };
    float best = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < kZoneSymbols; ++i)
        if ((set >> i) & 1)
            best = std::max(best, value(i));
    std::vector<CellOption> out;
    for (int i = 0; i < kZoneSymbols; ++i)
        if (((set >> i) & 1) && best - value(i) <= kTogetherMargin)
            out.push_back({kZoneAlphabet[i], best - value(i)});
    std::sort(out.begin(), out.end(),
              [](const CellOption& a, const CellOption& b) { return a.cost < b.cost; });
    return out;
}

// One reading of a field that fits its check digit: its cells' symbols (the
// field's cells, then its check digit), what it costs, and what it adds to
// the composite digit's sum, modulo ten.
struct FieldTrial {
    QString symbols;
    float cost = 0;
    int composite = 0;
};

std::vector<Cell> cellsOf(const CheckedField& f)
{
    std::vector<Cell> out;
    for (const ZoneSpan& s : f.spans)
        for (int p = s.start; p < s.start + s.length; ++p)
            out.push_back({s.line, p});
    out.push_back({f.checkLine, f.checkPos});
    return out;
}

// The readings of field `f` within the budget that fit its check digit (and
// make a calendar date of a date), at most two of each composite value,
// cheapest first; false when there are too many to try.
bool fieldTrials(const CheckedField& f, const QStringList& lines,
                 const std::vector<std::vector<CellScores>>& cells,
                 const std::vector<std::vector<SymbolSet>>& classes,
                 const std::vector<std::vector<int>>& compositeWeight, std::vector<FieldTrial>& out)
{
    const std::vector<Cell> fieldCells = cellsOf(f);
    const bool number = f.field == ZoneField::DocumentNumber || f.field == ZoneField::OptionalData;
    const bool date = f.field == ZoneField::BirthDate || f.field == ZoneField::ExpiryDate;
    std::vector<std::vector<CellOption>> options;
    for (size_t k = 0; k < fieldCells.size(); ++k) {
        const Cell c = fieldCells[k];
        SymbolSet set = classes[size_t(c.line)][size_t(c.pos)];
        if (k + 1 == fieldCells.size())
            set &= kDigitSet; // a check digit
        options.push_back(togetherOptions(cells[size_t(c.line)][size_t(c.pos)], set,
                                          lines[c.line][c.pos]));
        if (options.back().empty())
            return true;
    }
    std::vector<FieldTrial> found;
    QStringList trial = lines;
    int tried = 0;
    auto walk = [&](auto&& self, size_t k, float cost, bool digitBefore) -> bool {
        if (k == fieldCells.size()) {
            if (++tried > kMostReadingsTried)
                return false;
            if (!checkPasses(f, trial))
                return true;
            if (date && !isCalendarDate(QStringView(trial[f.spans[0].line])
                                            .mid(f.spans[0].start, f.spans[0].length)))
                return true;
            QString symbols;
            int sum = 0;
            for (const Cell c : fieldCells) {
                symbols += trial[c.line][c.pos];
                sum += compositeWeight[size_t(c.line)][size_t(c.pos)] *
                       checkValue(trial[c.line][c.pos]);
            }
            found.push_back({symbols, cost, sum % 10});
            return true;
        }
        const Cell c = fieldCells[k];
        const bool checkCell = k + 1 == fieldCells.size();
        for (const CellOption& o : options[k]) {
            float total = cost + o.cost;
            if (number && !checkCell && digitBefore && o.symbol.isLetter())
                total += looksLikeDigit(o.symbol) ? kLookAlikeAmongDigits : kLetterAmongDigits;
            if (total > kTogetherBudget)
                continue;
            trial[c.line][c.pos] = o.symbol;
            if (!self(self, k + 1, total, digitBefore || o.symbol.isDigit()))
                return false;
        }
        trial[c.line][c.pos] = lines[c.line][c.pos];
        return true;
    };
    if (!walk(walk, 0, 0.0f, false))
        return false;
    std::sort(found.begin(), found.end(),
              [](const FieldTrial& a, const FieldTrial& b) { return a.cost < b.cost; });
    int perValue[10] = {};
    for (FieldTrial& t : found)
        if (perValue[t.composite]++ < 2)
            out.push_back(std::move(t));
    return true;
}

// Weight of each cell in the composite digit's sum; 0 for cells outside it.
std::vector<std::vector<int>> compositeWeights(const CheckedField& composite,
                                               const QStringList& lines)
{
    std::vector<std::vector<int>> out;
    for (const QString& l : lines)
        out.emplace_back(size_t(l.size()), 0);
    int k = 0;
    for (const ZoneSpan& s : composite.spans)
        for (int p = s.start; p < s.start + s.length; ++p)
            out[size_t(s.line)][size_t(p)] = kWeights[k++ % 3];
    return out;
}

// What the cells of the composite digit outside the failing fields add to
// its sum; -1 when one of them holds no zone character.
int compositeOutside(const std::vector<CheckedField>& failing, const QStringList& lines,
                     const std::vector<std::vector<int>>& weight)
{
    std::vector<std::vector<bool>> open;
    for (const QString& l : lines)
        open.emplace_back(size_t(l.size()), false);
    for (const CheckedField& f : failing)
        for (const Cell c : cellsOf(f))
            open[size_t(c.line)][size_t(c.pos)] = true;
    int sum = 0;
    for (size_t li = 0; li < weight.size(); ++li)
        for (size_t p = 0; p < weight[li].size(); ++p)
            if (weight[li][p] > 0 && !open[li][p]) {
                const int v = checkValue(lines[int(li)][qsizetype(p)]);
                if (v < 0)
                    return -1;
                sum += weight[li][p] * v;
            }
    return sum;
}

// One reading of every failing field (an index into its trials) and of the
// composite digit.
struct CombinedTrial {
    std::vector<size_t> trial;
    QChar compositeDigit;
    float cost = std::numeric_limits<float>::infinity();
};

// The cheapest combination of the fields' trials under which the composite
// digit fits too, read as one of `compositeDigits`, and the next cheapest.
std::pair<CombinedTrial, CombinedTrial>
cheapestCombinations(const std::vector<std::vector<FieldTrial>>& trials, int compositeOutside,
                     const std::vector<CellOption>& compositeDigits)
{
    CombinedTrial best, runnerUp;
    std::vector<size_t> choice(trials.size());
    auto combine = [&](auto&& self, size_t i, float cost, int sum) -> void {
        if (i == trials.size()) {
            for (const CellOption& d : compositeDigits) {
                if (checkValue(d.symbol) != sum % 10)
                    continue;
                const CombinedTrial pick{choice, d.symbol, cost + d.cost};
                if (pick.cost < best.cost) {
                    runnerUp = best;
                    best = pick;
                } else if (pick.cost < runnerUp.cost) {
                    runnerUp = pick;
                }
            }
            return;
        }
        for (size_t t = 0; t < trials[i].size(); ++t) {
            choice[i] = t;
            self(self, i + 1, cost + trials[i][t].cost, sum + trials[i][t].composite);
        }
    };
    combine(combine, 0, 0.0f, compositeOutside);
    return {best, runnerUp};
}

} // namespace

std::optional<DigitsSettledTogether>
settleCheckDigitsTogether(const QStringList& lines,
                          const std::vector<std::vector<CellScores>>& cells)
{
    const ZoneFormat format = zoneFormatOf(lines);
    if (format == ZoneFormat::Unknown || int(cells.size()) != zoneLineCount(format))
        return std::nullopt;
    for (const auto& l : cells)
        if (int(l.size()) != zoneLineLength(format))
            return std::nullopt;
    const std::vector<CheckedField> fields = checkedFields(lines);
    const auto composite =
        std::find_if(fields.begin(), fields.end(),
                     [](const CheckedField& f) { return f.field == ZoneField::Composite; });
    if (composite == fields.end())
        return std::nullopt;
    std::vector<CheckedField> failing;
    for (const CheckedField& f : fields)
        if (f.field != ZoneField::Composite && !checkPasses(f, lines))
            failing.push_back(f);
    if (failing.empty())
        return std::nullopt;

    std::vector<std::vector<SymbolSet>> classes;
    for (int li = 0; li < int(lines.size()); ++li)
        classes.push_back(lineClassesOf(lines, format, li));
    const std::vector<std::vector<int>> weight = compositeWeights(*composite, lines);
    const int outside = compositeOutside(failing, lines, weight);
    if (outside < 0)
        return std::nullopt;
    std::vector<std::vector<FieldTrial>> trials(failing.size());
    for (size_t i = 0; i < failing.size(); ++i)
        if (!fieldTrials(failing[i], lines, cells, classes, weight, trials[i]) ||
            trials[i].empty())
            return std::nullopt;
    const auto [best, runnerUp] = cheapestCombinations(
        trials, outside,
        togetherOptions(cells[size_t(composite->checkLine)][size_t(composite->checkPos)],
                        kDigitSet, lines[composite->checkLine][composite->checkPos]));
    if (best.trial.empty() || runnerUp.cost < best.cost + kTogetherLead)
        return std::nullopt;

    DigitsSettledTogether out{lines, {}};
    for (size_t i = 0; i < failing.size(); ++i) {
        const std::vector<Cell> fieldCells = cellsOf(failing[i]);
        const QString& symbols = trials[i][best.trial[i]].symbols;
        for (size_t k = 0; k < fieldCells.size(); ++k)
            out.lines[fieldCells[k].line][fieldCells[k].pos] = symbols[qsizetype(k)];
        out.fields.push_back(failing[i].field);
    }
    out.lines[composite->checkLine][composite->checkPos] = best.compositeDigit;
    // The fields as the new text lays them out must all fit.
    if (!failingZoneFields(out.lines).empty())
        return std::nullopt;
    return out;
}

} // namespace vesikon
