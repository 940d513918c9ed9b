#include "ReadPipeline.h"

#include "CardVocabulary.h"
#include "Expiry.h"
#include "PlausibilityRules.h"
#include "TurkishIdCard.h"
#include "ZoneDocument.h"
#include "acquire/Archive.h"
#include "acquire/ImageOps.h"
#include "app/Errors.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "app/Settings.h"
#include "ocr/EngineHost.h"
#include "ocr/LineCells.h"
#include "ocr/Ocr.h"
#include "ocr/WordReading.h"
#include "ocr/zone/ZonePhrases.h"
#include "ocr/zone/ZoneReader.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace vesikon {
namespace {

// The program's engine with the zone reader before and behind it. Before:
// a page whose zone reads without a flaw is a zone document, whose kind and
// fields all come from the zone, so the engine's pass over the page (most of
// a read's time) is left out; a page whose zone is in doubt is read by the
// engine turned as its zone says. Behind: the lines of a zone the look
// before did not settle are read again by glyph matching and put into the
// phrase list in place of what the engine made of them, before the listing
// is written and any reader sees them.
class EngineOcr final : public SideOcr {
public:
    std::optional<int> readZoneSide(const QImage& grey, SWords& phrases, QString& listing) override
    {
        zone_.reset();
        look_ = ZoneLook{};
        // Rows across the page as it lies (upright or upside down) are
        // searched thoroughly, rows down it quickly: a scanner lays most
        // pages upright, and a page lying a quarter turned is searched
        // thoroughly behind the engine, once it stands upright.
        std::optional<ZoneReading> zone = readZone(grey, 0);
        if (!zone) {
            look_->noZone = true;
            return std::nullopt;
        }
        const int rotation = rotationCodeForClockwiseTurn(zone->rotation);
        if (!isFlawlessZone(*zone)) {
            // A zone document all the same: its zone tells how the page lies
            // better than the engine's reading of a page it reads poorly.
            if (isRecognisedZone(zone->texts()))
                look_->rotation = rotation;
            return std::nullopt;
        }
        look_.reset();
        SWords lines;
        placeZonePhrases(*zone, grey.size(), zone->rotation, programState().scanResolution, lines);
        phrases.insert(phrases.end(), lines.begin(), lines.end());
        listing = phraseListing(phrases);
        zone_ = std::move(zone);
        return rotation;
    }

    int read(const QString& imagePath, SWords& phrases, QString& listing) override
    {
        zone_.reset();
        page_ = OcrPageView{};
        const ZoneLook look = std::exchange(look_, std::nullopt).value_or(ZoneLook{});
        // Installed at every read: whoever else set the hook (a benchmark)
        // does not take the zone pass away from the program.
        setPhrasePostProcessor([this, look](const OcrPageView& page, SWords& merged) {
            // The look before the engine searched the page's rows thoroughly
            // either way round: a page left as it lay or turned upside down
            // has no zone to find here either.
            const bool rowsSearched =
                page.rotationCode == kRotateNone || page.rotationCode == kRotate180;
            page_ = page;
            if (page.image.isNull() || (look.noZone && rowsSearched))
                return;
            zone_ = correctZonePhrases(page.image, 0, page.resolution, merged);
        });
        return OcrImageFile(imagePath, phrases, listing, look.rotation);
    }

    std::optional<int> readBinarisedLocally(const QString& imagePath, std::optional<int> rotation,
                                            SWords& phrases, QString& listing) override
    {
        // The phrase hook read() installed stays, with what the look before
        // the engine found; the zone of the first read is put back when the
        // second finds one.
        std::optional<ZoneReading> first = std::move(zone_);
        zone_.reset();
        const int code = OcrImageFile(imagePath, phrases, listing, rotation, true);
        if (zone_) {
            zone_ = std::move(first);
            return std::nullopt;
        }
        zone_ = std::move(first);
        return code;
    }

    std::optional<QString> readStrip(const SWord& box, int rotation, const QString& characters,
                                     bool mainLineOnly) override
    {
        OcrEngine* engine = ocrEngineHost().engine();
        QImage strip = pageStrip(box, rotation);
        if (!engine || strip.isNull())
            return std::nullopt;
        if (mainLineOnly) {
            const auto [top, bottom] = mainPrintRows(strip);
            const int margin = std::max(2, (bottom - top) / 4);
            const int from = std::max(0, top - margin);
            const int to = std::min(strip.height(), bottom + margin);
            strip = strip.copy(0, from, strip.width(), to - from);
        }
        return engine->readLine(strip, int(std::lround(page_.resolution)), characters);
    }

