// SPDX-License-Identifier: Apache-2.0
#include "KindDetection.h"

#include "TurkishCard.h"
#include "TurkishIdCard.h"
#include "ZoneDocument.h"
#include "ZoneReaders.h"
#include "app/Reading.h"
#include "ocr/zone/ZoneCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace vesikon {
namespace {

// A zone score at or below this is no zone: the side is taken for a
// Turkish card side.
constexpr double kZoneThreshold = 0.6;
// A Turkish back score at or below this is no back side either.
constexpr double kBackThreshold = 0.3;
// A zone mark in the listing outweighs any template score.
constexpr double kZoneMarkBonus = 10.0;

bool hasBackWord(QStringView listing)
{
    for (QStringView w : {u"MAHALLE", u"VERİLİŞ", u"KAN GRUBU", u"İSLAM"})
        if (listing.contains(w))
            return true;
    return false;
}

// The zone lines a template placed on the phrases, without their spaces.
QStringList placedLines(const SScanInfos& templ, const SWords& words, int count)
{
    Reading scratch;
    ScanAndFill(templ, words, scratch);
    const Field fields[] = {Field::EDIT_PASS_LINE1, Field::EDIT_PASS_LINE2, Field::EDIT_PASS_LINE3};
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << RemoveSpaces(scratch.text(fields[i]));
    return lines;
}

// A German or Belgian candidate whose first line, as the template placed it,
// names an issuing state other than `own` is another state's card: its
// lines, brought to the format's length ("_" where a character is missing,
// which marks the fields cut from there).
std::optional<QStringList> otherStatesCard(const SScanInfos& templ, const SWords& words, int count,
                                           int length, QStringView own)
{
    QStringList lines = placedLines(templ, words, count);
    const QString state = lines[0].mid(2, 3);
    if (!isZoneStateCode(state) || state == own)
        return std::nullopt;
    for (QString& line : lines)
        line = line.left(length).leftJustified(length, u'_');
    return lines;
}

// One row of phrases across the page, as a zone line would be read: the
// phrases whose middles stand at one height, left to right.
struct PhraseRow {
    std::vector<const SWord*> pieces;
    int middle = 0;
    int x1 = 0, x2 = 0;
};

int zoneCharactersOf(const QString& text)
{
    return int(std::count_if(text.begin(), text.end(),
                             [](QChar c) { return zoneSymbolIndex(c) >= 0; }));
}

std::vector<PhraseRow> phraseRows(const SWords& words)
{
    std::vector<const SWord*> sorted;
    for (const SWord& w : words)
        if (!RemoveSpaces(w.text).isEmpty() && w.y2 > w.y1)
            sorted.push_back(&w);
    std::sort(sorted.begin(), sorted.end(), [](const SWord* a, const SWord* b) {
        return a->y1 + a->y2 < b->y1 + b->y2;
    });
    std::vector<PhraseRow> rows;
    for (const SWord* w : sorted) {
        const int middle = (w->y1 + w->y2) / 2;
        const int height = rows.empty()
                               ? 0
                               : std::max(w->y2 - w->y1, rows.back().pieces.front()->y2 -
                                                             rows.back().pieces.front()->y1);
        if (rows.empty() || middle - rows.back().middle > height * 6 / 10) {
            rows.push_back({{w}, middle, w->x1, w->x2});
            continue;
        }
        PhraseRow& row = rows.back();
        row.pieces.push_back(w);
        row.x1 = std::min(row.x1, w->x1);
        row.x2 = std::max(row.x2, w->x2);
    }
    for (PhraseRow& row : rows)
        std::sort(row.pieces.begin(), row.pieces.end(),
                  [](const SWord* a, const SWord* b) { return a->x1 < b->x1; });
    return rows;
}

// The longest piece of a row, without its spaces.
const SWord* longestPiece(const PhraseRow& row)
{
    const SWord* longest = nullptr;
    for (const SWord* w : row.pieces)
        if (!longest || RemoveSpaces(w->text).size() > RemoveSpaces(longest->text).size())
            longest = w;
    return longest;
}

// A row as the cells of a zone line of `length` at `pitch`: each piece's
// characters from the cell where it begins, "_" where nothing was read.
// Empty when the row's width is more than about `length` cells or fewer
// than `fewestCells`, or its characters are not nearly all a zone's.
QString rowAsZoneLine(const PhraseRow& row, int length, double pitch, int fewestCells)
{
    int characters = 0, zoneCharacters = 0;
    for (const SWord* w : row.pieces) {
        const QString text = RemoveSpaces(w->text);
        characters += int(text.size());
        zoneCharacters += zoneCharactersOf(text);
    }
    if (zoneCharacters * 10 < characters * 8)
        return {};
    const int cells = int(std::lround(double(row.x2 - row.x1) / pitch));
    // A cover may cost a line a character or two at its ends.
    if (cells > length + 2 || cells < fewestCells)
        return {};
    QString line(length, u'_');
    for (const SWord* w : row.pieces) {
        int cell = int(std::lround(double(w->x1 - row.x1) / pitch));
        for (QChar c : RemoveSpaces(w->text))
            if (cell >= 0 && cell < length)
                line[cell++] = c;
    }
    return line;
}

} // namespace

