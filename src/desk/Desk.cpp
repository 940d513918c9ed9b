// SPDX-License-Identifier: Apache-2.0
#include "Desk.h"

#include "acquire/Archive.h"
#include "app/Errors.h"
#include "app/IniDocument.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "app/Settings.h"
#include "recognize/Expiry.h"
#include "recognize/PlausibilityRules.h"
#include "register/Register.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTime>
#include <algorithm>

namespace vesikon {
namespace {

// The elapsed time written as a time of day, as the status line shows it
// (a day or more shows as 23:59:59).
QString elapsedText(qint64 milliseconds)
{
    const int clamped = int(std::clamp<qint64>(milliseconds, 0, 86'399'999));
    return QTime(0, 0).addMSecs(clamped).toString(kTimeFormat);
}

// Where the readers' corrections begin in the listing.
constexpr QStringView kCorrectionsHeading = u"\nDüzeltmeler:\n";

QString dateTimeText(const QDateTime& when)
{
    return when.toString(kShortDateFormat.toString() + u' ' + kTimeFormat.toString());
}

DeskOutcome failed(DeskOutcome outcome, const QString& error, QStringView status)
{
    outcome.step = DeskStep::Failed;
    outcome.error = error;
    outcome.status = status.toString();
    return outcome;
}

} // namespace

void RegisterStore::save(Reading& reading)
{
    const SaveResult result = register_.save(reading);
    if (!result.needsAnswer())
        return;
    const bool update = ask_ && ask_(result.question);
    register_.save(reading, update ? StoredNumberAnswer::UpdateStored : StoredNumberAnswer::AddNew);
}

void applySideOutcome(ReadViews& views, const SideOutcome& outcome, const QImage& shown)
{
    if (outcome.sideViewsCleared)
        views.blankSideViews();
    if (outcome.place != SidePlace::None)
        views.showSide(outcome.place, shown, outcome.showTab);
}

void DiscardUnsavedSide(Reading& reading, const QString& archiveName)
{
    if (archiveName.isEmpty())
        return;
    QFile::remove(archiveName);
    for (Field side : {Field::EDIT_ONYUZ, Field::EDIT_ARKAYUZ})
        if (reading.text(side) == archiveName)
            reading.setText(side, QString());
}

Desk::Desk(Reading& reading, ReadViews& views, ReadingStore* store, SideOcr& ocr)
    : reading_(reading), views_(views), store_(store), ocr_(ocr)
{}

DeskOutcome Desk::read(const SideImage& image, SideSource source)
{
    pending_.reset();
    DeskOutcome outcome;
    views_.setBusy(true);
    views_.showProgress(QStringLiteral("Resim İşleniyor..."));
    if (image.pixels.isNull())
        return failed(
            outcome,
            QStringLiteral("Okunacak resim yok: önce bir kimlik tarayın veya resim seçin."),
            kNotReadStatus);

    views_.showProgress(QStringLiteral("Karekterler Okunuyor (OCR) ...") +
                        dateTimeText(QDateTime::currentDateTime()));
    try {
        views_.runLong([&] { outcome.side = readSide(image, options_.read, ocr_); });
    } catch (const EException& e) {
        return failed(outcome, e.message(), kNotReadStatus);
    }
    return take(std::move(outcome.side), source);
}

DeskOutcome Desk::take(SideResult result, SideSource source)
{
    pending_.reset();
    Pending pending;
    pending.source = source;
    DeskOutcome& outcome = pending.outcome;
    outcome.side = std::move(result);
    views_.setBusy(true);
    const SideResult& side = outcome.side;
    views_.setWorkingImages(side.grey, side.original);
    views_.setListing(side.listing);
    pending.ocrElapsed = elapsedText(qint64(side.ocrSeconds * 1000.0));
    views_.showProgress(QStringLiteral("Okuma Tamamlandı ...") + pending.ocrElapsed);

    if (side.nothingRead) {
        // A blank or black page, or an empty glass: the views keep the image
        // so that the clerk sees why, and no empty entry is stored.
        views_.setBusy(false);
        outcome.step = DeskStep::NothingRead;
        outcome.status = kNothingReadStatus.toString();
        return outcome;
    }

    // A side read again belongs to the reading it was taken from.
    outcome.join = source == SideSource::ShownImage
                       ? SideJoin::AsRead
                       : JoinOfReadSide(side.decision.kind, ShownEntry::of(reading_),
                                        options_.read.frontClearsFirst);
    if (outcome.join == SideJoin::Ask) {
        outcome.step = DeskStep::Asks;
        outcome.question = kAddToShownQuestion.toString();
        pending_ = pending;
        return outcome;
    }
    return fileSide(std::move(pending));
}

DeskOutcome Desk::answer(bool addToShown)
{
    if (!pending_)
        return failed({}, QStringLiteral("Yanıt bekleyen bir okuma yok."), kNotReadStatus);
    Pending pending = std::move(*pending_);
    pending_.reset();
    pending.outcome.join = Resolved(SideJoin::Ask, addToShown);
    pending.outcome.question.clear();
    return fileSide(std::move(pending));
}

DeskOutcome Desk::fileSide(Pending pending)
{
    DeskOutcome& outcome = pending.outcome;
    const SideResult& side = outcome.side;
    views_.setBusy(true);
    // Without a store nothing is kept: no picture is archived that no entry
    // would name.
    if (store_ && !side.original.isNull()) {
        try {
            views_.runLong([&] {
                outcome.archiveName = archiveImage(side.original, options_.archiveFolder,
                                                   QDateTime::currentDateTime());
            });
        } catch (const EException& e) {
            return failed(outcome, e.message(), kNotArchivedStatus);
        }
    }
    const QImage& shown = options_.read.showOriginal ? side.original : side.grey;
    try {
        fillReading(outcome, shown);
        if (store_)
            store_->save(reading_);
    } catch (const EException& e) {
        DiscardUnsavedSide(reading_, outcome.archiveName);
        outcome.archiveName.clear();
        return failed(outcome, e.message(), kNotSavedStatus);
    }
    if (store_)
        addNationality(outcome);
    // After the readers: a zone reader sets the field's mark by its doubt.
    if (const auto finding = CheckExpiry(reading_, QDate::currentDate())) {
        reading_.setMarked(finding->field, true);
        outcome.expired = true;
    }
    for (const PlausibilityMark& m : CheckPlausibility(reading_.values(), QDate::currentDate())) {
        reading_.setMarked(m.field, true);
        outcome.doubts << m.reason;
    }

    views_.setBusy(false);
    outcome.step = store_ ? DeskStep::Stored : DeskStep::Read;
    outcome.status = (store_ ? QStringLiteral("Okuma Tamamlandı ve kaydedildi ...")
                             : QStringLiteral("Okuma Tamamlandı ...")) +
                     pending.ocrElapsed;
    if (outcome.expired)
        outcome.status += QStringLiteral(" - ") + kExpiredStatus.toString();
    for (const QString& doubt : std::as_const(outcome.doubts))
        outcome.status += QStringLiteral(" - ") + doubt;
    return outcome;
}

void Desk::fillReading(DeskOutcome& outcome, const QImage& shown)
{
    const SideResult& side = outcome.side;
    const DocumentKind kind = side.decision.kind;
    const ShownEntry before = ShownEntry::of(reading_);

    SideOutcome cleared;
    if (outcome.join == SideJoin::NewReading) {
        ClearReading(reading_, cleared);
        views_.showProgress(QString());
        applySideOutcome(views_, cleared, shown);
    }
    const bool frontTab = kind == DocumentKind::Unknown
                              ? UnknownSideToFront(outcome.join, before, views_.frontTabActive())
                              : views_.frontTabActive();
    SideOutcome placed = applySide(side, options_.read, reading_, outcome.archiveName, frontTab);
    if (placed.sideViewsCleared)
        views_.showProgress(QString());
    for (const QString& status : placed.statuses)
        views_.showProgress(status);
    // A side of unknown layout added to an entry does not take its document
    // type away; one that starts a new reading is shown where it went.
    if (kind == DocumentKind::Unknown && outcome.join == SideJoin::AddToShown &&
        !before.type.isEmpty())
        reading_.setText(Field::EDIT_BELGETIPI, before.type);
    if (outcome.join == SideJoin::NewReading)
        placed.showTab = true;
    applySideOutcome(views_, placed, shown);
    if (!placed.corrections.isEmpty())
        views_.setListing(side.listing + kCorrectionsHeading.toString() +
                          placed.corrections.join(u'\n') + u'\n');
    views_.fitSideViews();
    outcome.newNationality = placed.newNationality;

    const QDate today = QDate::currentDate();
    reading_.setText(Field::EDIT_CITARIHI, today.toString(kShortDateFormat));
    reading_.setText(Field::EDIT_COUTTARIHI, today.addDays(1).toString(kShortDateFormat));
}

void Desk::addNationality(DeskOutcome& outcome)
{
    // The one line a read adds to the settings: a nationality met for the
    // first time, translated to itself until someone edits it.
    const QString& nationality = outcome.newNationality;
    if (nationality.isEmpty() || knowsNationality(options_.read, nationality))
        return;
    AyarYaz(kSettingsStem.toString(), keys::UyrukCeviri.toString(), nationality, nationality);
    options_.read.nationalityNames.insert(foldSettingName(nationality), nationality);
}

void HeadlessReadViews::setWorkingImages(const QImage& grey, const QImage& colour)
{
    working = grey;
    original = colour;
}

void HeadlessReadViews::blankSideViews()
{
    front = QImage();
    back = QImage();
}

void HeadlessReadViews::showSide(SidePlace place, const QImage& image, bool activateTab)
{
    if (place == SidePlace::Front) {
        front = image;
        if (activateTab)
            frontTab = true;
    } else if (place == SidePlace::Back) {
        back = image;
        if (activateTab)
            frontTab = false;
    }
}

} // namespace vesikon
