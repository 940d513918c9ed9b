// SPDX-License-Identifier: Apache-2.0
#include "ReadSide.h"

#include "CardVocabulary.h"
#include "TurkishIdCard.h"
#include "ZoneDocument.h"
#include "acquire/ImageOps.h"
#include "ocr/EngineHost.h"
#include "ocr/LineCells.h"
#include "ocr/Ocr.h"
#include "ocr/WordReading.h"
#include "ocr/zone/ZonePhrases.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vesikon {
namespace {

// An engine with the zone reader before and behind it. Before: a page whose
// zone reads without a flaw is a zone document, whose kind and fields all
// come from the zone, so the engine's pass over the page (most of a read's
// time) is left out; a page whose zone is in doubt is read by the engine
// turned as its zone says. Behind: the lines of a zone the look before did
// not settle are read again by glyph matching and put into the phrase list
// in place of what the engine made of them, before the listing is written
// and any reader sees them.
class EngineOcr final : public SideOcr {
public:
    // Null: the engine the host holds at each call.
    explicit EngineOcr(OcrEngine* engine = nullptr) : engine_(engine) {}

    std::optional<int> readZoneSide(const QImage& grey, double dpi, SWords& phrases,
                                    QString& listing) override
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
        placeZonePhrases(*zone, grey.size(), zone->rotation, dpi, lines);
        phrases.insert(phrases.end(), lines.begin(), lines.end());
        listing = phraseListing(phrases);
        zone_ = std::move(zone);
        return rotation;
    }

    int read(const QImage& grey, double dpi, SWords& phrases, QString& listing) override
    {
        zone_.reset();
        page_ = OcrPageView{};
        lastLook_ = std::exchange(look_, std::nullopt).value_or(ZoneLook{});
        return OcrImage(engine(), grey, dpi, phrases, listing, lastLook_.rotation, false,
                        postPass());
    }

    std::optional<int> readBinarisedLocally(const QImage& grey, double dpi,
                                            std::optional<int> rotation, SWords& phrases,
                                            QString& listing) override
    {
        // The zone of the first read is put back when the second finds one.
        std::optional<ZoneReading> first = std::move(zone_);
        zone_.reset();
        const int code =
            OcrImage(engine(), grey, dpi, phrases, listing, rotation, true, postPass());
        const bool foundZone = zone_.has_value();
        zone_ = std::move(first);
        if (foundZone)
            return std::nullopt;
        return code;
    }

    std::optional<QString> readStrip(const SWord& box, int rotation, const QString& characters,
                                     bool mainLineOnly) override
    {
        OcrEngine* ocr = engine();
        QImage strip = pageStrip(box, rotation);
        if (!ocr || strip.isNull())
            return std::nullopt;
        if (mainLineOnly) {
            const auto [top, bottom] = mainPrintRows(strip);
            const int margin = std::max(2, (bottom - top) / 4);
            const int from = std::max(0, top - margin);
            const int to = std::min(strip.height(), bottom + margin);
            strip = strip.copy(0, from, strip.width(), to - from);
        }
        return ocr->readLine(strip, int(std::lround(page_.resolution)), characters);
    }

    std::optional<QStringList> readCharacters(const SWord& box, int rotation, int count,
                                              const std::vector<int>& places,
                                              const QString& characters) override
    {
        OcrEngine* ocr = engine();
        const QImage strip = pageStrip(box, rotation);
        if (!ocr || strip.isNull())
            return std::nullopt;
        const std::optional<std::vector<CharacterCell>> cells = characterCells(strip, count);
        if (!cells)
            return std::nullopt;
        QStringList read;
        for (int place : places) {
            if (place < 0 || place >= count)
                return std::nullopt;
            const QImage cell = characterCellImage(strip, *cells, size_t(place));
            read << ocr->readLine(cell, int(std::lround(page_.resolution)), characters)
                        .value_or(QString())
                        .simplified();
        }
        return read;
    }

    const ZoneReading* zone() const override { return zone_ ? &*zone_ : nullptr; }

private:
    OcrEngine* engine() const { return engine_ ? engine_ : ocrEngineHost().engine(); }