QStringList ZoneShapedLines(const SWords& words, const ZoneReading* zone)
{
    if (zone && zoneFormatOf(zone->texts()) != ZoneFormat::Unknown &&
        !isRecognisedZone(zone->texts()))
        return zone->texts();
    const std::vector<PhraseRow> rows = phraseRows(words);
    for (size_t i = 0; i < rows.size(); ++i)
        for (const auto& [count, length] : {std::pair{2, 44}, std::pair{2, 36}, std::pair{3, 30}}) {
            if (i + size_t(count) > rows.size())
                continue;
            // The pitch of the longest piece the rows hold, of eight
            // characters or more.
            const SWord* longest = nullptr;
            for (size_t k = i; k < i + size_t(count); ++k) {
                const SWord* w = longestPiece(rows[k]);
                if (!longest || RemoveSpaces(w->text).size() > RemoveSpaces(longest->text).size())
                    longest = w;
            }
            const qsizetype longestLength = RemoveSpaces(longest->text).size();
            if (longestLength < 8)
                continue;
            const double pitch = double(longest->x2 - longest->x1) / double(longestLength);
            QStringList lines;
            int fillers = 0;
            for (size_t k = i; k < i + size_t(count); ++k) {
                // A line below the first may have lost its end under the
                // cover.
                const QString line =
                    rowAsZoneLine(rows[k], length, pitch, k == i ? length - 2 : length / 3);
                const int height = rows[k].pieces.front()->y2 - rows[k].pieces.front()->y1;
                // One below the other, left edges together.
                if (line.isEmpty() ||
                    (k > i && (rows[k].middle - rows[k - 1].middle > 3 * height ||
                               std::abs(rows[k].x1 - rows[i].x1) > 3 * height)))
                    break;
                fillers += int(line.count(u'<'));
                lines << line;
            }
            // Fillers tell a zone from capitals that merely fill a row.
            if (lines.size() == count && fillers >= 3)
                return lines;
        }
    return {};
}

