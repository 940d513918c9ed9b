#pragma once

#include "SideOutcome.h"
#include "TemplateScorer.h"

#include <QString>
#include <QStringView>

namespace vesikon {

// Which reader a side goes to.
enum class DocumentKind { Passport, GermanCard, BelgianCard, CardFront, CardBack, Unknown };

// Name of a kind for logs and the headless reader: "PASS", "GER", "BEL",
// "ON", "ARKA", "BILINMEYEN".
QStringView kindName(DocumentKind kind);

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
};

// Decides the kind of a side from its phrases and the text of the debug
// listing (case-sensitive substring tests on the listing).
KindDecision DecideKind(const SWords& words, QStringView listing, const Templates& t = templates());

// Runs the reader of `kind`. After a zone reader, when "Pasaportta Uyrugu
// Dogum Yerine de Yaz" was on at start-up, the nationality goes into the
// place of birth through the translation section of the settings file.
// `frontTabActive` places a side of unknown layout.
SideOutcome ReadByKind(DocumentKind kind, const SideInput& side, bool frontTabActive);

// EDIT_DOGUMYERI := the nationality of EDIT_PASS_UYRUK translated through
// the section "EDIT_PASS_UYRUK Aktariminda Degistir" (a new nationality is
// written there mapped to itself).
void NationalityIntoBirthplace(Reading& reading);

} // namespace vesikon
