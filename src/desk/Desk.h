// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "recognize/ReadOptions.h"
#include "recognize/ReadSide.h"
#include "recognize/SideJoin.h"
#include "recognize/SideOutcome.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vesikon {

class Reading;
class Register;

// What the desk asks of whoever shows the reading: the main window with its
// image views, tabs, memo and status line, or the headless reader.
class ReadViews {
public:
    virtual ~ReadViews() = default;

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
    // A word on the status line while the read works ("Resim İşleniyor...");
    // the read's last word comes back in its outcome.
    virtual void showProgress(const QString& /*text*/) {}
    // Runs a long step of the read (OCR, archive copy) and returns when it
    // has ended, throwing what it threw. The window hands it to the worker
    // thread and keeps painting meanwhile; here it runs in place. A step
    // touches no view, field or setting.
    virtual void runLong(const std::function<void()>& step) { step(); }
};

// Applies a reader's outcome to the views: blank the sides, place the shown
// image, switch the tab.
void applySideOutcome(ReadViews& views, const SideOutcome& outcome, const QImage& shown);

// Where the register keeps a reading: the main window's register, the
// headless reader's with --save, a test's.
class ReadingStore {
public:
    virtual ~ReadingStore() = default;
    // Stores the reading (a new entry, or the one in EDIT_KIMLIKID); throws
    // EException when it cannot.
    virtual void save(Reading& reading) = 0;
};

// The program's register as the desk's store. A save that needs the clerk's
// answer (the identity number of a stored entry read again) puts the
// question to `ask`, which the window answers; without one a new entry is
// added.
class RegisterStore final : public ReadingStore {
public:
    explicit RegisterStore(Register& reg, std::function<bool(const QString&)> ask = {})
        : register_(reg), ask_(std::move(ask))
    {}
    void save(Reading& reading) override;

private:
    Register& register_;
    std::function<bool(const QString&)> ask_;
};

// What a read takes from the settings besides the read's own options.
struct DeskOptions {
    ReadOptions read;
    // The archive folder of the run (prepareArchiveFolder): a side that is
    // stored has its colour copy kept there.
    QString archiveFolder;
};

// Where the image of a read comes from.
enum class SideSource {
    NewImage,   // scanned or loaded: joined to a stored entry only as SideJoin allows
    ShownImage, // a side of the reading on the screen read again ("Tekrar Oku")
};

// How a read at the desk ended.
enum class DeskStep {
    Stored,      // read, archived and stored
    Read,        // read into the reading; the desk has no store, so nothing kept
    NothingRead, // no word on the side: nothing archived, filled or stored
    Asks,        // the clerk must answer `question`; answer() goes on
    Failed,      // the read, the archive copy or the save failed: `error` says why
};

struct DeskOutcome {
    DeskStep step = DeskStep::Failed;
    QString question; // Asks: the question for the clerk
    QString status;   // the status line's text when the read has ended
    QString error;    // Failed: the message for the clerk
    SideResult side;  // what the read found
    SideJoin join = SideJoin::AsRead;
    QString archiveName;    // the archive copy kept; empty when none is
    bool expired = false;   // the document's expiry date has passed
    QStringList doubts;     // the plausibility rules' reasons, their fields marked
    QString newNationality; // a nationality whose line the desk added to the settings
};

// The status texts of the desk.
inline constexpr QStringView kNothingReadStatus =
    u"Resimde okunacak yazı bulunamadı; kayıt yapılmadı.";
inline constexpr QStringView kNotSavedStatus = u"Okuma kaydedilemedi ...";
inline constexpr QStringView kNotArchivedStatus = u"Resim arşivlenemedi; okuma kaydedilmedi ...";
inline constexpr QStringView kNotReadStatus = u"Okuma yapılamadı ...";

// A side archived for a reading that was not stored: its picture is removed
// again, so that no file is left that no entry names, and a side path of the
// reading that names it is emptied (an empty field keeps the stored value of
// an entry when it is saved later).
void DiscardUnsavedSide(Reading& reading, const QString& archiveName);

// The desk's use case, ImageOCRFillForm: a side read into the reading on the
// screen, archived and stored. In order: the side read (readSide); the views
// given the working images and the listing; the side joined to the reading
// (SideJoin; where the program cannot tell, the read returns the question
// "Gösterilen kayda eklensin mi?" and answer() goes on); the colour copy
// archived; the side's reader run; the views updated; today and tomorrow as
// the stay dates; the reading stored; a new nationality's line added to the
// settings; an expired document marked.
//
// A side on which the OCR finds no word ends the read after the OCR: the
// views keep the image, nothing is archived, filled or stored.
//
// A failure of the OCR, the archive copy, a reader or the store ends the
// read where it stands: the views and fields keep what was done, nothing is
// stored, the side's archived picture is removed again, and the outcome says
// what failed; its status is never that of a read that went through.
//
// Without a store the desk reads into the reading and keeps nothing: no
// archive copy, no entry, no settings line.
class Desk {
public:
    Desk(Reading& reading, ReadViews& views, ReadingStore* store, SideOcr& ocr = programOcr());

    void setOptions(const DeskOptions& options) { options_ = options; }
    const DeskOptions& options() const { return options_; }

    DeskOutcome read(const SideImage& image, SideSource source = SideSource::NewImage);
    // Files a side read elsewhere (by readSide, or from the document's chip
    // as a side's result) as read() files the side it read: joined, archived
    // when it has a picture, stored.
    DeskOutcome take(SideResult side, SideSource source = SideSource::NewImage);
    // Goes on with the side that asked, with the clerk's answer: true adds
    // it to the shown entry, false starts a new reading.
    DeskOutcome answer(bool addToShown);

private:
    struct Pending {
        DeskOutcome outcome;
        SideSource source = SideSource::NewImage;
        QString ocrElapsed;
    };
    DeskOutcome fileSide(Pending pending);
    void fillReading(DeskOutcome& outcome, const QImage& shown);
    void addNationality(DeskOutcome& outcome);

    Reading& reading_;
    ReadViews& views_;
    ReadingStore* store_;
    SideOcr& ocr_;
    DeskOptions options_;
    std::optional<Pending> pending_;
};

// Views without a window: images, tabs and words kept as values. The
// headless reader and the tests use them.
class HeadlessReadViews final : public ReadViews {
public:
    QImage working;  // IMAGE_TEMP
    QImage original; // IMAGE_ORJINAL
    QImage front;    // IMAGE_ON
    QImage back;     // IMAGE_ARKA
    bool frontTab = true;
    QString listing;
    bool busy = false;
    QStringList progress;

    void setWorkingImages(const QImage& grey, const QImage& colour) override;
    void setListing(const QString& text) override { listing = text; }
    bool frontTabActive() const override { return frontTab; }
    void blankSideViews() override;
    void showSide(SidePlace place, const QImage& image, bool activateTab) override;
    void fitSideViews() override {}
    void setBusy(bool on) override { busy = on; }
    void showProgress(const QString& text) override { progress << text; }
};

} // namespace vesikon