    // The pass behind the engine: keeps the processed page for the strips,
    // and reads the zone's lines by glyph matching unless the look before
    // found none on a page left as it lay.
    PhrasePostProcessor postPass()
    {
        return [this](const OcrPageView& page, SWords& merged) {
            // The look before the engine searched the page's rows thoroughly
            // either way round: a page left as it lay or turned upside down
            // has no zone to find here either.
            const bool rowsSearched =
                page.rotationCode == kRotateNone || page.rotationCode == kRotate180;
            page_ = page;
            if (page.image.isNull() || (lastLook_.noZone && rowsSearched))
                return;
            zone_ = correctZonePhrases(page.image, 0, page.resolution, merged);
        };
    }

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
    OcrEngine* engine_;
    std::optional<ZoneLook> look_;
    ZoneLook lastLook_; // the look the engine's last read went by
    std::optional<ZoneReading> zone_;
    OcrPageView page_; // the page the last pass processed
};

// The document formats a shape names, with the size of their long side.
struct DocumentShape {
    double longSide;  // mm
    double shortSide; // mm
};
// ID-1 (ISO/IEC 7810): the new Turkish card, the Belgian and German cards.
constexpr DocumentShape kId1{85.6, 54.0};
// The pink Turkish identity card of 1976-2016.
constexpr DocumentShape kOldTurkishCard{100.0, 68.0};
// The passport's data page (ICAO 9303 TD3).
constexpr DocumentShape kPassportPage{125.0, 88.0};
// The older identity cards of two lines of 36 (ICAO 9303 TD2).
constexpr DocumentShape kTd2Card{105.0, 74.0};

// How far a document's colour stands from the lid's, summed over the three
// channels. The lid is what the image's border shows, spread over the image
// from its four sides: a lid lit unevenly grows darker towards one corner.
constexpr int kDocumentContrast = 30;

// One channel of the border along a side, each point the mean of a short
// stretch of it, so that specks and noise do not count.
std::vector<double> smoothedBorder(const std::vector<int>& values)
{
    constexpr int kRadius = 4;
    std::vector<double> out(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const size_t from = i >= kRadius ? i - kRadius : 0;
        const size_t to = std::min(values.size(), i + kRadius + 1);
        double sum = 0;
        for (size_t k = from; k < to; ++k)
            sum += values[k];
        out[i] = sum / double(to - from);
    }
    return out;
}

// The lid's colour at each point of `image`: its four borders, each
// smoothed, spread over the image from its sides.
class LidColour {
public:
    explicit LidColour(const QImage& image) : w_(image.width()), h_(image.height())
    {
        top_ = side(w_, [&](int x) { return image.pixel(x, 0); });
        bottom_ = side(w_, [&](int x) { return image.pixel(x, h_ - 1); });
        left_ = side(h_, [&](int y) { return image.pixel(0, y); });
        right_ = side(h_, [&](int y) { return image.pixel(w_ - 1, y); });
    }

    // Channel `c` (0 red, 1 green, 2 blue) of the lid at (x, y).
    double at(size_t c, int x, int y) const
    {
        const double u = double(x) / (w_ - 1);
        const double v = double(y) / (h_ - 1);
        return ((1 - v) * top_[c][size_t(x)] + v * bottom_[c][size_t(x)] +
                (1 - u) * left_[c][size_t(y)] + u * right_[c][size_t(y)]) /
               2;
    }

private:
    using Side = std::array<std::vector<double>, 3>;

    template <typename PixelAt> static Side side(int count, PixelAt pixelAt)
    {
        std::array<std::vector<int>, 3> raw;
        for (int i = 0; i < count; ++i) {
            const QRgb p = pixelAt(i);
            raw[0].push_back(qRed(p));
            raw[1].push_back(qGreen(p));
            raw[2].push_back(qBlue(p));
        }
        Side out;
        for (size_t c = 0; c < 3; ++c)
            out[c] = smoothedBorder(raw[c]);
        return out;
    }

    int w_;
    int h_;
    Side top_, bottom_, left_, right_;
};

