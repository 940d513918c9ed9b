// SPDX-License-Identifier: Apache-2.0
#include "SampleDocuments.h"

#include "ocr/zone/ZoneCheck.h"
#include "ocr/zone/ZoneGlyphs.h"

#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <random>

namespace vesikon::samples {

using namespace Qt::StringLiterals;

namespace {

constexpr double kDpi = 300;
constexpr double kPxPerMm = kDpi / 25.4;
// Template offsets of the card readers are in 150-dpi units.
constexpr double kMmPerUnit = 25.4 / 150;
// Margin of scanner glass around the document.
constexpr double kMarginMm = 9;

double px(double mm)
{
    return mm * kPxPerMm;
}

// ---------------------------------------------------------------- zones

QChar checkChar(QStringView text)
{
    return QChar(u'0' + checkDigit(text));
}

// A text as a zone spells it: capitals, blanks and hyphens as fillers.
QString zoneSpelling(const QString& text)
{
    QString s = text.toUpper();
    s.replace(u' ', u'<');
    s.replace(u'-', u'<');
    return s;
}

QString zoneText(const QString& text, int length)
{
    return zoneSpelling(text).left(length).leftJustified(length, u'<');
}

QString zoneNames(const ZonePerson& p, int length)
{
    return zoneText(zoneSpelling(p.surname) + u"<<"_s + zoneSpelling(p.givenNames), length);
}

QString zoneDate(const QDate& d)
{
    return d.toString(u"yyMMdd"_s);
}

QString displayDate(const QDate& d)
{
    return d.toString(u"dd.MM.yyyy"_s);
}

// "12 AUG 1974", as a visual zone prints it.
QString printedDate(const QDate& d)
{
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    return u"%1 %2 %3"_s.arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year());
}

} // namespace

QStringList passportZone(const ZonePerson& p)
{
    const QString number = zoneText(p.number, 9);
    const QString optional = zoneText(p.optional, 14);
    const QString optionalCheck =
        p.optional.isEmpty() ? u"<"_s : QString(checkChar(optional));
    QString l2 = number + checkChar(number) + zoneText(p.nationality, 3) + zoneDate(p.birth) +
                 checkChar(zoneDate(p.birth)) + p.sex + zoneDate(p.expiry) +
                 checkChar(zoneDate(p.expiry)) + optional + optionalCheck;
    l2 += checkChar(QString(l2.mid(0, 10) + l2.mid(13, 7) + l2.mid(21, 22)));
    return {u"P<"_s + zoneText(p.state, 3) + zoneNames(p, 39), l2};
}

QStringList germanZone(const ZonePerson& p)
{
    const QString number = zoneText(p.number, 9);
    QString l2 = number + checkChar(number) + zoneText(p.nationality, 3) + zoneDate(p.birth) +
                 checkChar(zoneDate(p.birth)) + u'<' + zoneDate(p.expiry) +
                 checkChar(zoneDate(p.expiry)) + QString(7, u'<');
    l2 += checkChar(QString(l2.mid(0, 10) + l2.mid(13, 7) + l2.mid(21, 14)));
    return {u"ID"_s + zoneText(p.state, 3) + zoneNames(p, 31), l2};
}

QStringList belgianZone(const ZonePerson& p)
{
    const QString number = zoneText(p.number, 9);
    const QString l1 = u"ID"_s + zoneText(p.state, 3) + number + checkChar(number) +
                       zoneText(p.optional, 15);
    QString l2 = zoneDate(p.birth) + checkChar(zoneDate(p.birth)) + p.sex + zoneDate(p.expiry) +
                 checkChar(zoneDate(p.expiry)) + zoneText(p.nationality, 3) + QString(11, u'<');
    l2 += checkChar(QString(l1.mid(5, 25) + l2.mid(0, 7) + l2.mid(8, 7) + l2.mid(18, 11)));
    return {l1, l2, zoneNames(p, 30)};
}

