// SPDX-License-Identifier: Apache-2.0
#include "AccessKey.h"

#include "ChipCrypto.h"

namespace vesikon::chip {
namespace {

bool isSixDigits(const QString& s)
{
    if (s.size() != 6)
        return false;
    for (const QChar c : s)
        if (!c.isDigit() || c.unicode() > '9')
            return false;
    return true;
}

QString withoutTrailingFillers(QString s)
{
    while (s.endsWith(u'<'))
        s.chop(1);
    return s;
}

// A document number of nine characters whose check digit place holds a
// filler continues in the optional data: the rest up to the first filler,
// whose last character is the check digit of the whole number.
QString documentNumber(const QString& nine, QChar check, const QString& optional)
{
    if (check != u'<')
        return withoutTrailingFillers(nine);
    const qsizetype end = optional.indexOf(u'<');
    const QString rest = end < 0 ? optional : optional.left(end);
    if (rest.size() < 2)
        return withoutTrailingFillers(nine);
    return nine + rest.left(rest.size() - 1);
}

} // namespace

int zoneCheckDigit(const QString& text)
{
    static constexpr int weights[] = {7, 3, 1};
    int sum = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int v = 0;
        if (c >= u'0' && c <= u'9')
            v = c - u'0';
        else if (c >= u'A' && c <= u'Z')
            v = c - u'A' + 10;
        else if (c == u'<')
            v = 0;
        else
            return -1;
        sum += v * weights[i % 3];
    }
    return sum % 10;
}

std::optional<AccessKey> accessKeyFromZone(const QStringList& lines)
{
    AccessKey key;
    if (lines.size() == 3 && lines[0].size() == 30 && lines[1].size() == 30 &&
        lines[2].size() == 30) {
        key.documentNumber = documentNumber(lines[0].mid(5, 9), lines[0][14], lines[0].mid(15, 15));
        key.birthDate = lines[1].mid(0, 6);
        key.expiryDate = lines[1].mid(8, 6);
    } else if (lines.size() == 2 && lines[0].size() == lines[1].size() &&
               (lines[0].size() == 36 || lines[0].size() == 44)) {
        const QString& l2 = lines[1];
        // A TD2 card's long number continues in its optional data; a
        // passport's number never does.
        const QString optional = lines[0].size() == 36 ? l2.mid(28, 7) : QString();
        key.documentNumber = documentNumber(l2.mid(0, 9), l2[9], optional);
        key.birthDate = l2.mid(13, 6);
        key.expiryDate = l2.mid(21, 6);
    } else {
        return std::nullopt;
    }
    if (!isUsable(key))
        return std::nullopt;
    return key;
}

QByteArray mrzInformation(const AccessKey& key)
{
    QString number = key.documentNumber;
    while (number.size() < 9)
        number += u'<';
    const int numberCheck = zoneCheckDigit(number);
    const int birthCheck = zoneCheckDigit(key.birthDate);
    const int expiryCheck = zoneCheckDigit(key.expiryDate);
    if (numberCheck < 0 || birthCheck < 0 || expiryCheck < 0)
        return {};
    const QString info = number + QString::number(numberCheck) + key.birthDate +
                         QString::number(birthCheck) + key.expiryDate +
                         QString::number(expiryCheck);
    return info.toLatin1();
}

QByteArray accessPassword(const AccessKey& key)
{
    if (key.usesCardAccessNumber())
        return key.cardAccessNumber.toLatin1();
    const QByteArray info = mrzInformation(key);
    return info.isEmpty() ? QByteArray() : sha1(info);
}

bool isUsable(const AccessKey& key)
{
    if (key.usesCardAccessNumber()) {
        for (const QChar c : key.cardAccessNumber)
            if (c.unicode() < '0' || c.unicode() > '9')
                return false;
        return true;
    }
    return !key.documentNumber.isEmpty() && isSixDigits(key.birthDate) &&
           isSixDigits(key.expiryDate) && !mrzInformation(key).isEmpty();
}

} // namespace vesikon::chip