// The document's bounding box on `small`, a reduced copy of the image:
// columns and rows where at least half as many pixels as in the fullest one
// differ from the lid's colour there.
std::optional<QRect> documentBox(const QImage& small)
{
    const int w = small.width();
    const int h = small.height();
    if (w < 40 || h < 40)
        return std::nullopt;
    const LidColour lid(small);
    std::vector<int> columns(size_t(w), 0);
    std::vector<int> rows(size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            const double d = std::abs(qRed(p) - lid.at(0, x, y)) +
                             std::abs(qGreen(p) - lid.at(1, x, y)) +
                             std::abs(qBlue(p) - lid.at(2, x, y));
            if (d > kDocumentContrast) {
                ++columns[size_t(x)];
                ++rows[size_t(y)];
            }
        }
    }
    auto span = [](const std::vector<int>& counts) -> std::optional<std::pair<int, int>> {
        const int fullest = *std::max_element(counts.begin(), counts.end());
        if (fullest == 0)
            return std::nullopt;
        int first = -1;
        int last = -1;
        for (int i = 0; i < int(counts.size()); ++i)
            if (2 * counts[size_t(i)] >= fullest) {
                if (first < 0)
                    first = i;
                last = i;
            }
        return std::pair{first, last};
    };
    const auto across = span(columns);
    const auto down = span(rows);
    if (!across || !down)
        return std::nullopt;
    const QRect box(QPoint(across->first, down->first), QPoint(across->second, down->second));
    // A document that runs off the image, or a speck, gives no size.
    if (box.left() < 2 || box.top() < 2 || box.right() > w - 3 || box.bottom() > h - 3)
        return std::nullopt;
    if (box.width() < w / 3 || box.height() < h / 3)
        return std::nullopt;
    // The document fills its box: a scattered pattern is no document.
    int filled = 0;
    for (int x = box.left(); x <= box.right(); ++x)
        filled += columns[size_t(x)];
    if (filled < box.width() * box.height() / 2)
        return std::nullopt;
    return box;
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

std::optional<DocumentMeasure> measureDocumentEdges(const QImage& colour)
{
    if (colour.isNull() || colour.isGrayscale())
        return std::nullopt;
    // About 400 pixels across is enough to find the edges to a few tenths
    // of a millimetre's error on the long side; every step-th pixel of every
    // step-th row is looked at, with no copy of the whole image.
    const int step = std::max(1, (std::max(colour.width(), colour.height()) + 399) / 400);
    const double reduce = 1.0 / step;
    QImage small(std::max(1, colour.width() / step), std::max(1, colour.height() / step),
                 QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < small.width(); ++x)
            line[x] = colour.pixel(x * step, y * step);
    }
    const std::optional<QRect> box = documentBox(small);
    if (!box)
        return std::nullopt;
    const double longSide = std::max(box->width(), box->height()) / reduce;
    const double shortSide = std::min(box->width(), box->height()) / reduce;
    const double shape = longSide / shortSide;
    for (const DocumentShape& format : {kId1, kOldTurkishCard}) {
        const double expected = format.longSide / format.shortSide;
        if (std::abs(shape / expected - 1.0) < 0.03)
            return DocumentMeasure{longSide, format.longSide};
    }
    return std::nullopt;
}

double documentLongSide(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Passport:
        return kPassportPage.longSide;
    case DocumentKind::CardFront:
    case DocumentKind::CardBack:
        return kOldTurkishCard.longSide;
    case DocumentKind::GermanCard:
        return kTd2Card.longSide;
    case DocumentKind::BelgianCard:
    case DocumentKind::GermanIdCard:
    case DocumentKind::TurkishIdCard:
    case DocumentKind::TurkishIdFront:
        return kId1.longSide;
    case DocumentKind::IdCard:
    case DocumentKind::Visa:
    case DocumentKind::Unknown:
        return 0;
    }
    return 0;
}

bool resolutionsDisagree(double assumed, double measured)
{
    if (assumed <= 0 || measured <= 0)
        return false;
    const double ratio = measured / assumed;
    return ratio > 1.15 || ratio < 1.0 / 1.15;
}

