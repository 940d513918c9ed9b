#pragma once

#include "KindDetection.h"
#include "SideJoin.h"
#include "SideOutcome.h"
#include "ocr/Words.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vesikon {

class Reading;

// What the read pipeline asks of whoever shows the reading: the main window
// with its image views, tabs and memo, or the headless reader.
class ReadViews {
public:
    virtual ~ReadViews() = default;

    // IMAGE_TEMP: the image the read starts from (scanned or loaded).
    virtual QImage workingImage() const = 0;
    // IMAGE_TEMP := the grey working image, IMAGE_ORJINAL := the colour copy.
    virtual void setWorkingImages(const QImage& grey, const QImage& original) = 0;
    // Memo1: the numbered phrase listing of the side.
    virtual void setListing(const QString& listing) = 0;
    // Whether "Ön Yüz" is the active tab of PC_Tarananlar.
    virtual bool frontTabActive() const = 0;
    // Blanks IMAGE_ON and IMAGE_ARKA (the reading was cleared).
    virtual void blankSideViews() = 0;
    // Copies `image` into IMAGE_ON (Front) or IMAGE_ARKA (Back); with
    // `activateTab` the side's tab becomes the active one.
    virtual void showSide(SidePlace place, const QImage& image, bool activateTab) = 0;
    // Repaints both side views and fits their images.
    virtual void fitSideViews() = 0;
    // The wait cursor on or off; a read turns it on more than once. A read
    // that fails leaves it on; the read command restores the arrow however
    // it ends.
    virtual void setBusy(bool busy) = 0;
    // Runs a long step of the read (grey copy, working file, OCR, turning,
    // archive copy) and returns when it has ended, throwing what it threw.
    // The window hands it to the worker thread and keeps painting meanwhile;
    // here it runs in place. A step touches no view, field or setting.
    virtual void runLong(const std::function<void()>& step) { step(); }
};

// Applies a reader's outcome to the views: blank the sides, place the shown
// image, switch the tab.
void applySideOutcome(ReadViews& views, const SideOutcome& outcome, const QImage& shown);