QString turkishIdNumber(QStringView firstNine)
{
    // The tenth digit: seven times the odd-placed digits less the
    // even-placed ones, modulo 10; the eleventh: the sum of the first ten.
    int odd = 0, even = 0;
    for (int i = 0; i < 9; ++i)
        (i % 2 == 0 ? odd : even) += firstNine[i].digitValue();
    const int tenth = ((odd * 7 - even) % 10 + 10) % 10;
    const int eleventh = (odd + even + tenth) % 10;
    return firstNine.toString() + QChar(u'0' + tenth) + QChar(u'0' + eleventh);
}

namespace {

// ---------------------------------------------------------------- drawing

struct Palette {
    QColor card;
    QColor pattern;
    QColor label{70, 62, 72};
    QColor value{22, 20, 26};
};

// One side of a document drawn at 300 dpi; positions in millimetres from the
// card's top-left corner.
class Card {
public:
    Card(double widthMm, double heightMm, const Palette& palette)
        : size_(widthMm, heightMm), palette_(palette),
          page_(int(std::lround(px(widthMm + 2 * kMarginMm))),
                int(std::lround(px(heightMm + 2 * kMarginMm))), QImage::Format_RGB32)
    {
        page_.fill(QColor(250, 250, 249));
        painter_.begin(&page_);
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::TextAntialiasing);
        painter_.translate(px(kMarginMm), px(kMarginMm));
        drawCardFace();
    }

    // A caption in the small label type; `anchor` is the point its left edge,
    // centre or right edge (per `align`) sits on, vertically centred.
    void label(const QString& text, QPointF anchorMm, Qt::Alignment align = Qt::AlignLeft,
               double pointSize = 6.5, bool bold = false)
    {
        draw(text, anchorMm, align, pointSize, bold, palette_.label);
    }

    void title(const QString& text, QPointF anchorMm, Qt::Alignment align, double pointSize,
               const QColor& colour = QColor(35, 30, 45))
    {
        draw(text, anchorMm, align, pointSize, true, colour);
    }

    // A value in the large type, centred on `centreMm`; its ink box is kept
    // under `field` for the ground truth.
    void value(const QString& field, const QString& text, QPointF centreMm,
               Qt::Alignment align = Qt::AlignHCenter, double pointSize = 10.5)
    {
        const QRectF box = draw(text, centreMm, align, pointSize, false, palette_.value);
        if (!field.isEmpty())
            boxes_[field] = box.translated(px(kMarginMm), px(kMarginMm));
    }

    // Grey portrait placeholder.
    void photo(const QRectF& mm)
    {
        const QRectF r(px(mm.x()), px(mm.y()), px(mm.width()), px(mm.height()));
        painter_.setPen(QPen(QColor(80, 80, 80), 2));
        painter_.setBrush(QColor(172, 172, 172));
        painter_.drawRect(r);
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(QColor(118, 118, 118));
        const double w = r.width(), h = r.height();
        painter_.drawEllipse(QRectF(r.x() + w * 0.3, r.y() + h * 0.16, w * 0.4, h * 0.4));
        painter_.drawChord(QRectF(r.x() + w * 0.1, r.y() + h * 0.62, w * 0.8, h * 0.76), 0,
                           180 * 16);
    }

