// SPDX-License-Identifier: Apache-2.0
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
    FrenchIdCard,   // the French identity card of 1988-2021, two lines of 36 ("IDFRA")
    UnreadZone,     // lines of a zone's shape that do not read as one (ZoneShapedLines)
};

// Name of a kind for logs and the headless reader: "PASS", "GER", "BEL",
// "ON", "ARKA", "BILINMEYEN", "KART", "GER_TD1", "TCKK", "VIZE", "TCKK_ON",
// "FRA", "BOLGE".
QStringView kindName(DocumentKind kind);

// The reader a recognised zone (isRecognisedZone) goes to, by its format,
// document code and issuing state: 2 x 44 a passport, or a visa for a
// document code beginning "V"; 2 x 36 a visa ("V"), the old German card
// ("IDD<<") or another state's card; 3 x 30 the Belgian card ("IDBEL"),
// the German card ("IDD<<"), the Turkish card ("I<TUR") or another state's
// card.
// card; 2 x 36 beginning "IDFRA" the French card.
DocumentKind zoneDocumentKind(const QStringList& lines);

// Lines of a zone's shape among the phrases or in the glyph reader's zone,
// for a side no zone read as one decided: the glyph reader's lines when they
// do not read as a zone (isRecognisedZone), else two rows of phrases one
// below the other of which the first spans 44 or 36 cells (a cell or two
// more or fewer) at the pitch of their longest piece and the second at least
// a third of that (a cover may take a line's end), or three such rows of
// 30, nearly all zone characters with fillers among them.
// A cover breaks a line into pieces: each piece's characters stand from the
// cell where it begins, "_" where nothing was read. Empty when there are
// none.
QStringList ZoneShapedLines(const SWords& words, const ZoneReading* zone);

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
// card's "NÜFUS ". A side that would otherwise be taken for a card without
// a zone (the old Turkish card, or nothing known) but holds lines of a
// zone's shape (ZoneShapedLines) is a zone document that does not read as
// one: UnreadZone, whatever its words. A page that names itself a passport
// ("PASSPORT", "PASAPORT") is not the new Turkish card's front either. Otherwise the template scores and words decide; a German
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
