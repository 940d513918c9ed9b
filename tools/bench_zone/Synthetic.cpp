// SPDX-License-Identifier: Apache-2.0
#include "Synthetic.h"

#include "TextOutlines.h"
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

QImage scanned(const QImage& page, double pitch, double maxSkew, std::mt19937& rng);
QImage photographedCopy(const QImage& page, double pitch, double maxSkew, std::mt19937& rng);
SyntheticDocument makeZoneDocument(double dpi, double maxSkew, std::mt19937& rng,
                                   SyntheticFormat format);

} // namespace

SyntheticDocument makeSyntheticDocument(double dpi, double maxSkew, std::mt19937& rng,
                                        SyntheticFormat format, bool photographed)
{
    if (format != SyntheticFormat::Mixed)
        return makeZoneDocument(dpi, maxSkew, rng, format);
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

    doc.image = photographed ? photographedCopy(page, pitch, maxSkew, rng)
                             : scanned(page, pitch, maxSkew, rng);
    return doc;
}

namespace {

// A grey picture blurred by `sigma` pixels, with sensor noise of
// `noiseSigma` grey levels.
QImage blurredWithNoise(QImage grey, double sigma, float noiseSigma, std::mt19937& rng)
{
    std::vector<float> v(size_t(grey.width()) * size_t(grey.height()));
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            v[size_t(y) * size_t(grey.width()) + size_t(x)] = grey.constScanLine(y)[x];
    gaussianBlur(v, grey.width(), grey.height(), sigma);
    std::normal_distribution<float> noise(0, noiseSigma);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = uchar(std::clamp(
                v[size_t(y) * size_t(grey.width()) + size_t(x)] + noise(rng), 0.0f, 255.0f));
    return grey;
}

// The picture as it comes back from a JPEG of `quality`.
QImage jpegCopy(const QImage& picture, int quality)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", quality);
    return QImage::fromData(buffer.data(), "JPG");
}

// A photograph of `page` lying on a table: turned by up to `maxSkew`, seen
// at a slant (one edge up to 10 % shorter than the other), on a darker
// table, lit from one side with a soft fall-off, a little out of focus.
QImage photographedCopy(const QImage& page, double pitch, double maxSkew, std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const double w = page.width(), h = page.height();
    // The edge further from the camera comes out shorter.
    const double shrink = 0.10 * unit(rng) * w / 2;
    const bool topFar = unit(rng) < 0.5;
    QPolygonF quad;
    if (topFar)
        quad << QPointF(shrink, 0) << QPointF(w - shrink, 0) << QPointF(w, h) << QPointF(0, h);
    else
        quad << QPointF(0, 0) << QPointF(w, 0) << QPointF(w - shrink, h) << QPointF(shrink, h);
    QTransform view;
    QTransform::quadToQuad(QPolygonF(QRectF(0, 0, w, h)), quad, view);
    view *= QTransform().rotate((2 * unit(rng) - 1) * maxSkew);
    const QRectF bounds = view.mapRect(QRectF(0, 0, w, h));
    const double margin = 0.08 * std::max(w, h);
    QImage photo(int(bounds.width() + 2 * margin), int(bounds.height() + 2 * margin),
                 QImage::Format_RGB32);
    const int table = 70 + int(80 * unit(rng));
    photo.fill(QColor(table, table - 10, table - 25));
    {
        QPainter p(&photo);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(margin - bounds.left(), margin - bounds.top());
        p.setTransform(view, true);
        p.drawImage(0, 0, page);
        p.resetTransform();
        // The lamp: bright where it stands, down to some 55 % far from it.
        const QPointF lamp(unit(rng) * photo.width(), unit(rng) * photo.height());
        QRadialGradient light(lamp, std::hypot(photo.width(), photo.height()));
        light.setColorAt(0, QColor(0, 0, 0, 0));
        light.setColorAt(1, QColor(0, 0, 0, 80 + int(35 * unit(rng))));
        p.fillRect(photo.rect(), light);
    }
    // One draw after the other: the order of a call's arguments is the
    // compiler's to choose.
    const double blur = (0.04 + 0.08 * unit(rng)) * pitch;
    const float noise = float(4 + 10 * unit(rng));
    const QImage grey =
            blurredWithNoise(photo.convertToFormat(QImage::Format_Grayscale8), blur, noise, rng);
    return jpegCopy(grey, 30 + int(50 * unit(rng)));
}