    // A signature stroke.
    void signature(const QRectF& mm)
    {
        QPainterPath path;
        const int steps = 60;
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            const QPointF p(px(mm.x() + mm.width() * t),
                            px(mm.y() + mm.height() * (0.5 + 0.4 * std::sin(t * 11.0) *
                                                                 std::cos(t * 3.0))));
            i == 0 ? path.moveTo(p) : path.lineTo(p);
        }
        painter_.setPen(QPen(QColor(20, 30, 90), 2.5));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawPath(path);
    }

    // Zone lines in OCR-B at 10 characters per inch, 4.2 mm apart; the
    // first line's baseline at `firstBaselineMm`.
    void zone(const QStringList& lines, double leftMm, double firstBaselineMm)
    {
        const zonedetail::GlyphOutlines* ocrb = zonedetail::zoneFontOutlines(zonedetail::kOcrB);
        if (!ocrb)
            qFatal("OCR-B font missing: install fonts-ocr-b");
        const double pitch = kDpi / 10;
        const double scale = pitch / ocrb->advance;
        // The zone's clear area: no security print behind the lines.
        const QRectF clear(px(1.5), px(firstBaselineMm - 5.5), px(size_.width() - 3),
                           px(4.2 * double(lines.size() - 1) + 7.5));
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(palette_.card);
        painter_.drawRect(clear);
        painter_.setBrush(QColor(18, 18, 22));
        for (qsizetype l = 0; l < lines.size(); ++l) {
            const double baseline = px(firstBaselineMm + 4.2 * double(l));
            for (qsizetype i = 0; i < lines[l].size(); ++i) {
                const int symbol = zoneSymbolIndex(lines[l][i]);
                if (symbol < 0)
                    continue;
                QTransform t;
                t.translate(px(leftMm) + double(i) * pitch, baseline);
                t.scale(scale, scale);
                painter_.drawPath(t.map(ocrb->paths[size_t(symbol)]));
            }
        }
    }

    // The scanned page: slanted, blurred, lit and speckled as `look` says,
    // with the value boxes carried along.
    SampleImage scan(const ScanLook& look, QJsonObject truth)
    {
        painter_.end();
        checkLayout();
        QImage image = page_;
        std::map<QString, QRectF> boxes = boxes_;
        std::mt19937 rng(look.seed);
        if (look.skewDegrees != 0) {
            const QTransform turn = QTransform().rotate(look.skewDegrees);
            const QTransform actual = QImage::trueMatrix(turn, image.width(), image.height());
            QImage turned = image.transformed(turn, Qt::SmoothTransformation);
            // The corners the turn uncovers are scanner lid.
            QImage lid(turned.size(), QImage::Format_RGB32);
            lid.fill(QColor(250, 250, 249));
            QPainter(&lid).drawImage(0, 0, turned);
            image = lid;
            for (auto& [field, box] : boxes)
                box = actual.mapRect(box);
        }
        if (look.lightFalloff > 0)
            darkenTowardCorner(image, look.lightFalloff);
        if (look.blurSigma > 0)
            blur(image, look.blurSigma);
        if (look.noise > 0)
            speckle(image, look.noise, rng);

        QJsonObject valueBoxes;
        for (const auto& [field, box] : boxes) {
            const QRect r = box.toAlignedRect();
            valueBoxes[field] = QJsonArray{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        }
        truth[u"rotation_cw"_s] = 0;
        truth[u"dpi"_s] = kDpi;
        if (!valueBoxes.isEmpty())
            truth[u"value_boxes_px"_s] = valueBoxes;
        return {image, truth};
    }

private:
    QRectF draw(const QString& text, QPointF anchorMm, Qt::Alignment align, double pointSize,
                bool bold, const QColor& colour)
    {
        QFont font(u"DejaVu Sans"_s);
        font.setPixelSize(int(std::lround(pointSize / 72.0 * kDpi)));
        font.setBold(bold);
        font.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF metrics(font);
        // Vertical placement by the capitals, so that values of one row line
        // up whatever accents they carry.
        const QRectF caps = metrics.tightBoundingRect(u"H"_s);
        const QRectF ink = metrics.tightBoundingRect(text);
        const double width = metrics.horizontalAdvance(text);
        double x = px(anchorMm.x());
        if (align & Qt::AlignHCenter)
            x -= width / 2;
        else if (align & Qt::AlignRight)
            x -= width;
        const double baseline = px(anchorMm.y()) - caps.center().y();
        painter_.setFont(font);
        painter_.setPen(colour);
        painter_.drawText(QPointF(x, baseline), text);
        const QRectF box = ink.translated(x, baseline);
        drawn_.push_back({text, box});
        return box;
    }

    void drawCardFace()
    {
        const QRectF card(0, 0, px(size_.width()), px(size_.height()));
        const double radius = px(3.2);
        // A faint shadow where the card lifts off the glass.
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(QColor(226, 226, 226));
        painter_.drawRoundedRect(card.translated(px(0.4), px(0.5)), radius, radius);
        painter_.setBrush(palette_.card);
        painter_.setPen(QPen(palette_.pattern.darker(140), 1.5));
        painter_.drawRoundedRect(card, radius, radius);
        // Security print: a few wavy lines across the face.
        QPainterPath clip;
        clip.addRoundedRect(card, radius, radius);
        painter_.save();
        painter_.setClipPath(clip);
        painter_.setPen(QPen(palette_.pattern, 1.2));
        painter_.setBrush(Qt::NoBrush);
        const double step = px(2.6);
        for (double y0 = -step; y0 < card.height() + step; y0 += step) {
            QPainterPath wave;
            for (double x = 0; x <= card.width(); x += 6) {
                const QPointF p(x, y0 + px(0.8) * std::sin(x / px(7.0) + y0 / px(11.0)));
                x == 0 ? wave.moveTo(p) : wave.lineTo(p);
            }
            painter_.drawPath(wave);
        }
        painter_.restore();
    }

    static void darkenTowardCorner(QImage& image, double falloff)
    {
        const double diagonal = std::hypot(image.width(), image.height());
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const double f = 1.0 - falloff * std::hypot(x, y) / diagonal;
                const QRgb c = line[x];
                line[x] = qRgb(int(qRed(c) * f), int(qGreen(c) * f), int(qBlue(c) * f));
            }
        }
    }

    static void blur(QImage& image, double sigma)
    {
        const int radius = int(std::ceil(3 * sigma));
        std::vector<double> kernel(size_t(2 * radius + 1));
        double sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += kernel[size_t(i + radius)] = std::exp(-0.5 * i * i / (sigma * sigma));
        for (double& k : kernel)
            k /= sum;
        const int w = image.width(), h = image.height();
        std::vector<double> tmp(size_t(w) * size_t(h) * 3);
        for (int pass = 0; pass < 2; ++pass) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    double acc[3] = {0, 0, 0};
                    for (int i = -radius; i <= radius; ++i) {
                        const int sx = pass == 0 ? std::clamp(x + i, 0, w - 1) : x;
                        const int sy = pass == 1 ? std::clamp(y + i, 0, h - 1) : y;
                        const double k = kernel[size_t(i + radius)];
                        if (pass == 0) {
                            const QRgb c = reinterpret_cast<const QRgb*>(image.constScanLine(sy))[sx];
                            acc[0] += k * qRed(c);
                            acc[1] += k * qGreen(c);
                            acc[2] += k * qBlue(c);
                        } else {
                            const size_t at = (size_t(sy) * size_t(w) + size_t(sx)) * 3;
                            for (int c = 0; c < 3; ++c)
                                acc[c] += k * tmp[at + size_t(c)];
                        }
                    }
                    if (pass == 0) {
                        const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 3;
                        for (int c = 0; c < 3; ++c)
                            tmp[at + size_t(c)] = acc[c];
                    } else {
                        reinterpret_cast<QRgb*>(image.scanLine(y))[x] =
                            qRgb(int(std::lround(acc[0])), int(std::lround(acc[1])),
                                 int(std::lround(acc[2])));
                    }
                }
        }
    }

    static void speckle(QImage& image, double level, std::mt19937& rng)
    {
        std::normal_distribution<double> noise(0, level);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const double n = noise(rng);
                const QRgb c = line[x];
                auto add = [n](int v) { return std::clamp(int(std::lround(v + n)), 0, 255); };
                line[x] = qRgb(add(qRed(c)), add(qGreen(c)), add(qBlue(c)));
            }
        }
    }

    // Two texts of one line closer than a column gap would be read as one
    // phrase (a caption run into its value): the layout must keep them apart
    // as the printed card does.
    void checkLayout() const
    {
        for (size_t i = 0; i < drawn_.size(); ++i)
            for (size_t j = 0; j < drawn_.size(); ++j) {
                const QRectF& a = drawn_[i].second;
                const QRectF& b = drawn_[j].second;
                const double overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
                // Words of one line share most of their height; a caption
                // above a value at most brushes it with an accent.
                if (i == j || overlap < 0.5 * std::min(a.height(), b.height()) ||
                    b.left() < a.left())
                    continue;
                if (b.left() - a.right() < px(3.5))
                    qFatal("\"%s\" and \"%s\" stand too close", qPrintable(drawn_[i].first),
                           qPrintable(drawn_[j].first));
            }
    }

    std::vector<std::pair<QString, QRectF>> drawn_;
    QSizeF size_;
    Palette palette_;
    QImage page_;
    QPainter painter_;
    std::map<QString, QRectF> boxes_;
};

