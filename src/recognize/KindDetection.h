#pragma once

#include "SideOutcome.h"
#include "TemplateScorer.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace vesikon {

// Which reader a side goes to.
enum class DocumentKind {
    Passport,
    GermanCard,  // the old German identity card, two lines of 36 ("IDD<<")
    BelgianCard, // three lines of 30, "IDBEL"
    CardFront,   // the old Turkish identity card
    CardBack,
    Unknown,
    IdCard,         // an identity or residence card of any other state (3 x 30, 2 x 36)
    GermanIdCard,   // the German identity card of three lines ("IDD<<")
    TurkishIdCard,  // the Turkish identity card's back, three lines of 30 ("I<TUR")
    Visa,           // two lines of 44 or of 36 beginning "V"
    TurkishIdFront, // the Turkish identity card's front, by its printed labels
};

// Name of a kind for logs and the headless reader: "PASS", "GER", "BEL",
// "ON", "ARKA", "BILINMEYEN", "KART", "GER_TD1", "TCKK", "VIZE", "TCKK_ON".
QStringView kindName(DocumentKind kind);

// The reader a recognised zone (isRecognisedZone) goes to, by its format,
// document code and issuing state: 2 x 44 a passport, or a visa for a
// document code beginning "V"; 2 x 36 a visa ("V"), the old German card
// ("IDD<<") or another state's card; 3 x 30 the Belgian card ("IDBEL"),
// the German card ("IDD<<"), the Turkish card ("I<TUR") or another state's
// card.
DocumentKind zoneDocumentKind(const QStringList& lines);

// The decision and the figures that led to it.
struct KindDecision {
    DocumentKind kind = DocumentKind::Unknown;
    bool frontWord = false;   // the listing holds "NÜFUS "
    bool backWord = false;    // ... "MAHALLE", "VERİLİŞ", "KAN GRUBU" or "İSLAM"
    QString zoneKind;         // best zone candidate: "PASS", "GER" or "BEL"
    double zoneScore = 0.0;   // its score (with the +10 of a zone mark)
    bool turkishPath = false; // a word flag, or a zone score of at most 0.6
    double frontScore = 0.0;  // on the Turkish path: front card template
    double backScore = 0.0;   // ... back card template, after the addition
    // The zone lines that decided the kind, for the readers of zone
    // documents: those of the glyph reader or of the phrases.
    QStringList zoneLines;
    int frontLabels = 0; // labels of the new Turkish card's front in the listing
};

// Decides the kind of a side from its phrases, the text of the debug
// listing (case-sensitive substring tests on the listing) and the zone the
// glyph reader found, if any.
//
// A recognised zone (the glyph reader's, else two or three phrases that make
// one) decides the kind by itself, whatever else the side holds. Without
// one, the new Turkish card's front is known by its labels or its title and
// identity number (isTurkishIdFront), unless the listing holds the old
// card's "NÜFUS ". Otherwise the template scores and words decide; a German
// or Belgian zone whose lines, as the template places them, name another
// issuing state goes to the reader of other states' cards.
KindDecision DecideKind(const SWords& words, QStringView listing, const Templates& t = templates(),
                        const ZoneReading* zone = nullptr);

// Runs the reader of `kind`. After a zone reader, when "Pasaportta Uyrugu
// Dogum Yerine de Yaz" was on at start-up, the nationality goes into the
// place of birth through the translation section of the settings file.
// `frontTabActive` places a side of unknown layout.
SideOutcome ReadByKind(DocumentKind kind, const SideInput& side, bool frontTabActive);

// EDIT_DOGUMYERI := the nationality of EDIT_PASS_UYRUK translated through
// the options' section "EDIT_PASS_UYRUK Aktariminda Degistir"; a nationality
// it has no line for goes in as it stands and is named in the outcome, whose
// reader adds its line.
void NationalityIntoBirthplace(Reading& reading, const ReadOptions& options,
                               SideOutcome& outcome);

} // namespace vesikon
