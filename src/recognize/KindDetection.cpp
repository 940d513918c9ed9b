#include "KindDetection.h"

#include "TurkishCard.h"
#include "TurkishIdCard.h"
#include "ZoneDocument.h"
#include "ZoneReaders.h"
#include "app/Reading.h"
#include "ocr/zone/ZoneCheck.h"

#include <optional>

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

} // namespace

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
    if (!d.frontWord && isTurkishIdFront(words, listing)) {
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