QJsonObject zoneTruth(const QString& kind, const QStringList& lines, const QJsonObject& fields)
{
    QJsonObject truth;
    truth[u"kind"_s] = kind;
    truth[u"side"_s] = u"front"_s;
    truth[u"mrz_lines"_s] = QJsonArray::fromStringList(lines);
    truth[u"fields"_s] = fields;
    return truth;
}

} // namespace

SampleImage passportPage(const ZonePerson& p, const ScanLook& look)
{
    // The data page of a passport book: 125 x 88 mm, the zone at its foot.
    Card card(125, 88, {QColor(236, 239, 246), QColor(214, 220, 234)});
    const QStringList lines = passportZone(p);
    card.title(p.country, {62.5, 7}, Qt::AlignHCenter, 11);
    card.label(u"PASSPORT"_s, {118, 7}, Qt::AlignRight, 7, true);
    card.photo({5, 14, 32, 40});
    card.signature({5, 57, 32, 6});

    const double left = 42, right = 86;
    struct Row {
        const char16_t* caption;
        QString text;
        double x, y;
        const char16_t* field;
    };
    const Row rows[] = {
        {u"Type", u"P"_s, left, 14, nullptr},
        {u"Code", p.state, left + 18, 14, nullptr},
        {u"Passport No.", p.number, right, 14, u"EDIT_PASS_NO"},
        {u"Surname", p.surname.toUpper(), left, 21, u"EDIT_SOYADI"},
        {u"Given names", p.givenNames.toUpper(), left, 28, u"EDIT_ADI"},
        {u"Nationality", p.nationality, left, 35, nullptr},
        {u"Date of birth", printedDate(p.birth), left, 42, nullptr},
        {u"Sex", QString(p.sex == u'<' ? u'X' : p.sex), right, 42, nullptr},
        {u"Place of birth", p.placeOfBirth, left, 49, nullptr},
        {u"Date of issue", printedDate(p.expiry.addYears(-10).addDays(1)), left, 56, nullptr},
        {u"Authority", p.authority, right, 56, nullptr},
        {u"Date of expiry", printedDate(p.expiry), left, 63, nullptr},
    };
    for (const Row& r : rows) {
        card.label(QString::fromUtf16(r.caption), {r.x, r.y - 2.6});
        card.value(r.field ? QString::fromUtf16(r.field) : QString(), r.text, {r.x, r.y + 0.8},
                   Qt::AlignLeft, 8.5);
    }
    card.zone(lines, 6, 76.5);

    QJsonObject fields{
        {u"EDIT_BELGETIPI"_s, u"PASAPORT"_s},
        {u"EDIT_SOYADI"_s, p.surname.toUpper()},
        {u"EDIT_ADI"_s, p.givenNames.toUpper()},
        {u"EDIT_PASS_NO"_s, p.number},
        {u"EDIT_PASS_UYRUK"_s, p.nationality},
        {u"EDIT_DOGUMTARIHI"_s, displayDate(p.birth)},
        {u"EDIT_PASS_EXPIRE"_s, displayDate(p.expiry)},
    };
    if (p.sex != u'<')
        fields[u"EDIT_PASS_CINSIYET"_s] = QString(p.sex);
    if (!p.optional.isEmpty())
        fields[u"EDIT_PASS_IDNO"_s] = p.optional;
    return card.scan(look, zoneTruth(u"PASAPORT"_s, lines, fields));
}