// The OCR of one side: reads the image file, appends its phrases, gives the
// listing and returns the rotation code.
class SideOcr {
public:
    virtual ~SideOcr() = default;
    // A look at the page before the engine's pass: when a machine-readable
    // zone that reads without a flaw decides the side, its lines are
    // appended as the side's phrases, `listing` lists them, and the rotation
    // code is returned; the engine then need not read the page (read() is not
    // called). Nothing is changed when the look decides nothing.
    virtual std::optional<int> readZoneSide(const QImage& /*grey*/, SWords& /*phrases*/,
                                            QString& /*listing*/)
    {
        return std::nullopt;
    }
    virtual int read(const QString& imagePath, SWords& phrases, QString& listing) = 0;
    // The page read() just read, read again telling print from paper by each
    // neighbourhood's contrast: a grainy page on which the first pass found
    // little. Turned by `rotation` when given, else its orientation is
    // detected again. Fills `phrases` and `listing` and returns the rotation
    // code; nullopt (and the zone of the first read kept) when there is no
    // such pass or the second pass found a zone: the second look is for
    // pages without one.
    virtual std::optional<int> readBinarisedLocally(const QString& /*imagePath*/,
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

// The program's OCR engine (OcrImageFile).
SideOcr& programOcr();

// Draws the zone reader's glyphs and loads the card readers' lists, which
// the first read would otherwise wait for. Safe from any thread; throws what
// the drawing throws.
void prepareReaders();

// Stores the reading in the register (SBKaydetClick); filled in by the
// register layer.
class ReadingSaver {
public:
    virtual ~ReadingSaver() = default;
    virtual void save() = 0;
};

// A saver that stores nothing (the headless reader unless asked).
class NoSaver final : public ReadingSaver {
public:
    void save() override {}
};

// What one read found, for logs, the debug tab and the headless reader.
struct ReadReport {
    KindDecision decision;
    int rotation = 0;
    SWords phrases; // as the OCR gave them
    QString listing;
    // Fields a second look at the side's print found in doubt: marked.
    std::vector<Field> inDoubt;
    QString archiveName;              // the archive copy of the side; empty when nothing was read
    bool nothingRead = false;         // the OCR found no word: nothing archived, filled or stored
    SideJoin join = SideJoin::AsRead; // how the side joined the reading on the screen
    bool expired = false;             // the document's expiry date has passed
    QStringList doubts;               // the plausibility rules' reasons, marked
    double ocrSeconds = 0.0;
    double totalSeconds = 0.0;
};

// Where the image of a read comes from.
enum class SideSource {
    NewImage,   // scanned or loaded: joined to a stored entry only as SideJoin allows
    ShownImage, // a side of the reading on the screen read again ("Tekrar Oku")
};

// The status text of a side on which the OCR found no word.
inline constexpr QStringView kNothingReadStatus =
    u"Resimde okunacak yazı bulunamadı; kayıt yapılmadı.";
// The status text when the register refused the reading.
inline constexpr QStringView kNotSavedStatus = u"Okuma kaydedilemedi ...";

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
// The second pass never
// makes a side of another kind: the local threshold reads speckle as words
// on a page with no text, and such words must not be taken for a document.
bool TakesSecondLook(const KindDecision& first, const SWords& firstPhrases,
                     const KindDecision& second, const SWords& secondPhrases);

// Whether any phrase holds a letter or a digit: a blank or black page, or
// an empty scanner glass, gives none (or only specks read as marks).
bool HasReadableText(const SWords& phrases);

// A side archived for a reading that was not stored: its picture is removed
// again, so that no file is left that no entry names, and a side path of the
// reading that names it is emptied (an empty field keeps the stored value of
// an entry when it is saved later).
void DiscardUnsavedSide(Reading& reading, const QString& archiveName);

// ImageOCRFillForm: reads the side in the working view into the reading.
// In order: grey working image and colour copy; the working file of this
// read (WorkingImageFile, removed once the OCR has read it); OCR; both images
// turned upright by the rotation code; the colour copy archived under the
// archive name; the kind decided, the side joined to the reading on the
// screen (SideJoin; the clerk is asked "Gösterilen kayda eklensin mi?" when
// the program cannot tell) and its
// reader run; the views updated; today and tomorrow as the stay dates; the
// reading saved; an expired document marked. Status texts go through
// StatuYaz.
//
// A side on which the OCR finds no word ends the read after the OCR: the
// views keep the image, nothing is archived, filled or stored, and the
// status line says so.
//
// An error of the OCR, the image files, a reader or the register ends the
// read where it stands: the views and fields keep what was done, nothing is
// saved, the side's archived picture is removed again, and the EException
// travels to the caller.
class ReadPipeline {
public:
    ReadPipeline(Reading& reading, ReadViews& views, ReadingSaver& saver,
                 SideOcr& ocr = programOcr());

    ReadReport ImageOCRFillForm(SideSource source = SideSource::NewImage);

private:
    QString readWords(const QImage& grey, ReadReport& report);
    void lookAgainLocally(const QString& imagePath, ReadReport& report);
    void lookAtFieldsAgain(ReadReport& report);
    void lookAtSerialLetters(ReadReport& report);
    SideJoin joinSide(DocumentKind kind, SideSource source);
    void fillReading(ReadReport& report, SideSource source, const QImage& shown);
    void saveReading();
    void markExpiry(ReadReport& report);

    Reading& reading_;
    ReadViews& views_;
    ReadingSaver& saver_;
    SideOcr& ocr_;
};

// Views without a window: images and tabs kept as values. The headless
// reader and the tests use them.
class HeadlessReadViews final : public ReadViews {
public:
    QImage working;  // IMAGE_TEMP
    QImage original; // IMAGE_ORJINAL
    QImage front;    // IMAGE_ON
    QImage back;     // IMAGE_ARKA
    bool frontTab = true;
    QString listing;
    bool busy = false;

    QImage workingImage() const override { return working; }
    void setWorkingImages(const QImage& grey, const QImage& colour) override;
    void setListing(const QString& text) override { listing = text; }
    bool frontTabActive() const override { return frontTab; }
    void blankSideViews() override;
    void showSide(SidePlace place, const QImage& image, bool activateTab) override;
    void fitSideViews() override {}
    void setBusy(bool on) override { busy = on; }
};

} // namespace vesikon
