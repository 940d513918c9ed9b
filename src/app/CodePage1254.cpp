// SPDX-License-Identifier: Apache-2.0
#include "CodePage1254.h"

#include <array>

namespace vesikon {
namespace {

// Bytes 0x80..0x9F; the five holes keep their own value.
constexpr std::array<char16_t, 32> kHigh80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178,
};

// Above 0x9F the code page is Latin-1 but for the six Turkish letters.
constexpr char16_t decode(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte < 0xA0)
        return kHigh80[byte - 0x80];
    switch (byte) {
    case 0xD0:
        return 0x011E; // Ğ
    case 0xDD:
        return 0x0130; // İ
    case 0xDE:
        return 0x015E; // Ş
    case 0xF0:
        return 0x011F; // ğ
    case 0xFD:
        return 0x0131; // ı
    case 0xFE:
        return 0x015F; // ş
    default:
        return byte;
    }
}

constexpr std::array<char16_t, 256> kTable = [] {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[size_t(b)] = decode(static_cast<unsigned char>(b));
    return t;
}();

} // namespace

char16_t fromWindows1254(unsigned char byte)
{
    return kTable[byte];
}

std::optional<char> toWindows1254(char16_t ch)
{
    if (ch < 0x80)
        return char(ch);
    for (int b = 0x80; b < 256; ++b)
        if (kTable[size_t(b)] == ch)
            return char(b);
    return std::nullopt;
}

QString fromWindows1254(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += QChar(kTable[static_cast<unsigned char>(byte)]);
    return text;
}

QByteArray toWindows1254(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text)
        bytes += toWindows1254(ch.unicode()).value_or('?');
    return bytes;
}

} // namespace vesikon