namespace {

// The zone's character pitch is 2.54 mm (ten characters to the inch).
double zoneDpi(const ZoneReading& zone)
{
    return zone.pitch * 10.0;
}

// Every box scaled by `factor`: phrases read at one resolution brought to
// the 150-dpi units of another.
void rescalePhrases(SWords& phrases, double factor)
{
    for (SWord& w : phrases) {
        w.x1 = int(std::lround(w.x1 * factor));
        w.y1 = int(std::lround(w.y1 * factor));
        w.x2 = int(std::lround(w.x2 * factor));
        w.y2 = int(std::lround(w.y2 * factor));
    }
}

QString dpiText(double dpi)
{
    return QString::number(int(std::lround(dpi)));
}

// The resolution the side is read at: the one it came with, unless the
// document's edges measure one that disagrees with it.
void chooseResolution(const SideImage& image, const ReadOptions& options, SideResult& result,
                      std::optional<DocumentMeasure>& measure)
{
    const bool stated = image.resolution > 0;
    result.resolution = stated ? image.resolution : options.defaultResolution;
    result.resolutionSource = stated ? image.source : ResolutionSource::Setting;
    if (result.resolution <= 0)
        result.resolution = 150;
    measure = measureDocumentEdges(image.pixels);
    if (!measure || !resolutionsDisagree(result.resolution, measure->dpi()))
        return;
    result.notes << QStringLiteral("Çözünürlük belgenin kenarlarından ölçüldü: %1 DPI (%2: %3 DPI)")
                        .arg(dpiText(measure->dpi()), resolutionSourceText(result.resolutionSource),
                             dpiText(result.resolution));
    result.resolution = measure->dpi();
    result.resolutionSource = ResolutionSource::Measured;
}

// The zone's pitch, where a zone was read, is the surest measure of all: a
// resolution it contradicts gives way to it.
void checkAgainstZone(const ZoneReading& zone, SideResult& result)
{
    const double measured = zoneDpi(zone);
    if (!resolutionsDisagree(result.resolution, measured))
        return;
    result.notes << QStringLiteral("Çözünürlük okuma bölgesinden ölçüldü: %1 DPI (%2: %3 DPI)")
                        .arg(dpiText(measured), resolutionSourceText(result.resolutionSource),
                             dpiText(result.resolution));
    rescalePhrases(result.phrases, result.resolution / measured);
    result.listing = phraseListing(result.phrases);
    result.resolution = measured;
    result.resolutionSource = ResolutionSource::Measured;
}

// A side whose kind names a size that the measure of its edges, taken as
// another format, contradicts was read at a resolution nothing vouches for.
void checkAgainstKind(const std::optional<DocumentMeasure>& measure, SideResult& result)
{
    const double longSide = documentLongSide(result.decision.kind);
    if (!measure || longSide <= 0 || result.zone)
        return;
    const double byKind = measure->pixels * 25.4 / longSide;
    if (!resolutionsDisagree(result.resolution, byKind))
        return;
    result.resolutionContradicted = true;
    result.notes << QStringLiteral(
                        "Belgenin boyu okunan türe uymuyor (%1 DPI yerine %2 DPI); alanlar "
                        "işaretlendi.")
                        .arg(dpiText(result.resolution), dpiText(byKind));
}

// The OCR of the side with the looks that follow it.
class SideWords {
public:
    SideWords(SideOcr& ocr, SideResult& result) : ocr_(ocr), result_(result) {}

    void read(const QImage& grey)
    {
        const double dpi = result_.resolution;
        if (const std::optional<int> rotation =
                ocr_.readZoneSide(grey, dpi, result_.phrases, result_.listing)) {
            result_.rotation = *rotation;
            return;
        }
        result_.rotation = ocr_.read(grey, dpi, result_.phrases, result_.listing);
        lookAgainLocally(grey);
        lookAtFieldsAgain();
    }

private:
    void lookAgainLocally(const QImage& grey)
    {
        if (ocr_.zone())
            return;
        const KindDecision first =
            DecideKind(result_.phrases, result_.listing, templates(), nullptr);
        if (!WantsSecondLook(first, result_.phrases))
            return;
        // A front read in part stood the right way up; a page read as
        // nothing may have been turned wrong as well.
        const std::optional<int> rotation = first.kind == DocumentKind::TurkishIdFront
                                                ? std::optional(result_.rotation)
                                                : std::nullopt;
        SWords phrases;
        QString listing;
        const std::optional<int> code =
            ocr_.readBinarisedLocally(grey, result_.resolution, rotation, phrases, listing);
        if (!code)
            return;
        const KindDecision second = DecideKind(phrases, listing, templates(), nullptr);
        if (!TakesSecondLook(first, result_.phrases, second, phrases))
            return;
        result_.phrases = std::move(phrases);
        result_.listing = std::move(listing);
        result_.rotation = *code;
    }

    void lookAtFieldsAgain()
    {
        if (ocr_.zone())
            return;
        const KindDecision kind =
            DecideKind(result_.phrases, result_.listing, templates(), nullptr);
        if (kind.kind != DocumentKind::TurkishIdFront)
            return;
        // A value a look reads places the fields around it better (the rows
        // of a front whose first column the page pass lost are known from
        // the second column alone): the fields still wanting a look are
        // looked at once more, each strip read once.
        bool changed = false;
        std::vector<SWord> looked;
        for (int round = 0; round < 2; ++round) {
            bool tookOne = false;
            for (const FrontFieldLook& look : TurkishIdFrontFieldsToLookAt(result_.phrases)) {
                if (std::find(looked.begin(), looked.end(), look.strip) != looked.end())
                    continue;
                looked.push_back(look.strip);
                const std::optional<QString> text = ocr_.readStrip(
                    look.strip, result_.rotation, look.characters, look.mainLineOnly);
                if (!text || !TakeFrontFieldLook(result_.phrases, look, *text))
                    continue;
                tookOne = true;
                // A date read where its row should stand, neither its label
                // nor its value seen by the page pass: nothing vouches for
                // its digits (a blurred 0 reads as 1 as easily).
                if (look.inRow && (look.field == Field::EDIT_DOGUMTARIHI ||
                                   look.field == Field::EDIT_PASS_EXPIRE))
                    result_.inDoubt.push_back(look.field);
            }
            changed = changed || tookOne;
            if (!tookOne)
                break;
        }
        if (changed)
            result_.listing = phraseListing(result_.phrases);
        lookAtSerialLetters();
    }