DocumentKind zoneDocumentKind(const QStringList& lines)
{
    const QString& first = lines.value(0);
    const bool visa = first.startsWith(u'V');
    switch (zoneFormatOf(lines)) {
    case ZoneFormat::TD3:
        return visa ? DocumentKind::Visa : DocumentKind::Passport;
    case ZoneFormat::TD2:
        if (visa)
            return DocumentKind::Visa;
        if (first.startsWith(u"IDFRA"))
            return DocumentKind::FrenchIdCard;
        return first.startsWith(u"IDD<<") ? DocumentKind::GermanCard : DocumentKind::IdCard;
    case ZoneFormat::TD1:
        if (first.startsWith(u"IDBEL"))
            return DocumentKind::BelgianCard;
        if (first.startsWith(u"IDD<<"))
            return DocumentKind::GermanIdCard;
        if (first.startsWith(u"I<TUR"))
            return DocumentKind::TurkishIdCard;
        return DocumentKind::IdCard;
    case ZoneFormat::Unknown:
        break;
    }
    return DocumentKind::Unknown;
}

QStringView kindName(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Passport:
        return u"PASS";
    case DocumentKind::GermanCard:
        return u"GER";
    case DocumentKind::BelgianCard:
        return u"BEL";
    case DocumentKind::CardFront:
        return u"ON";
    case DocumentKind::CardBack:
        return u"ARKA";
    case DocumentKind::IdCard:
        return u"KART";
    case DocumentKind::GermanIdCard:
        return u"GER_TD1";
    case DocumentKind::TurkishIdCard:
        return u"TCKK";
    case DocumentKind::Visa:
        return u"VIZE";
    case DocumentKind::TurkishIdFront:
        return u"TCKK_ON";
    case DocumentKind::FrenchIdCard:
        return u"FRA";
    case DocumentKind::UnreadZone:
        return u"BOLGE";
    case DocumentKind::Unknown:
        break;
    }
    return u"BILINMEYEN";
}

KindDecision DecideKind(const SWords& words, QStringView listing, const Templates& t,
                        const ZoneReading* zone)
{
    KindDecision d;
    d.frontWord = listing.contains(u"NÜFUS ");
    d.backWord = hasBackWord(listing);

    // Zone candidates in order; a tie keeps the earlier one.
    d.zoneScore = FindBestAnchor(t.PassportTemplate, words).average;
    d.zoneKind = QStringLiteral("PASS");
    DocumentKind zoneKind = DocumentKind::Passport;
    double german = FindBestAnchor(t.GermanIdTemplate, words).average;
    if (listing.contains(u"IDD<<"))
        german += kZoneMarkBonus;
    if (german > d.zoneScore) {
        d.zoneScore = german;
        d.zoneKind = QStringLiteral("GER");
        zoneKind = DocumentKind::GermanCard;
    }
    double belgian = FindBestAnchor(t.BelgianIdTemplate, words).average;
    if (listing.contains(u"IDB<<"))
        belgian += kZoneMarkBonus;
    if (belgian > d.zoneScore) {
        d.zoneScore = belgian;
        d.zoneKind = QStringLiteral("BEL");
        zoneKind = DocumentKind::BelgianCard;
    }

    // A zone that reads as one is a zone document whatever else the side
    // holds (a card's back may well print "NÜFUS" in its issuer's name).
    d.zoneLines = zone && isRecognisedZone(zone->texts()) ? zone->texts() : zoneLinesAmong(words);
    if (!d.zoneLines.isEmpty()) {
        d.kind = zoneDocumentKind(d.zoneLines);
        return d;
    }
    d.frontLabels = turkishIdFrontLabels(listing);
    // A page with a zone's lines is no card without a zone, however its
    // words read (a passport page's English labels are the new Turkish
    // card's as well).
    // Nor is a passport's page, whose labels those are too.
    const QStringList shaped = ZoneShapedLines(words, zone);
    const bool passportPage = listing.contains(u"PASSPORT") || listing.contains(u"PASAPORT");
    if (shaped.isEmpty() && !passportPage && !d.frontWord && isTurkishIdFront(words, listing)) {
        d.kind = DocumentKind::TurkishIdFront;
        return d;
    }

    d.turkishPath = d.frontWord || d.backWord || d.zoneScore <= kZoneThreshold;
    if (!d.turkishPath) {
        d.kind = zoneKind;
        // The German and Belgian readers take only their own cards.
        std::optional<QStringList> other;
        if (zoneKind == DocumentKind::GermanCard)
            other = otherStatesCard(t.GermanIdTemplate, words, 2, 36, u"D<<");
        else if (zoneKind == DocumentKind::BelgianCard)
            other = otherStatesCard(t.BelgianIdTemplate, words, 3, 30, u"BEL");
        if (other) {
            d.kind = DocumentKind::IdCard;
            d.zoneLines = *other;
        }
        return d;
    }

    d.frontScore = FindBestAnchor(t.FrontCardTemplate, words).average;
    d.backScore = FindBestAnchor(t.BackCardTemplate, words).average;
    if (d.backWord && !d.frontWord)
        d.backScore += d.frontScore;
    if (d.frontScore > d.backScore)
        d.kind = DocumentKind::CardFront;
    else if (d.backScore <= kBackThreshold)
        d.kind = DocumentKind::Unknown;
    else
        d.kind = DocumentKind::CardBack;
    if (!shaped.isEmpty()) {
        d.kind = DocumentKind::UnreadZone;
        d.zoneLines = shaped;
    } else if (passportPage && !d.frontWord && !d.backWord) {
        // A passport's page whose zone the cover left unread: the lines as
        // the passport's template places them, every field in doubt.
        d.kind = DocumentKind::UnreadZone;
        d.zoneLines = placedLines(t.PassportTemplate, words, 2);
        for (QString& line : d.zoneLines)
            line = line.left(44).leftJustified(44, u'_');
    }
    return d;
}