SampleImage germanCard(const ZonePerson& p, const ScanLook& look)
{
    // The identity card of 1987-2010: 105 x 74 mm, a zone of 2 x 36 on the
    // front.
    Card card(105, 74, {QColor(233, 238, 233), QColor(210, 222, 214)});
    const QStringList lines = germanZone(p);
    card.title(u"BUNDESREPUBLIK DEUTSCHLAND"_s, {5, 7}, Qt::AlignLeft, 10);
    card.label(u"PERSONALAUSWEIS"_s, {5, 11.5}, Qt::AlignLeft, 8);
    card.title(p.number, {100, 8}, Qt::AlignRight, 11, QColor(140, 30, 40));
    card.photo({5, 17, 26, 33});

    const double left = 36;
    card.label(u"Name / Surname / Nom"_s, {left, 17});
    card.value(u"EDIT_SOYADI"_s, p.surname.toUpper(), {left, 20.5}, Qt::AlignLeft, 9.5);
    card.label(u"Vornamen / Given names / Prénoms"_s, {left, 25});
    card.value(u"EDIT_ADI"_s, p.givenNames.toUpper(), {left, 28.5}, Qt::AlignLeft, 9.5);
    card.label(u"Geburtstag / Date of birth"_s, {left, 33});
    card.value(u"EDIT_DOGUMTARIHI"_s, displayDate(p.birth), {left, 36.5}, Qt::AlignLeft, 9.5);
    card.label(u"Geburtsort / Place of birth"_s, {70, 33});
    card.value({}, p.placeOfBirth, {70, 36.5}, Qt::AlignLeft, 9.5);
    card.label(u"Staatsangehörigkeit / Nationality"_s, {left, 41});
    card.value({}, u"DEUTSCH"_s, {left, 44.5}, Qt::AlignLeft, 9.5);
    card.label(u"Gültig bis / Date of expiry"_s, {left, 49});
    card.value({}, displayDate(p.expiry), {left, 52.5}, Qt::AlignLeft, 9.5);
    card.signature({70, 44, 28, 7});
    card.zone(lines, 6.5, 63.5);

    const QJsonObject fields{
        {u"EDIT_BELGETIPI"_s, u"Alman Kimliği"_s},
        {u"EDIT_SOYADI"_s, p.surname.toUpper()},
        {u"EDIT_ADI"_s, p.givenNames.toUpper()},
        {u"EDIT_PASS_NO"_s, p.number},
        {u"EDIT_DOGUMTARIHI"_s, displayDate(p.birth)},
        {u"EDIT_PASS_UYRUK"_s, u"DEU"_s},
        {u"EDIT_PASS_EXPIRE"_s, displayDate(p.expiry)},
    };
    return card.scan(look, zoneTruth(u"Alman Kimliği"_s, lines, fields));
}

