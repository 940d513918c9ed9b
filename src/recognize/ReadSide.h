// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "KindDetection.h"
#include "ReadOptions.h"
#include "SideOutcome.h"
#include "app/Reading.h"
#include "ocr/Words.h"
#include "ocr/zone/ZoneReader.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vesikon {

class OcrEngine;

// The OCR of one side: reads the side's grey pixels, appends its phrases,
// gives the listing and returns the rotation code. Every call is given the
// resolution the pixels are taken at; phrase boxes are in 150-dpi units.
class SideOcr {
public:
    virtual ~SideOcr() = default;
    // A look at the page before the engine's pass: when a machine-readable
    // zone that reads without a flaw decides the side, its lines are
    // appended as the side's phrases, `listing` lists them, and the rotation
    // code is returned; the engine then need not read the page (read() is not
    // called). Nothing is changed when the look decides nothing.
    virtual std::optional<int> readZoneSide(const QImage& /*grey*/, double /*dpi*/,
                                            SWords& /*phrases*/, QString& /*listing*/)
    {
        return std::nullopt;
    }
    virtual int read(const QImage& grey, double dpi, SWords& phrases, QString& listing) = 0;
    // The page read() just read, read again telling print from paper by each
    // neighbourhood's contrast: a grainy page on which the first pass found
    // little. Turned by `rotation` when given, else its orientation is
    // detected again. Fills `phrases` and `listing` and returns the rotation
    // code; nullopt (and the zone of the first read kept) when there is no
    // such pass or the second pass found a zone: the second look is for
    // pages without one.
    virtual std::optional<int> readBinarisedLocally(const QImage& /*grey*/, double /*dpi*/,
                                                    std::optional<int> /*rotation*/,
                                                    SWords& /*phrases*/, QString& /*listing*/)
    {
        return std::nullopt;
    }
    // The strip `box` (in phrase units) of the page the last read or its
    // second pass processed, when that page was turned by `rotation`, read
    // alone as one line of `characters` (any when empty), or only its main
    // line of print when `mainLineOnly` (a strip cut tall where a line
    // should stand); nullopt when no such page is kept or the engine has no
    // such reading.
    virtual std::optional<QString> readStrip(const SWord& /*box*/, int /*rotation*/,
                                             const QString& /*characters*/,
                                             bool /*mainLineOnly*/ = false)
    {
        return std::nullopt;
    }
    // The characters at `places` (0-based) of the line of `count` printed
    // in the strip `box` of that page, each read alone as one of
    // `characters`: an empty text where the engine read none. Nullopt when
    // no such page is kept, the engine has no such reading, or the strip's
    // print does not part into `count` characters.
    virtual std::optional<QStringList> readCharacters(const SWord& /*box*/, int /*rotation*/,
                                                      int /*count*/,
                                                      const std::vector<int>& /*places*/,
                                                      const QString& /*characters*/)
    {
        return std::nullopt;
    }
    // The machine-readable zone the last read found by glyph matching, if
    // any (its lines' corners in pixels of the page it was read on).
    virtual const ZoneReading* zone() const { return nullptr; }
};

// The program's OCR: the engine the host holds, with the zone reader before
// and behind it.
SideOcr& programOcr();

// Draws the zone reader's glyphs and loads the card readers' lists, which
// the first read would otherwise wait for. Safe from any thread; throws what
// the drawing throws.
void prepareReaders();

// How big a document stands on an image: the long side of its edges in
// pixels and the size it has in millimetres by its shape.
struct DocumentMeasure {
    double pixels = 0;      // the long side on the image
    double millimetres = 0; // the long side of the format its shape names
    double dpi() const { return pixels * 25.4 / millimetres; }
};

// The document's edges on `colour` against the scanner's lid, when they can
// be told (the document differs from the border of the image, and lies
// wholly on it): measured as an ID-1 card (85.6 mm, sides 1.585 : 1) or the
// old Turkish identity card (100 mm, 1.47 : 1). A shape of 1.42 : 1 is the
// passport page (125 mm) as well as the older cards (105 mm) and is left to
// the zone's pitch; any other shape gives no measure.
std::optional<DocumentMeasure> measureDocumentEdges(const QImage& colour);

// The long side in millimetres of the document `kind` names, 0 where the
// kind has no one size.
double documentLongSide(DocumentKind kind);

// Two resolutions disagree when one is more than 15 % off the other.
bool resolutionsDisagree(double assumed, double measured);

// What one side read gives: its kind, rotation, phrases, fields with their
// marks, the corrections and notes, the zone, the resolution it was read at
// and where that came from, the images turned upright, and the timings.
struct SideResult {
    KindDecision decision;
    int rotation = 0;
    SWords phrases; // as the OCR gave them, in 150-dpi units
    QString listing;
    // Fields a second look at the side's print found in doubt: marked.
    std::vector<Field> inDoubt;
    std::optional<ZoneReading> zone;
    QImage grey;     // the working image, turned upright
    QImage original; // the colour copy, turned upright

    double resolution = 0; // dots per inch the side was read at
    ResolutionSource resolutionSource = ResolutionSource::Setting;
    // The document's own measure contradicts the resolution the fields were
    // read at: every field read is marked.
    bool resolutionContradicted = false;
    QStringList notes; // what the read says about itself, in Turkish

    bool nothingRead = false; // no letter or digit on the side

    // What the side's reader makes of the side on an empty reading.
    ReadingValues fields{};
    std::vector<Field> marked;
    QStringList corrections;
    QString newNationality; // a nationality the translation section lacks

    double ocrSeconds = 0.0;
    double totalSeconds = 0.0;
};

// Reads one side: its grey working image, the resolution checked against
// the document's own size, the OCR with its second looks, the kind and the
// fields. Reads nothing but its arguments and writes nothing: no settings,
// no file, no status line, no question.
SideResult readSide(const SideImage& image, const ReadOptions& options, SideOcr& ocr);
// The same with `engine` and the zone reader around it.
SideResult readSide(const SideImage& image, const ReadOptions& options, OcrEngine& engine);

// Runs the reader of the side's kind on `reading` (a front starts it anew
// as the options say; a back adds to it), the side's archive name in its
// path field, and returns what the views are to do. A side read under a
// contradicted resolution has every field it filled marked.
SideOutcome applySide(const SideResult& side, const ReadOptions& options, Reading& reading,
                      const QString& archiveName, bool frontTabActive);

// Whether a second pass over a side without a zone, telling print from
// paper locally (SideOcr::readBinarisedLocally), is worth its time: the
// first pass made nothing of the side (no word, or no kind it knows), took
// it for the old card's front by its template alone (no "NÜFUS" read), or
// read the new Turkish card's front with some of its fields missing or in
// doubt. Any other kind stands as read.
bool WantsSecondLook(const KindDecision& first, const SWords& phrases);

// Whether the second pass's reading replaces the first's: only when it is
// the new Turkish card's front, known by its own labels or its title and
// identity number, and the first pass made no front of the side (a front
// read in doubt stands before nothing, and the second looks at its fields
// go on from it), or one with fewer of the front's fields read unmarked.
// The second pass never makes a side of another kind: the local threshold
// reads speckle as words on a page with no text, and such words must not
// be taken for a document.
bool TakesSecondLook(const KindDecision& first, const SWords& firstPhrases,
                     const KindDecision& second, const SWords& secondPhrases);

// Whether any phrase holds a letter or a digit: a blank or black page, or
// an empty scanner glass, gives none (or only specks read as marks).
bool HasReadableText(const SWords& phrases);

} // namespace vesikon