    std::optional<QStringList> readCharacters(const SWord& box, int rotation, int count,
                                              const std::vector<int>& places,
                                              const QString& characters) override
    {
        OcrEngine* engine = ocrEngineHost().engine();
        const QImage strip = pageStrip(box, rotation);
        if (!engine || strip.isNull())
            return std::nullopt;
        const std::optional<std::vector<CharacterCell>> cells = characterCells(strip, count);
        if (!cells)
            return std::nullopt;
        QStringList read;
        for (int place : places) {
            if (place < 0 || place >= count)
                return std::nullopt;
            const QImage cell = characterCellImage(strip, *cells, size_t(place));
            read << engine->readLine(cell, int(std::lround(page_.resolution)), characters)
                        .value_or(QString())
                        .simplified();
        }
        return read;
    }

    const ZoneReading* zone() const override { return zone_ ? &*zone_ : nullptr; }

private:
    // The strip `box` (in phrase units) of the page the last pass processed,
    // when that page was turned by `rotation`; null otherwise.
    QImage pageStrip(const SWord& box, int rotation) const
    {
        if (page_.image.isNull() || page_.rotationCode != rotation || page_.resolution <= 0)
            return {};
        const double scale = page_.resolution / 150.0;
        const QRect strip =
            QRect(QPoint(int(std::floor(box.x1 * scale)), int(std::floor(box.y1 * scale))),
                  QPoint(int(std::ceil(box.x2 * scale)), int(std::ceil(box.y2 * scale))))
                .intersected(page_.image.rect());
        if (strip.width() < 4 || strip.height() < 4)
            return {};
        return page_.image.copy(strip);
    }

    // What the look before the engine found, for the engine's read of the
    // same page that follows it.
    struct ZoneLook {
        bool noZone = false;         // no zone found on the page
        std::optional<int> rotation; // the rotation code a zone document's zone gives
    };
    std::optional<ZoneLook> look_;
    std::optional<ZoneReading> zone_;
    OcrPageView page_; // the page the last pass processed
};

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

} // namespace

SideOcr& programOcr()
{
    static EngineOcr ocr;
    return ocr;
}

void prepareReaders()
{
    prepareZoneReader();
    loadCardVocabulary();
}

void applySideOutcome(ReadViews& views, const SideOutcome& outcome, const QImage& shown)
{
    if (outcome.sideViewsCleared)
        views.blankSideViews();
    if (outcome.place != SidePlace::None)
        views.showSide(outcome.place, shown, outcome.showTab);
}

ReadPipeline::ReadPipeline(Reading& reading, ReadViews& views, ReadingSaver& saver, SideOcr& ocr)
    : reading_(reading), views_(views), saver_(saver), ocr_(ocr)
{}

ReadReport ReadPipeline::ImageOCRFillForm(SideSource source)
{
    ReadReport report;
    QElapsedTimer total;
    total.start();

    views_.setBusy(true);
    StatuYaz(QStringLiteral("Resim İşleniyor..."));

    QImage original = views_.workingImage();
    if (original.isNull())
        HataVer(QStringLiteral("Okunacak resim yok: önce bir kimlik tarayın veya resim seçin."));
    QImage grey;
    views_.runLong([&] { grey = image::toGrey(original); });
    views_.setWorkingImages(grey, original);

    const QString elapsed = readWords(grey, report);
    if (!HasReadableText(report.phrases)) {
        // A blank or black page, or an empty glass: the views keep the image
        // so that the clerk sees why, and no empty entry is stored.
        report.nothingRead = true;
        report.totalSeconds = double(total.elapsed()) / 1000.0;
        views_.setBusy(false);
        StatuYaz(kNothingReadStatus.toString());
        return report;
    }

    views_.runLong([&] {
        grey = image::turnByRotationCode(grey, report.rotation);
        original = image::turnByRotationCode(original, report.rotation);
    });
    views_.setWorkingImages(grey, original);

    views_.runLong([&] { report.archiveName = archiveImage(original); });
    try {
        views_.setBusy(true);
        fillReading(report, source, programState().showOriginal ? original : grey);
        saveReading();
    } catch (...) {
        DiscardUnsavedSide(reading_, report.archiveName);
        throw;
    }
    markExpiry(report);

    report.totalSeconds = double(total.elapsed()) / 1000.0;
    views_.setBusy(false);
    QString status = QStringLiteral("Okuma Tamamlandı ve kaydedildi ...") + elapsed;
    if (report.expired)
        status += QStringLiteral(" - ") + kExpiredStatus.toString();
    for (const QString& doubt : std::as_const(report.doubts))
        status += QStringLiteral(" - ") + doubt;
    StatuYaz(status);
    return report;
}

