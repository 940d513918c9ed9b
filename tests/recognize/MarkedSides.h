// SPDX-License-Identifier: Apache-2.0
#pragma once

// Sides that say whose they are. A marked side is a small picture whose
// cells carry a desk number and a read number; the OCR below reads the mark
// back from the working file it is handed, as the real engine reads its
// file, and answers with the passport zone of that desk and number. A read
// that sees another read's working file therefore stores a name that does
// not belong to its picture.

#include "app/Reading.h"
#include "ocr/ImageFile.h"
#include "desk/Desk.h"
#include "register/Register.h"
#include "options/RegisterSettings.h"
#include "register/RegisterSetup.h"

#include <QImage>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace vesikon::test {

inline constexpr int kMarkBits = 20; // 4 bits of desk, 16 of number
inline constexpr int kMarkCell = 12;

inline QImage markedSide(int desk, int number)
{
    const quint32 mark = quint32(desk & 0xF) << 16 | quint32(number & 0xFFFF);
    QImage image(kMarkBits * kMarkCell + 20, kMarkCell + 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int bit = 0; bit < kMarkBits; ++bit) {
        if ((mark >> bit & 1) == 0)
            continue;
        for (int y = 10; y < 10 + kMarkCell; ++y)
            for (int x = 10 + bit * kMarkCell; x < 10 + (bit + 1) * kMarkCell; ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
    }
    return image;
}

// The desk and number of a marked side (also after JPEG); nullopt for any
// other picture.
inline std::optional<std::pair<int, int>> readMark(const QImage& image)
{
    if (image.width() != kMarkBits * kMarkCell + 20 || image.height() != kMarkCell + 20)
        return std::nullopt;
    quint32 mark = 0;
    for (int bit = 0; bit < kMarkBits; ++bit) {
        const QRgb p = image.pixel(10 + bit * kMarkCell + kMarkCell / 2, 10 + kMarkCell / 2);
        if (qGray(p) < 128)
            mark |= quint32(1) << bit;
    }
    return std::pair{int(mark >> 16), int(mark & 0xFFFF)};
}

// The surname written into the zone for a desk and number: letters only, as
// a zone holds them (digit d is the letter 'A' + d).
inline QString surnameFor(int desk, int number)
{
    QString name = QStringLiteral("KISI");
    for (const QChar c : QString::number(desk) + u'X' + QString::number(number))
        name += c == u'X' ? c : QChar(u'A' + c.digitValue());
    return name;
}

inline int zoneCheckDigit(const QString& text)
{
    static constexpr int kWeights[] = {7, 3, 1};
    int sum = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const int value = c.isDigit() ? c.digitValue() : c.isLetter() ? c.unicode() - u'A' + 10 : 0;
        sum += value * kWeights[i % 3];
    }
    return sum % 10;
}

// The two zone lines of the passport of desk `desk`, read `number`.
inline SWords passportPhrasesFor(int desk, int number)
{
    QString first = QStringLiteral("P<TUR") + surnameFor(desk, number) + QStringLiteral("<<DENEME");
    first = first.leftJustified(44, u'<');
    const QString document = QStringLiteral("U%1%2").arg(desk).arg(number, 7, 10, QChar(u'0'));
    const QString birth = QStringLiteral("800101");
    const QString expiry = QStringLiteral("320101");
    const QString personal(14, u'<');
    const auto cd = [](const QString& s) { return QString::number(zoneCheckDigit(s)); };
    const QString composite = document + cd(document) + birth + cd(birth) + expiry + cd(expiry) +
                              personal + cd(personal);
    const QString second = document + cd(document) + QStringLiteral("TUR") + birth + cd(birth) +
                           u'M' + expiry + cd(expiry) + personal + cd(personal) + cd(composite);
    return {{first, 100, 490, 900, 510}, {second, 100, 512, 900, 532}};
}

// Reads the mark of the pixels it is handed and answers with that desk's
// passport. `beforeReading` runs first: a test puts another read in
// between there.
class MarkReadingOcr final : public SideOcr {
public:
    std::function<void()> beforeReading;

    int read(const QImage& grey, double, SWords& phrases, QString& listing) override
    {
        if (beforeReading)
            beforeReading();
        const auto mark = readMark(grey);
        if (!mark)
            return 0;
        const SWords zone = passportPhrasesFor(mark->first, mark->second);
        phrases.insert(phrases.end(), zone.begin(), zone.end());
        listing = QStringLiteral("1. ") + zone[0].text + QStringLiteral("\n2. ") + zone[1].text +
                  u'\n';
        return 0;
    }
};

// What the register of the program folder holds after marked sides were
// stored: its rows, those whose stored name is not the one of the stored
// picture, those whose picture is not a marked side, and how many names
// differ.
struct StoredSides {
    int rows = 0;
    int mixed = 0;
    int unreadable = 0;
    int distinctNames = 0;
};

inline StoredSides checkStoredSides()
{
    Register reg;
    reg.setOptions(registerOptionsFromSettings());
    reg.clearSearch();
    reg.openOrRepair();
    StoredSides result;
    QSet<QString> names;
    result.rows = reg.rowCount();
    for (int row = 0; row < reg.rowCount(); ++row) {
        reg.setCurrentRow(row);
        Reading stored;
        reg.show(stored);
        const auto mark = readMark(QImage(stored.text(Field::EDIT_ONYUZ)));
        if (!mark)
            ++result.unreadable;
        else if (stored.text(Field::EDIT_SOYADI) != surnameFor(mark->first, mark->second))
            ++result.mixed;
        names << stored.text(Field::EDIT_SOYADI);
    }
    result.distinctNames = int(names.size());
    return result;
}

} // namespace vesikon::test