void NationalityIntoBirthplace(Reading& reading, const ReadOptions& options,
                               SideOutcome& outcome)
{
    const QString nationality = reading.text(Field::EDIT_PASS_UYRUK);
    // An empty key would add a nameless line to the settings file.
    if (nationality.isEmpty()) {
        reading.setText(Field::EDIT_DOGUMYERI, QString());
        return;
    }
    if (!knowsNationality(options, nationality))
        outcome.newNationality = nationality;
    reading.setText(Field::EDIT_DOGUMYERI, birthplaceOfNationality(options, nationality));
}

SideOutcome ReadByKind(DocumentKind kind, const SideInput& side, bool frontTabActive)
{
    SideOutcome outcome;
    switch (kind) {
    case DocumentKind::CardFront:
        return ReadCardFront(side);
    case DocumentKind::CardBack:
        return ReadCardBack(side);
    case DocumentKind::Unknown:
        return ReadUnknownFormat(side, frontTabActive);
    case DocumentKind::TurkishIdFront:
        return ReadTurkishIdFront(side);
    case DocumentKind::TurkishIdCard:
        // A Turkish citizen's card: no nationality into the place of birth,
        // as with the old card.
        return ReadTurkishIdBack(side);
    case DocumentKind::IdCard:
        outcome = ReadZoneDocument(side, ZoneDocumentType::IdCard);
        break;
    case DocumentKind::GermanIdCard:
        outcome = ReadZoneDocument(side, ZoneDocumentType::GermanIdCard);
        break;
    case DocumentKind::Visa:
        outcome = ReadZoneDocument(side, ZoneDocumentType::Visa);
        break;
    case DocumentKind::FrenchIdCard:
        outcome = ReadZoneDocument(side, ZoneDocumentType::FrenchIdCard);
        break;
    case DocumentKind::UnreadZone:
        outcome = ReadUnreadZone(side);
        break;
    case DocumentKind::Passport:
        outcome = ReadPassport(side);
        break;
    case DocumentKind::GermanCard:
        outcome = ReadGermanCard(side);
        break;
    case DocumentKind::BelgianCard:
        outcome = ReadBelgianCard(side);
        break;
    }
    if (side.options.nationalityIntoBirthplace)
        NationalityIntoBirthplace(side.reading, side.options, outcome);
    return outcome;
}

} // namespace vesikon