    void lookAtSerialLetters()
    {
        const std::optional<SerialLettersLook> look =
            TurkishIdSerialLettersToLookAt(result_.phrases);
        if (!look)
            return;
        const std::optional<QStringList> letters = ocr_.readCharacters(
            look->strip, result_.rotation, kSerialLength, look->places, kSerialLetters.toString());
        if (!letters)
            return;
        const SerialLettersTaken taken = TakeSerialLetters(result_.phrases, *look, *letters);
        if (taken.changed)
            result_.listing = phraseListing(result_.phrases);
        if (taken.inDoubt)
            result_.inDoubt.push_back(Field::EDIT_PASS_NO);
    }

    SideOcr& ocr_;
    SideResult& result_;
};

// Fields a reader fills that come from no print: the kind, the pictures'
// paths, the stay dates. They are not marked for a contradicted resolution.
bool readFromPrint(Field field)
{
    return field != Field::EDIT_BELGETIPI && field != Field::EDIT_ONYUZ &&
           field != Field::EDIT_ARKAYUZ && field != Field::EDIT_CITARIHI &&
           field != Field::EDIT_COUTTARIHI;
}

// The fields the side's reader makes of it on an empty reading.
void readFields(const ReadOptions& options, SideResult& result)
{
    Reading scratch;
    const SideOutcome outcome = applySide(result, options, scratch, QString(), true);
    result.fields = scratch.values();
    for (size_t i = 0; i < kFieldCount; ++i)
        if (scratch.isMarked(Field(i)))
            result.marked.push_back(Field(i));
    result.corrections = outcome.corrections;
    result.newNationality = outcome.newNationality;
}

} // namespace

SideResult readSide(const SideImage& image, const ReadOptions& options, SideOcr& ocr)
{
    QElapsedTimer total;
    total.start();
    SideResult result;
    QImage original = image.pixels;
    QImage grey = image::toGrey(original);

    std::optional<DocumentMeasure> measure;
    chooseResolution(image, options, result, measure);

    QElapsedTimer ocrTimer;
    ocrTimer.start();
    SideWords(ocr, result).read(grey);
    result.ocrSeconds = double(ocrTimer.elapsed()) / 1000.0;
    if (ocr.zone())
        result.zone = *ocr.zone();

    if (!HasReadableText(result.phrases)) {
        // A blank or black page, or an empty glass: nothing to read.
        result.nothingRead = true;
        result.grey = grey;
        result.original = original;
        result.totalSeconds = double(total.elapsed()) / 1000.0;
        return result;
    }
    if (result.zone)
        checkAgainstZone(*result.zone, result);

    result.grey = image::turnByRotationCode(grey, result.rotation);
    result.original = image::turnByRotationCode(original, result.rotation);
    result.decision = DecideKind(result.phrases, result.listing, templates(),
                                 result.zone ? &*result.zone : nullptr);
    checkAgainstKind(measure, result);
    readFields(options, result);
    result.totalSeconds = double(total.elapsed()) / 1000.0;
    return result;
}

SideResult readSide(const SideImage& image, const ReadOptions& options, OcrEngine& engine)
{
    EngineOcr ocr(&engine);
    return readSide(image, options, ocr);
}

SideOutcome applySide(const SideResult& side, const ReadOptions& options, Reading& reading,
                      const QString& archiveName, bool frontTabActive)
{
    const ReadingValues before = reading.values();
    SideInput input{side.phrases,
                    archiveName,
                    reading,
                    side.zone ? &*side.zone : nullptr,
                    side.decision.zoneLines,
                    side.inDoubt,
                    options};
    SideOutcome outcome = ReadByKind(side.decision.kind, input, frontTabActive);
    if (side.resolutionContradicted)
        for (size_t i = 0; i < kFieldCount; ++i) {
            const Field field = Field(i);
            if (readFromPrint(field) && !reading.text(field).isEmpty() &&
                reading.text(field) != before[i])
                reading.setMarked(field, true);
        }
    return outcome;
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

} // namespace vesikon
