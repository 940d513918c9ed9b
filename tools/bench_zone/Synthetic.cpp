#include "Synthetic.h"

#include "ocr/zone/ZoneCheck.h"
#include "ocr/zone/ZoneGlyphs.h"
#include "ocr/zone/ZoneImage.h"

#include <QBuffer>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace vesikon::bench {

using namespace zonedetail;
using namespace Qt::StringLiterals;

namespace {

QString pick(std::mt19937& rng, const QStringList& from)
{
    return from[std::uniform_int_distribution<int>(0, int(from.size()) - 1)(rng)];
}

QString randomText(std::mt19937& rng, QStringView alphabet, int length)
{
    QString s;
    std::uniform_int_distribution<int> d(0, int(alphabet.size()) - 1);
    for (int i = 0; i < length; ++i)
        s += alphabet[d(rng)];
    return s;
}

QString date(std::mt19937& rng)
{
    return QStringLiteral("%1%2%3")
        .arg(std::uniform_int_distribution<int>(0, 99)(rng), 2, 10, QLatin1Char('0'))
        .arg(std::uniform_int_distribution<int>(1, 12)(rng), 2, 10, QLatin1Char('0'))
        .arg(std::uniform_int_distribution<int>(1, 28)(rng), 2, 10, QLatin1Char('0'));
}

QChar digit(QStringView text)
{
    return QChar(u'0' + checkDigit(text));
}

QString names(std::mt19937& rng, int length)
{
    static const QStringList surnames = {u"OZTURK"_s,    u"YILMAZ"_s, u"MUELLER"_s, u"SMITH"_s,
                                         u"DE<BACKER"_s, u"OGUZ"_s,   u"BOZKURT"_s, u"GOKCE"_s,
                                         u"IBRAHIMOV"_s, u"ZIEGLER"_s};
    static const QStringList given = {u"AYSE"_s,  u"OMER<FARUK"_s, u"BIRGUL"_s, u"IBO"_s,
                                      u"GIZEM"_s, u"SOZEN"_s,      u"OZGE"_s,   u"DOGAN"_s};
    QString s = pick(rng, surnames) + u"<<"_s + pick(rng, given);
    return s.left(length).leftJustified(length, u'<');
}

// A well-formed zone whose numbers mix the characters that look alike.
QStringList randomZone(std::mt19937& rng)
{
    static const QStringList states = {u"TUR"_s, u"DEU"_s, u"GBR"_s, u"NLD"_s, u"UTO"_s,
                                       u"IRN"_s, u"D<<"_s, u"BEL"_s, u"AZE"_s, u"SYR"_s};
    const QString confusing = QStringLiteral("0O1I8B5S2Z6GD0123456789");
    const QString number = randomText(rng, confusing, 9);
    const QString state = pick(rng, states), nationality = pick(rng, states);
    const QString birth = date(rng), expiry = date(rng);
    const QString sex = pick(rng, {u"M"_s, u"F"_s, u"<"_s});
    const int format = std::uniform_int_distribution<int>(0, 2)(rng);
    if (format == 0) { // passport
        const QString optional = std::bernoulli_distribution(0.5)(rng)
                                     ? randomText(rng, u"0123456789", 11).leftJustified(14, u'<')
                                     : QString(14, u'<');
        const QString optionalCheck = optional.startsWith(u'<') ? u"<"_s : QString(digit(optional));
        QString l2 = number + digit(number) + nationality + birth + digit(birth) + sex + expiry +
                     digit(expiry) + optional + optionalCheck;
        l2 += digit(QString(l2.mid(0, 10) + l2.mid(13, 7) + l2.mid(21, 22)));
        return {u"P<"_s + state + names(rng, 39), l2};
    }
    if (format == 1) { // card of two lines
        QString l2 = number + digit(number) + nationality + birth + digit(birth) + sex + expiry +
                     digit(expiry) + QString(7, u'<');
        l2 += digit(QString(l2.mid(0, 10) + l2.mid(13, 7) + l2.mid(21, 14)));
        return {u"I<"_s + state + names(rng, 31), l2};
    }
    const QString l1 = u"I<"_s + state + number + digit(number) + QString(15, u'<');
    QString l2 =
        birth + digit(birth) + sex + expiry + digit(expiry) + nationality + QString(11, u'<');
    l2 += digit(QString(l1.mid(5, 25) + l2.mid(0, 7) + l2.mid(8, 7) + l2.mid(18, 11)));
    return {l1, l2, names(rng, 30)};
}

void drawText(QPainter& p, const GlyphOutlines& font, const QString& text, QPointF origin,
              double pitch)
{
    const double scale = pitch / font.advance;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int symbol = zoneSymbolIndex(text[i]);
        if (symbol < 0)
            continue;
        QTransform t;
        t.translate(origin.x() + double(i) * pitch, origin.y());
        t.scale(scale, scale);
        p.fillPath(t.map(font.paths[size_t(symbol)]), p.brush());
    }
}

} // namespace