// A scan of `page`: slanted a little, blurred, speckled, compressed.
QImage scanned(const QImage& page, double pitch, double maxSkew, std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const double angle = (2 * unit(rng) - 1) * maxSkew;
    QImage turned = page.transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
    QImage flat(turned.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, turned);
    }
    const double blur = unit(rng) * 0.08 * pitch;
    const float noise = float(10 * unit(rng));
    const QImage grey =
            blurredWithNoise(flat.convertToFormat(QImage::Format_Grayscale8), blur, noise, rng);
    return jpegCopy(grey, 35 + int(60 * unit(rng)));
}

// A holder and the document's entries, as the zone writes them.
struct Holder {
    QString code;        // document code, two characters
    QString state;       // issuing state, three characters with fillers
    QString number;      // document number, nine characters or more
    QString nationality; // three characters with fillers
    QString birth;       // YYMMDD
    QString sex;         // M, F, X or <
    QString expiry;      // YYMMDD
    QString optional;    // optional data (the first of a card of three lines)
    QString optional2;   // the second optional data of a card of three lines
    QString zoneNames;   // SURNAME<<GIVEN<NAMES
    // The front of the Turkish card.
    QString surname, givenNames; // with their Turkish letters
    int birthYear = 0;
    int expiryYear = 0;
    QString tcNumber;
};