QString ReadPipeline::readWords(const QImage& grey, ReadReport& report)
{
    // The working file the engine reads is this read's own: another read
    // running at the same time, here or in another program on the same
    // folder, cannot put its image under our OCR. It goes as soon as the OCR
    // has read it.
    const bool asJpeg = isOn(AyarOku(keys::TararkenJpeg));

    const QDateTime start = QDateTime::currentDateTime();
    StatuYaz(QStringLiteral("Karekterler Okunuyor (OCR) ...") + dateTimeText(start));
    QElapsedTimer ocrTimer;
    ocrTimer.start();
    views_.runLong([&] {
        if (const std::optional<int> rotation =
                ocr_.readZoneSide(grey, report.phrases, report.listing)) {
            report.rotation = *rotation;
            return;
        }
        WorkingImageFile workingFile(grey, asJpeg);
        report.rotation = ocr_.read(workingFile.path(), report.phrases, report.listing);
        lookAgainLocally(workingFile.path(), report);
        lookAtFieldsAgain(report);
    });
    const qint64 ocrMilliseconds = ocrTimer.elapsed();
    report.ocrSeconds = double(ocrMilliseconds) / 1000.0;
    views_.setListing(report.listing);
    const QString elapsed = elapsedText(ocrMilliseconds);
    StatuYaz(QStringLiteral("Okuma Tamamlandı ...") + elapsed);
    return elapsed;
}

void ReadPipeline::lookAgainLocally(const QString& imagePath, ReadReport& report)
{
    if (ocr_.zone())
        return;
    const KindDecision first = DecideKind(report.phrases, report.listing, templates(), nullptr);
    if (!WantsSecondLook(first, report.phrases))
        return;
    // A front read in part stood the right way up; a page read as nothing
    // may have been turned wrong as well.
    const std::optional<int> rotation =
        first.kind == DocumentKind::TurkishIdFront ? std::optional(report.rotation) : std::nullopt;
    SWords phrases;
    QString listing;
    const std::optional<int> code =
        ocr_.readBinarisedLocally(imagePath, rotation, phrases, listing);
    if (!code)
        return;
    const KindDecision second = DecideKind(phrases, listing, templates(), nullptr);
    if (!TakesSecondLook(first, report.phrases, second, phrases))
        return;
    report.phrases = std::move(phrases);
    report.listing = std::move(listing);
    report.rotation = *code;
}

void ReadPipeline::lookAtFieldsAgain(ReadReport& report)
{
    if (ocr_.zone())
        return;
    const KindDecision kind = DecideKind(report.phrases, report.listing, templates(), nullptr);
    if (kind.kind != DocumentKind::TurkishIdFront)
        return;
    // A value a look reads places the fields around it better (the rows of
    // a front whose first column the page pass lost are known from the
    // second column alone): the fields still wanting a look are looked at
    // once more, each strip read once.
    bool changed = false;
    std::vector<SWord> looked;
    for (int round = 0; round < 2; ++round) {
        bool tookOne = false;
        for (const FrontFieldLook& look : TurkishIdFrontFieldsToLookAt(report.phrases)) {
            if (std::find(looked.begin(), looked.end(), look.strip) != looked.end())
                continue;
            looked.push_back(look.strip);
            const std::optional<QString> text =
                ocr_.readStrip(look.strip, report.rotation, look.characters, look.mainLineOnly);
            if (!text || !TakeFrontFieldLook(report.phrases, look, *text))
                continue;
            tookOne = true;
            // A date read where its row should stand, neither its label
            // nor its value seen by the page pass: nothing vouches for its
            // digits (a blurred 0 reads as 1 as easily).
            if (look.inRow && (look.field == Field::EDIT_DOGUMTARIHI ||
                               look.field == Field::EDIT_PASS_EXPIRE))
                report.inDoubt.push_back(look.field);
        }
        changed = changed || tookOne;
        if (!tookOne)
            break;
    }
    if (changed)
        report.listing = phraseListing(report.phrases);
    lookAtSerialLetters(report);
}