SyntheticDocument makeSyntheticDocument(double dpi, double maxSkew, std::mt19937& rng)
{
    SyntheticDocument doc;
    const GlyphOutlines* ocrb = zoneFontOutlines(kOcrB);
    const GlyphOutlines* sans = zoneFontOutlines(1);
    if (!ocrb)
        return doc;
    doc.lines = randomZone(rng);
    const double mm = dpi / 25.4;
    const double pitch = dpi / 10; // 10 characters per inch
    const int lineLength = int(doc.lines[0].size());
    const int width = int((lineLength + 6) * pitch);
    const int height = int(88 * mm);
    std::uniform_real_distribution<double> unit(0, 1);

    QImage page(width, height, QImage::Format_RGB32);
    const int paper = 200 + int(50 * unit(rng));
    page.fill(QColor(paper, paper, paper));
    {
        QPainter p(&page);
        p.setRenderHint(QPainter::Antialiasing);
        // Uneven light across the card.
        QLinearGradient light(0, 0, width, height);
        light.setColorAt(0, QColor(255, 255, 255, 0));
        light.setColorAt(1, QColor(0, 0, 0, int(60 * unit(rng))));
        p.fillRect(page.rect(), light);
        // A photo and some text above the zone.
        p.fillRect(QRectF(6 * mm, 10 * mm, 30 * mm, 38 * mm), QColor(90, 90, 90));
        const int ink = int(80 * unit(rng));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(ink, ink, ink));
        if (sans)
            for (int row = 0; row < 5; ++row)
                drawText(p, *sans, randomText(rng, u"ABCDEFGHIJKLMNOPRSTUVYZ0123456789", 14),
                         QPointF(42 * mm, (16 + 8 * row) * mm), pitch * 0.75);
        // The zone at the foot of the card, lines 4.2 mm apart.
        const double lineSpacing = 4.2 * mm;
        const double firstBaseline = height - 5 * mm - lineSpacing * double(doc.lines.size() - 1);
        for (qsizetype l = 0; l < doc.lines.size(); ++l)
            drawText(p, *ocrb, doc.lines[l],
                     QPointF(3 * pitch, firstBaseline + lineSpacing * double(l)), pitch);
    }

    // A scan: slanted a little, blurred, speckled, compressed.
    const double angle = (2 * unit(rng) - 1) * maxSkew;
    QImage turned = page.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
    QImage flat(turned.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, turned);
    }
    QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    std::vector<float> v(size_t(grey.width()) * size_t(grey.height()));
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            v[size_t(y) * size_t(grey.width()) + size_t(x)] = grey.constScanLine(y)[x];
    gaussianBlur(v, grey.width(), grey.height(), unit(rng) * 0.08 * pitch);
    std::normal_distribution<float> noise(0, float(10 * unit(rng)));
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = uchar(std::clamp(
                v[size_t(y) * size_t(grey.width()) + size_t(x)] + noise(rng), 0.0f, 255.0f));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    grey.save(&buffer, "JPG", 35 + int(60 * unit(rng)));
    doc.image = QImage::fromData(buffer.data(), "JPG");
    return doc;
}

} // namespace vesikon::bench