int uniform(std::mt19937& rng, int from, int to)
{
    return std::uniform_int_distribution<int>(from, to)(rng);
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// A date of the given years, as a zone writes it (YYMMDD).
QString zoneDate(std::mt19937& rng, int fromYear, int toYear, int& year)
{
    year = uniform(rng, fromYear, toYear);
    const int month = uniform(rng, 1, 12), day = uniform(rng, 1, 28);
    return twoDigits(year % 100) + twoDigits(month) + twoDigits(day);
}

// dd.mm.yyyy of a zone date whose year is known.
QString printedDate(const QString& yymmdd, int year)
{
    return yymmdd.mid(4, 2) + u'.' + yymmdd.mid(2, 2) + u'.' + QString::number(year);
}

QString checkChar(QStringView text)
{
    return QString(digit(text));
}

// Turkish letters as a zone writes them.
QString zoneLetters(QString s)
{
    static const QStringView from = u"İŞĞÜÖÇ ", to = u"ISGUOC<";
    for (QChar& c : s) {
        const qsizetype k = from.indexOf(c);
        if (k >= 0)
            c = to[k];
    }
    return s;
}

// A valid Turkish identity number: its tenth and eleventh digits are
// checks over the first nine and ten.
QString turkishIdentityNumber(std::mt19937& rng)
{
    int d[11];
    d[0] = uniform(rng, 1, 9);
    for (int i = 1; i < 9; ++i)
        d[i] = uniform(rng, 0, 9);
    const int odd = d[0] + d[2] + d[4] + d[6] + d[8], even = d[1] + d[3] + d[5] + d[7];
    d[9] = ((odd * 7 - even) % 10 + 10) % 10;
    d[10] = (odd + even + d[9]) % 10;
    QString s;
    for (int v : d)
        s += QChar(u'0' + v);
    return s;
}

Holder otherStatesHolder(std::mt19937& rng, SyntheticFormat format)
{
    static const QStringList states = {u"UTO"_s, u"NLD"_s, u"FRA"_s, u"ESP"_s, u"ITA"_s,
                                       u"POL"_s, u"LVA"_s, u"EST"_s, u"AUT"_s, u"CHE"_s,
                                       u"SWE"_s, u"GRC"_s, u"ROU"_s, u"PRT"_s, u"GBR"_s,
                                       u"USA"_s, u"AZE"_s, u"IRN"_s, u"SYR"_s, u"UKR"_s};
    static const QStringList nationalities =
        states + QStringList{u"DEU"_s, u"D<<"_s, u"TUR"_s, u"BEL"_s, u"XXA"_s};
    static const QStringList surnames = {
        u"OZTURK"_s,  u"MUELLER"_s,  u"SMITH"_s,        u"DE<BACKER"_s, u"IBRAHIMOV"_s,
        u"ZIEGLER"_s, u"KOWALSKA"_s, u"GARCIA<LOPEZ"_s, u"BERZINS"_s,   u"ROSSI"_s};
    static const QStringList given = {u"ANNA<MARIA"_s, u"OMER<FARUK"_s, u"BIRGUL"_s, u"JAN"_s,
                                      u"GIZEM"_s,      u"PIERRE"_s,     u"OZGE"_s,   u"SOFIA"_s};
    Holder h;
    const bool visa = format == SyntheticFormat::VisaA || format == SyntheticFormat::VisaB;
    const QStringList codes = visa ? QStringList{u"V<"_s, u"VI"_s, u"VC"_s, u"VD"_s}
                                   : QStringList{u"I<"_s, u"ID"_s, u"IR"_s, u"AR"_s};
    h.code = pick(rng, codes);
    h.state = pick(rng, states);
    h.nationality = pick(rng, nationalities);
    const QString confusing = QStringLiteral("0O1I8B5S2Z6GD0123456789");
    h.number = randomText(rng, confusing, 9);
    // Cards may carry a longer number, which goes on in the optional data.
    if (!visa && std::bernoulli_distribution(0.15)(rng))
        h.number += randomText(rng, confusing, uniform(rng, 1, 3));
    int year = 0;
    h.birth = zoneDate(rng, 1921, 2019, year);
    h.birthYear = year;
    h.expiry = zoneDate(rng, 2000, 2045, year);
    h.expiryYear = year;
    h.sex = pick(rng, {u"M"_s, u"F"_s, u"<"_s, u"X"_s});
    // What room the optional data leaves behind a long number's
    // continuation, its check digit and a filler.
    int room = format == SyntheticFormat::Td1     ? 15
               : format == SyntheticFormat::Td2   ? 7
               : format == SyntheticFormat::VisaA ? 16
                                                  : 8;
    if (h.number.size() > 9)
        room -= int(h.number.size()) - 9 + 2;
    if (room > 0 && std::bernoulli_distribution(0.5)(rng))
        h.optional = randomText(rng, u"0123456789ABCDEFGHJKLMNPRSTUVWXYZ",
                                uniform(rng, 1, std::min(room, 6)));
    if (format == SyntheticFormat::Td1 && std::bernoulli_distribution(0.3)(rng))
        h.optional2 = randomText(rng, u"0123456789", uniform(rng, 1, 11));
    h.zoneNames = pick(rng, surnames) + u"<<"_s + pick(rng, given);
    return h;
}

Holder turkishHolder(std::mt19937& rng)
{
    static const QStringList surnames = {u"ÖZTÜRK"_s, u"YILMAZ"_s, u"ŞAHİN"_s,  u"ÇELİK"_s,
                                         u"DOĞAN"_s,  u"KILIÇ"_s,  u"ARSLAN"_s, u"ERDOĞAN"_s,
                                         u"GÜNEŞ"_s,  u"AKSOY"_s,  u"KOÇ"_s,    u"ÖZDEMİR"_s,
                                         u"AYDIN"_s,  u"YILDIZ"_s, u"ÇAKIR"_s,  u"TÜRKMEN"_s};
    static const QStringList female = {u"AYŞE"_s,     u"ZEYNEP"_s, u"ELİF"_s, u"EMİNE"_s,
                                       u"AYŞE GÜL"_s, u"ÇAĞLA"_s,  u"İREM"_s, u"DİLEK"_s};
    static const QStringList male = {u"MEHMET"_s,     u"MUSTAFA"_s, u"HÜSEYİN"_s, u"İBRAHİM"_s,
                                     u"ÖMER FARUK"_s, u"ŞÜKRÜ"_s,   u"OĞUZ"_s,    u"ALİ RIZA"_s};
    Holder h;
    h.code = u"I<"_s;
    h.state = u"TUR"_s;
    h.nationality = u"TUR"_s;
    h.sex = std::bernoulli_distribution(0.5)(rng) ? u"F"_s : u"M"_s;
    h.surname = pick(rng, surnames);
    h.givenNames = pick(rng, h.sex == u"F" ? female : male);
    h.zoneNames = zoneLetters(h.surname) + u"<<"_s + zoneLetters(h.givenNames);
    // The serial number: a letter, two digits, a letter, five digits.
    const QStringView letters = u"ABCDEFGHIJKLMNOPRSTUVYZ";
    h.number = randomText(rng, letters, 1) + randomText(rng, u"0123456789", 2) +
               randomText(rng, letters, 1) + randomText(rng, u"0123456789", 5);
    h.birth = zoneDate(rng, 1921, 2005, h.birthYear);
    h.expiry = zoneDate(rng, 2026, 2036, h.expiryYear);
    h.tcNumber = turkishIdentityNumber(rng);
    h.optional = h.tcNumber;
    return h;
}

// The holder of a French card: surname and given names in the card's own
// fields, a card number of twelve (issue year and month, department,
// office and a serial; Corsica's department is "2A" or "2B").
Holder frenchHolder(std::mt19937& rng)
{
    static const QStringList surnames = {u"DUPONT"_s, u"MARTIN<LEFEVRE"_s, u"BERNARD"_s,
                                         u"ROUSSEAU"_s, u"DE<LA<FONTAINE"_s, u"GIRARD"_s};
    static const QStringList given = {u"JEAN<<PIERRE"_s, u"MARIE<<CLAIRE"_s, u"SOPHIE"_s,
                                      u"LUC<<ANDRE"_s, u"OCEANE"_s, u"ZOE<<INES"_s};
    Holder h;
    h.code = u"ID"_s;
    h.state = u"FRA"_s;
    h.nationality = u"FRA"_s;
    const QString department =
        pick(rng, {u"075"_s, u"013"_s, u"069"_s, u"2A0"_s, u"033"_s, u"059"_s});
    h.number = twoDigits(uniform(rng, 88, 99) % 100) + twoDigits(uniform(rng, 1, 12)) +
               department + randomText(rng, u"0123456789", 5);
    h.optional = department + randomText(rng, u"0123456789", 3); // department and office
    h.birth = zoneDate(rng, 1921, 2005, h.birthYear);
    h.sex = std::bernoulli_distribution(0.5)(rng) ? u"F"_s : u"M"_s;
    h.zoneNames = pick(rng, surnames) + u"<<"_s + pick(rng, given);
    return h;
}

// The French card's zone: "IDFRA", the surname and the office on line 1;
// the card number, the given names, the birth date and the sex on line 2,
// each number with its own check digit and a composite over both lines.
QStringList frenchZoneOf(const Holder& h)
{
    const qsizetype split = h.zoneNames.indexOf(u"<<");
    const QString l1 =
        u"IDFRA"_s + h.zoneNames.left(split).leftJustified(25, u'<').left(25) + h.optional;
    QString l2 = h.number + checkChar(h.number) +
                 h.zoneNames.mid(split + 2).leftJustified(14, u'<').left(14) + h.birth +
                 checkChar(h.birth) + h.sex;
    l2 += checkChar(QString(l1 + l2));
    return {l1, l2};
}

// The zone lines of a holder's document.
QStringList zoneOf(const Holder& h, SyntheticFormat format)
{
    if (format == SyntheticFormat::FrenchTd2)
        return frenchZoneOf(h);
    const auto numberPart = [&](int optionalLength, QString& optional) {
        // Nine characters and a check digit; a longer number puts a filler
        // in the check digit's place and goes on in the optional data.
        if (h.number.size() <= 9) {
            const QString n = h.number.leftJustified(9, u'<');
            optional = h.optional;
            return n + checkChar(n);
        }
        optional = h.number.mid(9) + checkChar(h.number) + u'<' + h.optional;
        optional = optional.left(optionalLength);
        return h.number.left(9) + u'<';
    };
    if (format == SyntheticFormat::Td1 || format == SyntheticFormat::TurkishTd1) {
        QString optional;
        QString l1 = h.code + h.state + numberPart(15, optional);
        l1 = (l1 + optional).leftJustified(30, u'<');
        QString l2 = h.birth + checkChar(h.birth) + h.sex + h.expiry + checkChar(h.expiry) +
                     h.nationality + h.optional2.leftJustified(11, u'<');
        l2 += checkChar(QString(l1.mid(5, 25) + l2.mid(0, 7) + l2.mid(8, 7) + l2.mid(18, 11)));
        return {l1, l2, h.zoneNames.leftJustified(30, u'<')};
    }
    const int length = format == SyntheticFormat::VisaA ? 44 : 36;
    const bool visa = format == SyntheticFormat::VisaA || format == SyntheticFormat::VisaB;
    const int optionalLength = visa ? length - 28 : 7;
    QString optional;
    const QString number = numberPart(optionalLength, optional);
    QString l2 = number + h.nationality + h.birth + checkChar(h.birth) + h.sex + h.expiry +
                 checkChar(h.expiry) + optional.leftJustified(optionalLength, u'<');
    if (!visa)
        l2 += checkChar(QString(l2.mid(0, 10) + l2.mid(13, 7) + l2.mid(21, 14)));
    return {(h.code + h.state + h.zoneNames).leftJustified(length, u'<'), l2};
}

// The reading a zone side should give.
ExpectedFields expectedOf(const Holder& h, SyntheticFormat format)
{
    const qsizetype split = h.zoneNames.indexOf(u"<<");
    QString surname = h.zoneNames.left(split), given = h.zoneNames.mid(split + 2);
    surname.replace(u'<', u' ');
    given.replace(u'<', u' ');
    const QString sex = h.sex == u"M" || h.sex == u"F" ? h.sex : QString();
    if (format == SyntheticFormat::FrenchTd2) {
        // No expiry in this zone, and the given names' fillers as spaces.
        return {
            {u"EDIT_BELGETIPI"_s, u"Fransız Kimliği"_s},
            {u"EDIT_SOYADI"_s, surname},
            {u"EDIT_ADI"_s, given.simplified()},
            {u"EDIT_PASS_NO"_s, h.number},
            {u"EDIT_PASS_UYRUK"_s, u"FRA"_s},
            {u"EDIT_DOGUMTARIHI"_s, printedDate(h.birth, h.birthYear)},
            {u"EDIT_PASS_CINSIYET"_s, sex},
        };
    }
    QString nationality = QString(h.nationality).remove(u'<');
    QString optional = h.optional + h.optional2;
    const QString kind = format == SyntheticFormat::TurkishTd1 ? u"T.C. KİMLİK KARTI"_s
                         : format == SyntheticFormat::VisaA || format == SyntheticFormat::VisaB
                             ? u"VİZE"_s
                             : u"KİMLİK KARTI"_s;
    ExpectedFields f = {
        {u"EDIT_BELGETIPI"_s, kind},
        {u"EDIT_SOYADI"_s, surname},
        {u"EDIT_ADI"_s, given},
        {u"EDIT_PASS_NO"_s, h.number},
        {u"EDIT_PASS_UYRUK"_s, nationality},
        {u"EDIT_DOGUMTARIHI"_s, printedDate(h.birth, h.birthYear)},
        {u"EDIT_PASS_CINSIYET"_s, sex},
        {u"EDIT_PASS_IDNO"_s, optional},
        {u"EDIT_PASS_EXPIRE"_s, printedDate(h.expiry, h.expiryYear)},
    };
    if (format == SyntheticFormat::TurkishTd1)
        f.append({u"EDIT_TCNO"_s, h.tcNumber});
    return f;
}

// The size of a document of the format, in millimetres.
QSizeF cardSize(SyntheticFormat format)
{
    switch (format) {
    case SyntheticFormat::Td1:
    case SyntheticFormat::TurkishTd1:
        return {85.6, 54};
    case SyntheticFormat::Td2:
    case SyntheticFormat::VisaB:
    case SyntheticFormat::FrenchTd2:
        return {105, 74};
    case SyntheticFormat::VisaA:
    case SyntheticFormat::Mixed:
        break;
    }
    return {125, 88};
}

void fillText(QPainter& p, const QString& text, QPointF baseline, double capHeight, bool bold)
{
    p.fillPath(TextOutlines::sans(bold).path(text, capHeight).translated(baseline), p.brush());
}

// A blank card with uneven light and a photo; `ink` is the grey of its
// print.
QImage blankCard(QSizeF sizeMm, double mm, std::mt19937& rng, int& ink)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const QSize size(int(sizeMm.width() * mm + 10 * mm), int(sizeMm.height() * mm + 10 * mm));
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    const int paper = 215 + int(35 * unit(rng));
    const QRectF card(5 * mm, 5 * mm, sizeMm.width() * mm, sizeMm.height() * mm);
    p.fillRect(card, QColor(paper, paper - int(10 * unit(rng)), paper));
    QLinearGradient light(card.topLeft(), card.bottomRight());
    light.setColorAt(0, QColor(255, 255, 255, 0));
    light.setColorAt(1, QColor(0, 0, 0, int(50 * unit(rng))));
    p.fillRect(card, light);
    ink = int(70 * unit(rng));
    return page;
}