SampleImage belgianCard(const ZonePerson& p, const ScanLook& look)
{
    // An ID-1 card, 85.6 x 54 mm, with a zone of 3 x 30 (printed on the back
    // of the real card; the scan shows the side that carries it).
    Card card(85.6, 54, {QColor(242, 236, 240), QColor(226, 214, 224)});
    const QStringList lines = belgianZone(p);
    card.title(u"BELGIQUE · BELGIË · BELGIEN"_s, {42.8, 5.5}, Qt::AlignHCenter, 8);
    card.label(u"IDENTITEITSKAART · CARTE D'IDENTITÉ"_s, {42.8, 9.5}, Qt::AlignHCenter, 6);
    card.photo({4, 13, 18, 22});
    const double left = 27;
    card.label(u"Naam / Nom"_s, {left, 14});
    card.value(u"EDIT_SOYADI"_s, p.surname.toUpper(), {left, 17.2}, Qt::AlignLeft, 8.5);
    card.label(u"Voornamen / Prénoms"_s, {left, 21.5});
    card.value(u"EDIT_ADI"_s, p.givenNames.toUpper(), {left, 24.7}, Qt::AlignLeft, 8.5);
    card.label(u"Geboren / Né(e)"_s, {left, 29});
    card.value({}, p.placeOfBirth + u"  "_s + displayDate(p.birth), {left, 32.2}, Qt::AlignLeft,
               8.5);
    card.zone(lines, 4.5, 42);

    QJsonObject fields{
        {u"EDIT_BELGETIPI"_s, u"Belçika Kimliği"_s},
        {u"EDIT_PASS_NO"_s, p.number},
        {u"EDIT_SOYADI"_s, p.surname.toUpper()},
        {u"EDIT_ADI"_s, p.givenNames.toUpper()},
        {u"EDIT_DOGUMTARIHI"_s, displayDate(p.birth)},
        {u"EDIT_PASS_EXPIRE"_s, displayDate(p.expiry)},
        {u"EDIT_PASS_UYRUK"_s, u"BEL"_s},
    };
    if (p.sex != u'<')
        fields[u"EDIT_PASS_CINSIYET"_s] = QString(p.sex);
    return card.scan(look, zoneTruth(u"Belçika Kimliği"_s, lines, fields));
}

