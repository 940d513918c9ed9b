// SPDX-License-Identifier: Apache-2.0
#pragma once

// Chip files for the tests, built as an issuer writes them: EF.COM, DG1
// around a zone, DG2 around an ISO/IEC 19794-5 record, DG11.

#include "chip/Tlv.h"

#include <QByteArray>
#include <QStringList>

namespace chiptest {

using vesikon::chip::encodeTlv;

inline QByteArray efCom(const QByteArray& tags)
{
    return encodeTlv(0x60, encodeTlv(0x5F01, "0107") + encodeTlv(0x5F36, "040000") +
                               encodeTlv(0x5C, tags));
}

inline QByteArray dg1(const QStringList& lines)
{
    return encodeTlv(0x61, encodeTlv(0x5F1F, lines.join(QString()).toLatin1()));
}

inline QByteArray be(quint32 v, int n)
{
    QByteArray out;
    for (int i = n - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

// A face record: general header, facial information without feature
// points, image information, the image.
inline QByteArray faceRecord(const QByteArray& image, int width, int height, int dataType)
{
    const int faceLength = 20 + 12 + int(image.size());
    QByteArray r("FAC\0"
                 "010\0",
                 8);
    r += be(quint32(14 + faceLength), 4) + be(1, 2);
    r += be(quint32(faceLength), 4) + be(0, 2) + QByteArray(14, '\0');
    r += be(1, 1) + be(quint32(dataType), 1) + be(quint32(width), 2) + be(quint32(height), 2) +
         QByteArray(6, '\0');
    return r + image;
}

inline QByteArray dg2(const QByteArray& record)
{
    const QByteArray header = encodeTlv(0xA1, encodeTlv(0x80, QByteArray::fromHex("0101")));
    const QByteArray bit = encodeTlv(0x7F60, header + encodeTlv(0x5F2E, record));
    return encodeTlv(0x75, encodeTlv(0x7F61, encodeTlv(0x02, QByteArray(1, '\x01')) + bit));
}

inline QByteArray dg11(const QString& fullName, const QString& placeOfBirth)
{
    return encodeTlv(0x6B, encodeTlv(0x5C, QByteArray::fromHex("5F0E5F11")) +
                               encodeTlv(0x5F0E, fullName.toUtf8()) +
                               encodeTlv(0x5F11, placeOfBirth.toUtf8()));
}

inline const QStringList& passportZone()
{
    static const QStringList lines{QStringLiteral("P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"),
                                   QStringLiteral("L898902C36UTO7408122F1204159ZE184226B<<<<<10")};
    return lines;
}

inline const QStringList& cardZone()
{
    static const QStringList lines{QStringLiteral("I<TURA12B34567812345678902<<<<"),
                                   QStringLiteral("8501017M3001012TUR<<<<<<<<<<<4"),
                                   QStringLiteral("YILMAZ<<AHMET<MEHMET<<<<<<<<<<")};
    return lines;
}

} // namespace chiptest