SyntheticDocument drawZoneSide(const Holder& h, SyntheticFormat format, double dpi, double maxSkew,
                               std::mt19937& rng)
{
    SyntheticDocument doc;
    const GlyphOutlines* ocrb = zoneFontOutlines(kOcrB);
    if (!ocrb || !TextOutlines::sans(false).usable())
        return doc;
    doc.lines = zoneOf(h, format);
    doc.fields = expectedOf(h, format);
    const double mm = dpi / 25.4;
    const double pitch = dpi / 10;
    const QSizeF size = cardSize(format);
    int ink = 0;
    QImage page = blankCard(size, mm, rng, ink);
    {
        QPainter p(&page);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.fillRect(QRectF(9 * mm, 9 * mm, 20 * mm, 24 * mm), QColor(110, 110, 110));
        p.setBrush(QColor(ink, ink, ink));
        const double left = 33 * mm, cap = 1.3 * mm;
        if (format == SyntheticFormat::TurkishTd1) {
            fillText(p, u"Anne Adı / Mother's Name"_s, {left, 10 * mm}, cap, false);
            fillText(p, u"FATMA"_s, {left, 13.5 * mm}, 2 * mm, true);
            fillText(p, u"Baba Adı / Father's Name"_s, {left, 17.5 * mm}, cap, false);
            fillText(p, u"HASAN"_s, {left, 21 * mm}, 2 * mm, true);
            fillText(p, u"Veren Makam / Issued By"_s, {left, 25 * mm}, cap, false);
            fillText(p, u"NÜFUS VE VATANDAŞLIK İŞL."_s, {left, 28.5 * mm}, 1.8 * mm, true);
        } else {
            for (int row = 0; row < 4; ++row)
                fillText(p, randomText(rng, u"ABCDEFGHIJKLMNOPRSTUVYZ0123456789 ", 14),
                         {left, (12 + 5.5 * row) * mm}, 1.8 * mm, row % 2 == 1);
        }
        // The zone at the foot of the document, lines 4.2 mm apart, in the
        // middle of its width.
        const int length = int(doc.lines[0].size());
        const double lineSpacing = 4.2 * mm;
        const double x0 = 5 * mm + (size.width() * mm - length * pitch) / 2;
        const double firstBaseline =
            5 * mm + size.height() * mm - 3 * mm - lineSpacing * double(doc.lines.size() - 1);
        for (qsizetype l = 0; l < doc.lines.size(); ++l)
            drawText(p, *ocrb, doc.lines[l], QPointF(x0, firstBaseline + lineSpacing * double(l)),
                     pitch);
    }
    doc.image = scanned(page, pitch, maxSkew, rng);
    return doc;
}