namespace {

// A point of the old Turkish card's layout: millimetres from the card's
// corner of the point that lies `units` (150-dpi) away from the anchor.
QPointF fromAnchor(QPointF anchorMm, double ux, double uy)
{
    return {anchorMm.x() + ux * kMmPerUnit, anchorMm.y() + uy * kMmPerUnit};
}

const Palette kTurkishCard{QColor(253, 228, 235), QColor(240, 200, 214)};

} // namespace

SampleImage turkishCardFront(const TurkishFront& c, const ScanLook& look)
{
    // The pink card of 1976-2016, about 100 x 68 mm. Values sit where the
    // card's printed boxes put them, measured from the identity number.
    Card card(100, 68, kTurkishCard);
    const QPointF id(56, 25);
    card.title(u"TÜRKİYE CUMHURİYETİ NÜFUS CÜZDANI"_s, {55, 8}, Qt::AlignHCenter, 9.5);
    card.photo({3, 20, 15, 28});

    card.label(u"SERİ"_s, fromAnchor(id, -95, -39), Qt::AlignRight);
    card.value(u"EDIT_SERI"_s, c.series, fromAnchor(id, -33, -39));
    card.label(u"NO"_s, fromAnchor(id, 59, -39), Qt::AlignRight);
    card.value(u"EDIT_SERINO"_s, c.serialNo, fromAnchor(id, 130, -39));

    const double labels = 20.5;
    card.label(u"T.C. KİMLİK NO"_s, {labels, id.y()}, Qt::AlignLeft, 6);
    card.value(u"EDIT_TCNO"_s, c.tcNo, id);
    const std::pair<const char16_t*, std::pair<QString, int>> rows[] = {
        {u"SOYADI", {c.surname, 42}},
        {u"ADI", {c.givenName, 82}},
        {u"BABA ADI", {c.fatherName, 122}},
        {u"ANA ADI", {c.motherName, 164}},
    };
    const char16_t* fields[] = {u"EDIT_SOYADI", u"EDIT_ADI", u"EDIT_BABAADI", u"EDIT_ANAADI"};
    for (size_t i = 0; i < std::size(rows); ++i) {
        const QPointF at = fromAnchor(id, 6, rows[i].second.second);
        card.label(QString::fromUtf16(rows[i].first), {labels, at.y()});
        card.value(QString::fromUtf16(fields[i]), rows[i].second.first, at);
    }
    card.label(u"DOĞUM YERİ"_s, {3, fromAnchor(id, 0, 203).y()});
    card.value(u"EDIT_DOGUMYERI"_s, c.placeOfBirth, fromAnchor(id, -90, 203));
    card.label(u"DOĞUM TARİHİ"_s, fromAnchor(id, 102, 181), Qt::AlignHCenter);
    card.value(u"EDIT_DOGUMTARIHI"_s, displayDate(c.birth), fromAnchor(id, 102, 203));

    QJsonObject truth{
        {u"kind"_s, u"NÜFUS CUZDANI"_s},
        {u"side"_s, u"front"_s},
        {u"fields"_s,
         QJsonObject{
             {u"EDIT_TCNO"_s, c.tcNo},
             {u"EDIT_SOYADI"_s, c.surname},
             {u"EDIT_ADI"_s, c.givenName},
             {u"EDIT_BABAADI"_s, c.fatherName},
             {u"EDIT_ANAADI"_s, c.motherName},
             {u"EDIT_DOGUMYERI"_s, c.placeOfBirth},
             {u"EDIT_DOGUMTARIHI"_s, displayDate(c.birth)},
             {u"EDIT_SERI"_s, c.series},
             {u"EDIT_SERINO"_s, c.serialNo},
         }},
    };
    return card.scan(look, truth);
}

