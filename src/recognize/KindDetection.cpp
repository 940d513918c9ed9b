#include "KindDetection.h"

#include "TurkishCard.h"
#include "ZoneReaders.h"
#include "app/ProgramState.h"
#include "app/Settings.h"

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

} // namespace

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
    case DocumentKind::Unknown:
        break;
    }
    return u"BILINMEYEN";
}

KindDecision DecideKind(const SWords& words, QStringView listing, const Templates& t)
{
    KindDecision d;
    d.frontWord = listing.contains(u"NÜFUS ");
    d.backWord = hasBackWord(listing);

    // Zone candidates in order; a tie keeps the earlier one.
    d.zoneScore = FindBestAnchor(t.PassportTemplate, words).average;
    d.zoneKind = QStringLiteral("PASS");
    DocumentKind zone = DocumentKind::Passport;
    double german = FindBestAnchor(t.GermanIdTemplate, words).average;
    if (listing.contains(u"IDD<<"))
        german += kZoneMarkBonus;
    if (german > d.zoneScore) {
        d.zoneScore = german;
        d.zoneKind = QStringLiteral("GER");
        zone = DocumentKind::GermanCard;
    }
    double belgian = FindBestAnchor(t.BelgianIdTemplate, words).average;
    if (listing.contains(u"IDB<<"))
        belgian += kZoneMarkBonus;
    if (belgian > d.zoneScore) {
        d.zoneScore = belgian;
        d.zoneKind = QStringLiteral("BEL");
        zone = DocumentKind::BelgianCard;
    }

    d.turkishPath = d.frontWord || d.backWord || d.zoneScore <= kZoneThreshold;
    if (!d.turkishPath) {
        d.kind = zone;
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

void NationalityIntoBirthplace(Reading& reading)
{
    const QString nationality = reading.text(Field::EDIT_PASS_UYRUK);
    // An empty key would add a nameless line to the settings file.
    if (nationality.isEmpty()) {
        reading.setText(Field::EDIT_DOGUMYERI, QString());
        return;
    }
    reading.setText(
        Field::EDIT_DOGUMYERI,
        AyarOku(kSettingsStem.toString(), keys::UyrukCeviri.toString(), nationality, nationality));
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
    if (programState().nationalityIntoBirthplace)
        NationalityIntoBirthplace(side.reading);
    return outcome;
}

} // namespace vesikon
