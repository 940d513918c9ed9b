// SPDX-License-Identifier: Apache-2.0
// Check digits, the fields that fail them, and the choice between
// confusable readings of a zone.
#include "ocr/zone/ZoneCheck.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

// The specimen zones of ICAO Doc 9303.
const QStringList kPassport = {u"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"_s,
                               u"L898902C36UTO7408122F1204159ZE184226B<<<<<10"_s};
const QStringList kCard2 = {u"I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<"_s,
                            u"D231458907UTO7408122F1204159<<<<<<<6"_s};
const QStringList kCard3 = {u"I<UTOD231458907<<<<<<<<<<<<<<<"_s,
                            u"7408122F1204159UTO<<<<<<<<<<<6"_s,
                            u"ERIKSSON<<ANNA<MARIA<<<<<<<<<<"_s};

// A British passport specimen, as printed; read at 54 dpi, the zone
// reader's hardest sample.
const QStringList kGbr = {u"P<GBRUNITED<KINGDOM<TWENTY<SIX<<JODIE<PIPPA<"_s,
                          u"1071828900GBR8501178F1601312<<<<<<<<<<<<<<06"_s};

// A cell of a zone's second line that scores `score` for `c`.
struct SecondLineCell {
    int pos;
    QChar c;
    float score;
};

QStringList with(QStringList lines, int line, int pos, QChar c)
{
    lines[line][pos] = c;
    return lines;
}