SampleImage turkishCardBack(const TurkishBack& c, const ScanLook& look)
{
    // The back: civil-registry entries, measured from the family number.
    Card card(100, 68, kTurkishCard);
    const QPointF family(51.5, 40.5);
    struct Entry {
        const char16_t* caption;
        QString text;
        double ux, uy;
        const char16_t* field;
        bool captionLeft; // caption beside the value instead of above it
    };
    const Entry entries[] = {
        {u"MEDENİ HALİ", c.maritalStatus, -142, -146, u"EDIT_MEDENIHALI", false},
        {u"DİNİ", c.religion, -11, -148, nullptr, false},
        {u"KAN GRUBU", c.bloodGroup, 120, -147, u"EDIT_KANGRUBU", false},
        {u"İLİ", c.province, -97, -96, u"EDIT_NKO_IL", false},
        {u"İLÇESİ", c.district, 86, -94, u"EDIT_NKO_ILCE", false},
        {u"MAHALLE/KÖY", c.quarter, -3, -48, u"EDIT_NKO_MAHALLEKOY", true},
        {u"CİLT NO", c.volumeNo, -129, 1, u"EDIT_NKO_CILTNO", false},
        {u"AİLE SIRA NO", c.familyNo, -5, 5, u"EDIT_NKO_AILESIRANO", false},
        {u"SIRA NO", c.entryNo, 120, 0, u"EDIT_NKO_SIRANO", false},
        {u"VERİLDİĞİ YER", c.issuedAt, -96, 45, nullptr, false},
        {u"VERİLİŞ NEDENİ", c.reason, 87, 49, nullptr, false},
        {u"KAYIT NO", c.registerNo, -97, 96, nullptr, false},
        {u"VERİLİŞ TARİHİ", displayDate(c.issued), 87, 96, nullptr, false},
    };
    QJsonObject fields;
    for (const Entry& e : entries) {
        const QPointF at = fromAnchor(family, e.ux, e.uy);
        if (e.captionLeft)
            card.label(QString::fromUtf16(e.caption), {at.x() - 22, at.y()}, Qt::AlignRight);
        else
            card.label(QString::fromUtf16(e.caption), {at.x(), at.y() - 3.7}, Qt::AlignHCenter);
        const QString field = e.field ? QString::fromUtf16(e.field) : QString();
        card.value(field, e.text, at);
        if (!field.isEmpty())
            fields[field] = e.text;
    }
    const QJsonObject truth{
        {u"kind"_s, u"NÜFUS CUZDANI"_s},
        {u"side"_s, u"back"_s},
        {u"fields"_s, fields},
    };
    return card.scan(look, truth);
}

} // namespace vesikon::samples