void ReadPipeline::lookAtSerialLetters(ReadReport& report)
{
    const std::optional<SerialLettersLook> look = TurkishIdSerialLettersToLookAt(report.phrases);
    if (!look)
        return;
    const std::optional<QStringList> letters = ocr_.readCharacters(
        look->strip, report.rotation, kSerialLength, look->places, kSerialLetters.toString());
    if (!letters)
        return;
    const SerialLettersTaken taken = TakeSerialLetters(report.phrases, *look, *letters);
    if (taken.changed)
        report.listing = phraseListing(report.phrases);
    if (taken.inDoubt)
        report.inDoubt.push_back(Field::EDIT_PASS_NO);
}

SideJoin ReadPipeline::joinSide(DocumentKind kind, SideSource source)
{
    // A side read again belongs to the reading it was taken from.
    if (source == SideSource::ShownImage)
        return SideJoin::AsRead;
    const SideJoin join =
        JoinOfReadSide(kind, ShownEntry::of(reading_), isOn(AyarOku(keys::OnyuzIseOnceTemizle)));
    if (join != SideJoin::Ask)
        return join;
    return Resolved(join, SoruSor(kAddToShownQuestion.toString()));
}

void ReadPipeline::fillReading(ReadReport& report, SideSource source, const QImage& shown)
{
    report.decision = DecideKind(report.phrases, report.listing, templates(), ocr_.zone());
    const DocumentKind kind = report.decision.kind;
    const ShownEntry before = ShownEntry::of(reading_);
    report.join = joinSide(kind, source);

    SideOutcome cleared;
    if (report.join == SideJoin::NewReading) {
        ClearReading(reading_, cleared);
        applySideOutcome(views_, cleared, shown);
    }
    const bool frontTab = kind == DocumentKind::Unknown
                              ? UnknownSideToFront(report.join, before, views_.frontTabActive())
                              : views_.frontTabActive();
    SideOutcome outcome = ReadByKind(
        kind,
        {report.phrases, report.archiveName, reading_, ocr_.zone(), report.decision.zoneLines,
         report.inDoubt},
        frontTab);
    // A side of unknown layout added to an entry does not take its document
    // type away; one that starts a new reading is shown where it went.
    if (kind == DocumentKind::Unknown && report.join == SideJoin::AddToShown &&
        !before.type.isEmpty())
        reading_.setText(Field::EDIT_BELGETIPI, before.type);
    if (report.join == SideJoin::NewReading)
        outcome.showTab = true;
    applySideOutcome(views_, outcome, shown);
    if (!outcome.corrections.isEmpty()) {
        report.listing += kCorrectionsHeading.toString() + outcome.corrections.join(u'\n') + u'\n';
        views_.setListing(report.listing);
    }
    views_.fitSideViews();

    const QDate today = QDate::currentDate();
    reading_.setText(Field::EDIT_CITARIHI, today.toString(kShortDateFormat));
    reading_.setText(Field::EDIT_COUTTARIHI, today.addDays(1).toString(kShortDateFormat));
}

void ReadPipeline::saveReading()
{
    try {
        saver_.save();
    } catch (...) {
        StatuYaz(kNotSavedStatus.toString());
        throw;
    }
}

void ReadPipeline::markExpiry(ReadReport& report)
{
    // After the readers: a zone reader sets the field's mark by its doubt.
    if (const auto finding = CheckExpiry(reading_, QDate::currentDate())) {
        reading_.setMarked(finding->field, true);
        report.expired = true;
    }
    for (const PlausibilityMark& m : CheckPlausibility(reading_.values(), QDate::currentDate())) {
        reading_.setMarked(m.field, true);
        report.doubts << m.reason;
    }
}

bool WantsSecondLook(const KindDecision& first, const SWords& phrases)
{
    if (first.kind == DocumentKind::TurkishIdFront)
        return TurkishIdFrontFieldsRead(phrases) < kTurkishIdFrontFieldCount;
    // The old card's front known by its template alone, without its
    // "NÜFUS" read: the new card's title is much like the old one's.
    if (first.kind == DocumentKind::CardFront && !first.frontWord)
        return true;
    return first.kind == DocumentKind::Unknown || !HasReadableText(phrases);
}

bool TakesSecondLook(const KindDecision& first, const SWords& firstPhrases,
                     const KindDecision& second, const SWords& secondPhrases)
{
    if (second.kind != DocumentKind::TurkishIdFront)
        return false;
    if (first.kind != DocumentKind::TurkishIdFront)
        return true;
    return TurkishIdFrontFieldsRead(secondPhrases) > TurkishIdFrontFieldsRead(firstPhrases);
}

bool HasReadableText(const SWords& phrases)
{
    for (const SWord& w : phrases)
        for (QChar c : w.text)
            if (c.isLetterOrNumber())
                return true;
    return false;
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