TEST(ZoneCheckTest, CheckDigitsOfIcaoSpecimens)
{
    struct Case {
        const char16_t* text;
        int digit;
    };
    const Case cases[] = {
        {u"L898902C3", 6},
        {u"740812", 2},
        {u"120415", 9},
        {u"ZE184226B<<<<<", 1},
        {u"L898902C3674081221204159ZE184226B<<<<<1", 0},
        {u"D23145890734", 9}, // a card number of twelve characters
        {u"<<<<<<<<<", 0},
        {u"", 0},
        // Characters no zone holds give no digit.
        {u"L8989_2C3", -1},
        {u"l898902c3", -1},
        {u"L898 02C3", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkDigit(QString::fromUtf16(c.text)), c.digit)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(ZoneCheckTest, FailingFieldsOfDamagedZones)
{
    using F = ZoneField;
    struct Case {
        const char* name;
        QStringList lines;
        std::vector<ZoneField> failing;
    };
    const Case cases[] = {
        {"passport", kPassport, {}},
        {"passport number", with(kPassport, 1, 2, u'0'), {F::DocumentNumber, F::Composite}},
        {"passport birth", with(kPassport, 1, 15, u'9'), {F::BirthDate, F::Composite}},
        {"passport expiry", with(kPassport, 1, 26, u'6'), {F::ExpiryDate, F::Composite}},
        {"passport personal number", with(kPassport, 1, 30, u'8'), {F::OptionalData, F::Composite}},
        {"passport composite digit", with(kPassport, 1, 43, u'1'), {F::Composite}},
        // An empty personal number may carry a filler as its check digit.
        {"empty personal number",
         {kPassport[0], u"L898902C36UTO7408122F1204159<<<<<<<<<<<<<<<8"_s},
         {}},
        {"card of two lines", kCard2, {}},
        {"card of two lines, birth", with(kCard2, 1, 13, u'8'), {F::BirthDate, F::Composite}},
        {"card of three lines", kCard3, {}},
        {"card of three lines, number",
         with(kCard3, 0, 7, u'4'),
         {F::DocumentNumber, F::Composite}},
        {"card of three lines, expiry", with(kCard3, 1, 9, u'3'), {F::ExpiryDate, F::Composite}},
        // Twelve-character number: nine in place, the rest and the check
        // digit at the start of the optional data.
        {"long card number",
         {u"I<UTOD23145890<7349<<<<<<<<<<<"_s, u"3407127M9507122UTO<<<<<<<<<<<2"_s, kCard3[2]},
         {}},
        {"long card number, wrong",
         {u"I<UTOD23145890<7339<<<<<<<<<<<"_s, u"3407127M9507122UTO<<<<<<<<<<<2"_s, kCard3[2]},
         {F::DocumentNumber, F::Composite}},
        // Visas carry no composite digit and free optional data.
        {"visa",
         {u"VIUSATRAVELER<<HAPPYPERSON<<<<<<<<<<<<<<<<<<"_s,
          u"555123ABC6GBR6502056F0412236IFLND00AMS803085"_s},
         {}},
        // A lost character marks what it shifted; an underscore left by the
        // aligner fails its field.
        {"short line",
         {kPassport[0], u"L898902C36UTO7408122F1204159ZE184226B<<<<10"_s},
         {F::OptionalData, F::Composite}},
        {"underscore", with(kPassport, 1, 16, u'_'), {F::BirthDate, F::Composite}},
        {"no lines", {}, {}},
    };
    for (const Case& c : cases) {
        const QStringList lines = c.lines;
        std::vector<ZoneField> expected = c.failing;
        EXPECT_EQ(failingZoneFields(lines), expected) << c.name;
    }
}

TEST(ZoneCheckTest, FieldsToMarkAreNumberAndDates)
{
    QStringList bad = with(with(kPassport, 1, 2, u'0'), 1, 16, u'9');
    EXPECT_EQ(zoneFieldsToMark(bad),
              (std::vector<Field>{Field::EDIT_PASS_NO, Field::EDIT_DOGUMTARIHI}));
    EXPECT_EQ(zoneFieldsToMark(with(kCard3, 1, 10, u'9')),
              std::vector<Field>{Field::EDIT_PASS_EXPIRE});
    // A wrong personal number explains a failing composite digit: nothing
    // the reader shows is in doubt.
    EXPECT_TRUE(zoneFieldsToMark(with(kPassport, 1, 30, u'8')).empty());
    // A composite digit failing alone leaves all three in doubt.
    EXPECT_EQ(zoneFieldsToMark(with(kPassport, 1, 43, u'3')),
              (std::vector<Field>{Field::EDIT_PASS_NO, Field::EDIT_DOGUMTARIHI,
                                  Field::EDIT_PASS_EXPIRE}));
    EXPECT_TRUE(zoneFieldsToMark(kPassport).empty());
}

// Cells that read `lines` plainly: the printed character scores 0.95, every
// other one 0.3.
std::vector<std::vector<CellScores>> plainCells(const QStringList& lines)
{
    std::vector<std::vector<CellScores>> cells;
    for (const QString& line : lines) {
        std::vector<CellScores> row;
        for (QChar c : line) {
            CellScores s;
            for (float& x : s.score)
                x = 0.3f;
            s.score[zoneSymbolIndex(c)] = 0.95f;
            row.push_back(s);
        }
        cells.push_back(row);
    }
    return cells;
}

TEST(ZoneCheckTest, ConfusableReadingsAreSettledOnlyWhereTheFormatOrACheckDigitDecides)
{
    const QStringList zone = {u"P<USAO<<DANIEL<PATRICK<<<<<<<<<<<<<<<<<<<<<<"_s,
                              u"7S09SS6572USA7111295M2504199<<<<<<<<<<<<<<<2"_s};
    struct Change {
        int line, pos;
        QChar c;
        float score;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        QStringList expected;
    };
    const Case cases[] = {
        {"plain", {}, zone},
        // The number reads 7509SS657, whose check digit is 3, not 2: S fits.
        {"number settled by its check digit", {{1, 1, u'5', 0.97f}}, zone},
        // Two readings close to the printed ones, only one combination fits.
        {"two doubtful cells", {{1, 1, u'5', 0.97f}, {1, 5, u'5', 0.96f}}, zone},
        // A reading far from its alternative is not overturned, and the
        // field stays wrong (and marked).
        {"alternative too weak",
         {{1, 1, u'5', 0.97f}, {1, 1, u'S', 0.80f}},
         {zone[0], u"7509SS6572USA7111295M2504199<<<<<<<<<<<<<<<2"_s}},
        // G and 6 (and K and the filler) weigh the same modulo 10: the check
        // digit cannot tell them apart, the better-scoring reading stays.
        {"check digit blind to G and 6",
         {{1, 6, u'G', 0.97f}},
         {zone[0], u"7S09SSG572USA7111295M2504199<<<<<<<<<<<<<<<2"_s}},
        // Dates are digits: an I that scores a little better than 1 is 1.
        {"date position", {{1, 15, u'I', 0.97f}}, zone},
        // A letter that resembles no digit gives way in a date to a digit
        // scoring close to it, not to one further off.
        {"date position, no look-alike", {{1, 16, u'T', 0.97f}}, zone},
        {"date position, no close digit",
         {{1, 16, u'T', 0.99f}},
         {zone[0], u"7S09SS6572USA711T295M2504199<<<<<<<<<<<<<<<2"_s}},
        // Names are letters: 0 scoring a little better than O is O.
        {"name position", {{0, 5, u'0', 0.97f}}, zone},
        // A position's class does not rewrite a glyph that plainly shows
        // something else.
        {"clear digit in a letter position",
         {{1, 11, u'3', 0.99f}, {1, 11, u'S', 0.5f}},
         {zone[0], u"7S09SS6572U3A7111295M2504199<<<<<<<<<<<<<<<2"_s}},
        // Soft fillers all look a little like K: an optional data field
        // whose check digit is a filler is empty, however many K rivals.
        {"K among soft fillers of empty optional data",
         {{1, 30, u'K', 0.96f},
          {1, 33, u'K', 0.96f},
          {1, 36, u'K', 0.96f},
          {1, 29, u'K', 0.90f},
          {1, 31, u'K', 0.90f},
          {1, 35, u'K', 0.90f},
          {1, 40, u'K', 0.90f}},
         zone},
        {"K plainly printed in optional data",
         {{1, 33, u'K', 0.99f}, {1, 33, u'<', 0.5f}},
         {zone[0], u"7S09SS6572USA7111295M2504199<<<<<K<<<<<<<<<2"_s}},
    };
    for (const Case& c : cases) {
        auto cells = plainCells(zone);
        for (const Change& ch : c.changes)
            cells[size_t(ch.line)][size_t(ch.pos)].score[zoneSymbolIndex(ch.c)] = ch.score;
        EXPECT_EQ(chooseZoneText(ZoneFormat::TD3, cells), c.expected) << c.name;
    }
}

// Letters of a document number and of the optional data that differ in a
// stroke (E and F, D and O, Q and O) are settled by the check digit that
// covers them, as digits and their look-alike letters are.
TEST(ZoneCheckTest, LetterLookAlikesInNumbersAreSettledByTheirCheckDigit)
{
    const QStringList zone = {u"P<USAO<<DANIEL<PATRICK<<<<<<<<<<<<<<<<<<<<<<"_s,
                              u"L0E98D4Q29USA7111295M2504199D0Q5E<<<<<<<<<46"_s};
    struct Case {
        const char* name;
        int pos;
        QChar misread;
    };
    const Case cases[] = {
        {"E of the number read as F", 2, u'F'},
        {"D of the number read as O", 5, u'O'},
        {"Q of the number read as O", 7, u'O'},
        {"D of the optional data read as O", 28, u'O'},
        {"E of the optional data read as F", 32, u'F'},
    };
    for (const Case& c : cases) {
        auto cells = plainCells(zone);
        cells[1][size_t(c.pos)].score[zoneSymbolIndex(c.misread)] = 0.97f;
        EXPECT_EQ(chooseZoneText(ZoneFormat::TD3, cells), zone) << c.name;
    }
}

// A check digit that fits once a runner-up glyph is taken can fit other
// close readings too: a card number with three zeros and O nearly alike (as
// read at 72 dpi) fits with one O taken for its zero, which is wrong.
TEST(ZoneCheckTest, CheckDigitFittingOtherCloseReadingsIsNoProof)
{
    const QStringList printed = {u"I<AZESI20Z80S09<<<<<<<<<<<<<<<"_s,
                                 u"6212025M5207022TUR<<<<<<<<<<<8"_s,
                                 u"ZIEGLER<<AYSE<<<<<<<<<<<<<<<<<"_s};
    struct Score {
        int pos;
        QChar c;
        float score;
    };
    struct Case {
        const char* name;
        std::vector<Score> scores;
        bool otherReadingsFit;
    };
    const Case cases[] = {
        {"read plainly", {}, false},
        {"one doubtful zero, settled by the digit", {{8, u'O', 0.96f}}, false},
        {"three doubtful zeros",
         {{8, u'O', 0.953f},
          {8, u'0', 0.950f},
          {11, u'0', 0.943f},
          {11, u'O', 0.939f},
          {13, u'O', 0.958f},
          {13, u'0', 0.942f}},
         true},
    };
    for (const Case& c : cases) {
        auto cells = plainCells(printed);
        for (const Score& sc : c.scores)
            cells[0][size_t(sc.pos)].score[zoneSymbolIndex(sc.c)] = sc.score;
        const QStringList read = chooseZoneText(ZoneFormat::TD1, cells);
        const CheckedField number = checkedFields(read).front();
        ASSERT_EQ(number.field, ZoneField::DocumentNumber);
        EXPECT_TRUE(checkPasses(number, read)) << c.name;
        EXPECT_EQ(checkDigitFitsOtherReadings(number, read, cells), c.otherReadingsFit)
            << c.name << ": " << read[0].toStdString();
    }
}

// Two or three misread cells whose values cancel out in the sum fit a check
// digit as well as the printed ones: a card number 1BDB2310O read (at 120
// dpi) with both B as 8 still fits its digit 0. Where close rivals of two
// cells or more, of any shape the position allows, would fit the digit too,
// it cannot vouch for the reading.
TEST(ZoneCheckTest, CheckDigitFittingCloseRivalsOfSeveralCellsIsNoProof)
{
    const QStringList read = {u"I<DEU18D82310O0<<<<<<<<<<<<<<<"_s,
                              u"8502142F3101274DEU<<<<<<<<<<<0"_s,
                              u"GOKCE<<BIRGUL<<<<<<<<<<<<<<<<<"_s};
    struct Score {
        int line, pos;
        QChar c;
        float score;
    };
    struct Case {
        const char* name;
        ZoneField field;
        std::vector<Score> scores;
        bool closeReadingsFit;
    };
    const Case cases[] = {
        {"read plainly", ZoneField::DocumentNumber, {}, false},
        // A single change never fits a digit that fits.
        {"one cell in doubt", ZoneField::DocumentNumber, {{0, 6, u'B', 0.95f}}, false},
        {"two B read as 8",
         ZoneField::DocumentNumber,
         {{0, 6, u'8', 0.933f}, {0, 6, u'B', 0.933f}, {0, 8, u'8', 0.930f}, {0, 8, u'B', 0.919f}},
         true},
        {"rivals too far behind",
         ZoneField::DocumentNumber,
         {{0, 6, u'B', 0.90f}, {0, 8, u'B', 0.90f}},
         false},
        // Cells matching far worse than the rest of their line were cut out
        // of step: rivals that would trail a well-cut cell too far count.
        {"rivals of cells cut out of step",
         ZoneField::DocumentNumber,
         {{0, 6, u'8', 0.89f}, {0, 6, u'B', 0.85f}, {0, 8, u'8', 0.89f}, {0, 8, u'B', 0.85f}},
         true},
        {"the same lead on well-cut cells",
         ZoneField::DocumentNumber,
         {{0, 6, u'B', 0.91f}, {0, 8, u'B', 0.91f}},
         false},
        // D and B, 3 and 5 are no look-alikes by the table, but blurred
        // print mistakes them all the same.
        {"rivals of another shape",
         ZoneField::DocumentNumber,
         {{0, 7, u'B', 0.94f}, {0, 10, u'5', 0.93f}},
         true},
        {"the check digit among the cells",
         ZoneField::DocumentNumber,
         {{0, 12, u'6', 0.93f}, {0, 14, u'8', 0.93f}},
         true},
        // B and S for 8 and 5 would fit the birth date's digit, but a
        // date holds digits only.
        {"letters where the position takes digits",
         ZoneField::BirthDate,
         {{1, 0, u'B', 0.95f}, {1, 1, u'S', 0.95f}},
         false},
    };
    for (const Case& c : cases) {
        auto cells = plainCells(read);
        for (const Score& sc : c.scores)
            cells[size_t(sc.line)][size_t(sc.pos)].score[zoneSymbolIndex(sc.c)] = sc.score;
        const std::vector<CheckedField> fields = checkedFields(read);
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [&](const CheckedField& f) { return f.field == c.field; });
        ASSERT_NE(field, fields.end()) << c.name;
        ASSERT_TRUE(checkPasses(*field, read)) << c.name;
        EXPECT_EQ(closeReadingsFitCheckDigit(*field, read, cells), c.closeReadingsFit) << c.name;
    }
}

TEST(ZoneCheckTest, DocumentCodes)
{
    for (QStringView code : {u"P<", u"PP", u"I<", u"ID", u"AC", u"C<", u"V<"})
        EXPECT_TRUE(hasZoneDocumentCode({code.toString() + u"UTO"_s}))
            << code.toString().toStdString();
    // A passport's line cut out of step from its fourth character, a digit,
    // a filler.
    for (QStringView code : {u"MI", u"1<", u"<<", u"L8", u""})
        EXPECT_FALSE(hasZoneDocumentCode({code.toString()})) << code.toString().toStdString();
    EXPECT_FALSE(hasZoneDocumentCode({}));
}

// In dates, print of five or six pixels a character blurs a digit into the
// letters near it; a digit whose look-alike letter scores close to the best
// glyph is a reading the check digit can settle.
TEST(ZoneCheckTest, DateDigitsAreSettledByTheLettersTheyBlurInto)
{
    const QStringList& zone = kGbr;
    using Change = SecondLineCell;
    struct Case {
        const char* name;
        std::vector<Change> changes;
        QString expected;
    };
    const Case cases[] = {
        // D best, hence 0; B, hence 8, close behind: 8 fits.
        {"8 read as D",
         {{13, u'D', 0.97f}, {13, u'0', 0.85f}, {13, u'B', 0.95f}, {13, u'8', 0.5f}},
         zone[1]},
        // S best, hence 5; 3 close behind: 3 fits.
        {"3 read as S", {{25, u'S', 0.97f}, {25, u'5', 0.90f}, {25, u'3', 0.95f}}, zone[1]},
        // B far behind: the date stays as read, failing its check digit.
        {"look-alike too weak",
         {{13, u'D', 0.97f}, {13, u'0', 0.85f}, {13, u'B', 0.90f}, {13, u'8', 0.5f}},
         u"1071828900GBR0501178F1601312<<<<<<<<<<<<<<06"_s},
    };
    for (const Case& c : cases) {
        auto cells = plainCells(zone);
        for (const Change& ch : c.changes)
            cells[1][size_t(ch.pos)].score[zoneSymbolIndex(ch.c)] = ch.score;
        EXPECT_EQ(chooseZoneText(ZoneFormat::TD3, cells), (QStringList{zone[0], c.expected}))
            << c.name;
    }
}

TEST(ZoneCheckTest, StateCodes)
{
    for (const char16_t* code : {u"TUR", u"DEU", u"D<<", u"GBR", u"GBN", u"UTO", u"XXA", u"UNO",
                                 u"RKS", u"ANT", u"ABW", u"ZWE"})
        EXPECT_TRUE(isZoneStateCode(QString::fromUtf16(code)))
            << QString::fromUtf16(code).toStdString();
    for (const char16_t* code : {u"QBR", u"TRK", u"D", u"<<<", u"DE<", u"tur", u"", u"GBRR"})
        EXPECT_FALSE(isZoneStateCode(QString::fromUtf16(code)))
            << QString::fromUtf16(code).toStdString();
}

TEST(ZoneCheckTest, StateCodeThatIsNoneIsSettledByTheOneCloseReadingThatIs)
{
    const QStringList& zone = kGbr;
    struct Change {
        int line, pos;
        QChar c;
        float score;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        QStringList expected;
    };
    const Case cases[] = {
        // Q scores a little better than G: QBR is no code, GBR is.
        {"one close reading", {{0, 2, u'Q', 0.97f}}, zone},
        // Far from G, Q stays (and the code stays wrong).
        {"no close reading",
         {{0, 2, u'Q', 0.97f}, {0, 2, u'G', 0.8f}},
         {u"P<QBRUNITED<KINGDOM<TWENTY<SIX<<JODIE<PIPPA<"_s, zone[1]}},
        // GBM: GBN and GBO are both one close reading away, the issuing
        // state GBR is not.
        {"two close readings",
         {{1, 12, u'M', 0.97f}, {1, 12, u'N', 0.94f}, {1, 12, u'O', 0.94f}, {1, 12, u'R', 0.8f}},
         {zone[0], u"1071828900GBM8501178F1601312<<<<<<<<<<<<<<06"_s}},
        // QBM: the issuing state GBR, two close readings away, settles it
        // among the codes one change or two would make (GBM, QAT, ...).
        {"the issuing state",
         {{1, 10, u'Q', 0.97f}, {1, 12, u'M', 0.97f}, {1, 12, u'N', 0.94f}},
         zone},
        // The issuing state read as no code takes the holder's nationality.
        {"the nationality", {{0, 2, u'Q', 0.97f}, {0, 4, u'M', 0.97f}, {0, 4, u'N', 0.94f}}, zone},
        // A code that is one stays, however close another reading is.
        {"code stays", {{1, 12, u'S', 0.94f}}, zone},
    };
    for (const Case& c : cases) {
        auto cells = plainCells(zone);
        for (const Change& ch : c.changes)
            cells[size_t(ch.line)][size_t(ch.pos)].score[zoneSymbolIndex(ch.c)] = ch.score;
        EXPECT_EQ(chooseZoneText(ZoneFormat::TD3, cells), c.expected) << c.name;
    }
}

// Names carry no check digit: a Q of a name standing before a consonant is
// the letter scoring next to it, where that one is close (the G of a 54-dpi
// specimen read as Q by 0.004); before a vowel, or far ahead, Q stays.
TEST(ZoneCheckTest, QOfANameBeforeAConsonantIsItsCloseRunnerUp)
{
    const QStringList& gbr = kGbr;
    const QStringList quinn = {u"P<UTOQUINN<<ANNA<<<<<<<<<<<<<<<<<<<<<<<<<<<<"_s, kPassport[1]};
    struct Case {
        const char* name;
        QStringList zone;
        int pos;
        QChar printed, read;
        float readScore;
        QString expected;
    };
    const Case cases[] = {
        {"G read as Q before D", gbr, 15, u'G', u'Q', 0.96f, gbr[0]},
        {"Q far ahead", gbr, 15, u'G', u'Q', 0.99f,
         u"P<GBRUNITED<KINQDOM<TWENTY<SIX<<JODIE<PIPPA<"_s},
        {"Q before U", quinn, 5, u'O', u'Q', 0.96f, quinn[0]},
    };
    for (const Case& c : cases) {
        QStringList printed = c.zone;
        printed[0][c.pos] = c.printed;
        auto cells = plainCells(printed);
        cells[0][size_t(c.pos)].score[zoneSymbolIndex(c.read)] = c.readScore;
        EXPECT_EQ(chooseZoneText(ZoneFormat::TD3, cells).value(0), c.expected) << c.name;
    }
}

// A document code starts with A, C, I, P or V: a first letter read as none
// of them is the best of them where that one scores nearly as well.
TEST(ZoneCheckTest, DocumentCodeStartsWithACodeLetter)
{
    struct Case {
        const char* name;
        ZoneFormat format;
        QStringList zone;
        QChar read;
        float readScore, printedScore;
        bool asPrinted; // false: the letter read stays
    };
    const Case cases[] = {
        {"card, I read as Z", ZoneFormat::TD1, kCard3, u'Z', 0.92f, 0.915f, true},
        {"passport, P read as R", ZoneFormat::TD3, kPassport, u'R', 0.95f, 0.93f, true},
        {"Z far ahead", ZoneFormat::TD1, kCard3, u'Z', 0.95f, 0.8f, false},
    };
    for (const Case& c : cases) {
        auto cells = plainCells(c.zone);
        cells[0][0].score[zoneSymbolIndex(c.read)] = c.readScore;
        cells[0][0].score[zoneSymbolIndex(c.zone[0][0])] = c.printedScore;
        QString expected = c.zone[0];
        if (!c.asPrinted)
            expected[0] = c.read;
        EXPECT_EQ(chooseZoneText(c.format, cells).value(0), expected) << c.name;
    }
}

// The names end at three fillers in a row; a letter read behind them is a
// filler where the filler scores nearly as well (a 72-dpi photograph reads
// one of a long run as K), and stays where it plainly shows a letter.
TEST(ZoneCheckTest, FillersAfterTheNamesStayFillers)
{
    struct Case {
        const char* name;
        ZoneFormat format;
        QStringList zone;
        int line, pos;
        QChar read;
        float readScore, fillerScore;
        bool asPrinted; // false: the letter read stays
    };
    const Case cases[] = {
        {"passport, K by a hair", ZoneFormat::TD3, kPassport, 0, 40, u'K', 0.97f, 0.95f, true},
        {"card, K by 0.05", ZoneFormat::TD1, kCard3, 2, 25, u'K', 0.91f, 0.86f, true},
        {"a letter far ahead", ZoneFormat::TD3, kPassport, 0, 40, u'K', 0.97f, 0.6f, false},
        // Between the surname and the given names, and between the given
        // names, the fillers stand one or two in a row.
        {"a given name's letter", ZoneFormat::TD3, kPassport, 0, 20, u'K', 0.97f, 0.95f, false},
    };
    for (const Case& c : cases) {
        auto cells = plainCells(c.zone);
        CellScores& cell = cells[size_t(c.line)][size_t(c.pos)];
        cell.score[zoneSymbolIndex(c.read)] = c.readScore;
        cell.score[zoneSymbolIndex(u'<')] = c.fillerScore;
        QString expected = c.zone[c.line];
        if (!c.asPrinted)
            expected[c.pos] = c.read;
        EXPECT_EQ(chooseZoneText(c.format, cells).value(c.line), expected) << c.name;
    }
}

// Check digits settled together where no field could be settled alone: the
// 54-dpi GBR specimen as read, its number, birth date and expiry date all
// misread, each by a look-alike close to the printed character.
TEST(ZoneCheckTest, CheckDigitsSettledTogether)
{
    const QStringList& zone = kGbr;
    using F = ZoneField;
    using Change = SecondLineCell;
    struct Case {
        const char* name;
        QString read;
        std::vector<Change> changes;
        QString expected; // empty: no reading stands out
        std::vector<ZoneField> fields;
    };
    const Case cases[] = {
        // The number's cheapest fit is 1O718ZB9O, one change, but its letters
        // among digits cost more than the three look-alikes of the printed
        // digits; 1 4 0151, which fits the expiry's digit too, is no date.
        {"number, birth and expiry",
         u"1O718ZB900GBR0501178F1601512<<<<<<<<<<<<<<06"_s,
         // clang-format off
         {{1, u'O', 0.97f}, {1, u'0', 0.94f}, {5, u'Z', 0.96f}, {5, u'2', 0.955f},
          {6, u'B', 0.96f}, {6, u'8', 0.955f}, {8, u'O', 0.93f},
          {13, u'D', 0.97f}, {13, u'B', 0.965f}, {13, u'8', 0.5f},
          {22, u'4', 0.935f}, {25, u'S', 0.97f}, {25, u'5', 0.5f}, {25, u'3', 0.95f}},
         // clang-format on
         zone[1],
         {F::DocumentNumber, F::BirthDate, F::ExpiryDate}},
        // Its check digit read 5, the number fits with it taken for 0 or with
        // the 9 taken for a 4 nearly as close: the composite digit weighs
        // both alike, and neither stands out.
        {"two fits nearly alike",
         u"1071828905GBR8501178F1601312<<<<<<<<<<<<<<06"_s,
         {{9, u'5', 0.96f}, {7, u'4', 0.945f}},
         {},
         {}},
        // The expiry's only close fit would be day 51.
        {"no calendar date",
         u"1071828900GBR8501178F1601512<<<<<<<<<<<<<<06"_s,
         {{25, u'5', 0.97f}, {25, u'3', 0.5f}, {22, u'4', 0.935f}},
         {},
         {}},
    };
    for (const Case& c : cases) {
        auto cells = plainCells(zone);
        for (const Change& ch : c.changes)
            cells[1][size_t(ch.pos)].score[zoneSymbolIndex(ch.c)] = ch.score;
        const auto settled = settleCheckDigitsTogether({zone[0], c.read}, cells);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(settled) << c.name;
            continue;
        }
        ASSERT_TRUE(settled) << c.name;
        EXPECT_EQ(settled->lines, (QStringList{zone[0], c.expected})) << c.name;
        EXPECT_EQ(settled->fields, c.fields) << c.name;
    }
    // A visa's zone has no composite digit to settle the fields together.
    QStringList visa = {u"V<GBRUNITED<KINGDOM<TWENTY<SIX<<JODIE<PIPPA<"_s,
                        u"1071828905GBR8501178F1601312<<<<<<<<<<<<<<<<"_s};
    auto cells = plainCells(visa);
    cells[1][9].score[zoneSymbolIndex(u'0')] = 0.94f;
    EXPECT_FALSE(settleCheckDigitsTogether(visa, cells));
}

TEST(ZoneCheckTest, CellsOfTheWrongShapeGiveNoText)
{
    auto cells = plainCells(kCard2);
    EXPECT_TRUE(chooseZoneText(ZoneFormat::TD3, cells).isEmpty());
    cells[1].pop_back();
    EXPECT_TRUE(chooseZoneText(ZoneFormat::TD2, cells).isEmpty());
    EXPECT_EQ(chooseZoneText(ZoneFormat::TD1, plainCells(kCard3)), kCard3);
}

} // namespace