SyntheticDocument drawTurkishFront(const Holder& h, double dpi, double maxSkew, std::mt19937& rng)
{
    SyntheticDocument doc;
    if (!TextOutlines::sans(false).usable() || !TextOutlines::sans(true).usable())
        return doc;
    const double mm = dpi / 25.4;
    int ink = 0;
    QImage page = blankCard({85.6, 54}, mm, rng, ink);
    {
        QPainter p(&page);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Card origin at (5, 5) mm.
        const auto at = [mm](double x, double y) { return QPointF((5 + x) * mm, (5 + y) * mm); };
        p.fillRect(QRectF(at(3, 12), at(21, 40)), QColor(120, 120, 120));
        p.setBrush(QColor(ink, ink, ink));
        fillText(p, u"TÜRKİYE CUMHURİYETİ KİMLİK KARTI"_s, at(4, 5.5), 1.8 * mm, true);
        fillText(p, u"REPUBLIC OF TURKEY IDENTITY CARD"_s, at(4, 8.8), 1.3 * mm, false);
        const double label = 1.15 * mm, value = 2.0 * mm;
        const double col1 = 24, col2 = 56;
        const auto row = [&](double x, double y, const QString& l, const QString& v) {
            fillText(p, l, at(x, y), label, false);
            fillText(p, v, at(x, y + 3.4), value, true);
        };
        const QString birth = printedDate(h.birth, h.birthYear);
        const QString expiry = printedDate(h.expiry, h.expiryYear);
        row(col1, 14, u"T.C. Kimlik No / Identity No"_s, h.tcNumber);
        row(col1, 20.5, u"Soyadı / Surname"_s, h.surname);
        row(col1, 27, u"Adı / Name(s)"_s, h.givenNames);
        row(col2, 27, u"Uyruğu / Nationality"_s, u"T.C./TUR"_s);
        row(col1, 33.5, u"Doğum Tarihi / Date of Birth"_s, birth);
        row(col2, 33.5, u"Cinsiyeti / Gender"_s, h.sex == u"F" ? u"K / F"_s : u"E / M"_s);
        row(col1, 40, u"Seri No / Document No"_s, h.number);
        row(col2, 40, u"Son Geçerlilik / Valid Until"_s, expiry);
        fillText(p, u"İmza / Signature"_s, at(col1, 47), label, false);
    }
    doc.image = scanned(page, dpi / 10, maxSkew, rng);
    doc.fields = {
        {u"EDIT_BELGETIPI"_s, u"T.C. KİMLİK KARTI"_s},
        {u"EDIT_TCNO"_s, h.tcNumber},
        {u"EDIT_SOYADI"_s, h.surname},
        {u"EDIT_ADI"_s, h.givenNames},
        {u"EDIT_DOGUMTARIHI"_s, printedDate(h.birth, h.birthYear)},
        {u"EDIT_PASS_CINSIYET"_s, h.sex},
        {u"EDIT_PASS_NO"_s, h.number},
        {u"EDIT_PASS_EXPIRE"_s, printedDate(h.expiry, h.expiryYear)},
        {u"EDIT_PASS_UYRUK"_s, u"TUR"_s},
    };
    return doc;
}

SyntheticDocument makeZoneDocument(double dpi, double maxSkew, std::mt19937& rng,
                                   SyntheticFormat format)
{
    const Holder h = format == SyntheticFormat::TurkishTd1  ? turkishHolder(rng)
                     : format == SyntheticFormat::FrenchTd2 ? frenchHolder(rng)
                                                            : otherStatesHolder(rng, format);
    return drawZoneSide(h, format, dpi, maxSkew, rng);
}

} // namespace

SyntheticDocument makeTurkishIdFront(double dpi, double maxSkew, std::mt19937& rng)
{
    return drawTurkishFront(turkishHolder(rng), dpi, maxSkew, rng);
}

std::pair<SyntheticDocument, SyntheticDocument> makeTurkishIdCard(double dpi, double maxSkew,
                                                                  std::mt19937& rng)
{
    const Holder h = turkishHolder(rng);
    SyntheticDocument front = drawTurkishFront(h, dpi, maxSkew, rng);
    SyntheticDocument back = drawZoneSide(h, SyntheticFormat::TurkishTd1, dpi, maxSkew, rng);
    return {front, back};
}

} // namespace vesikon::bench
