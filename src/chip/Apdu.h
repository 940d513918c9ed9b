// SPDX-License-Identifier: Apache-2.0
#pragma once

// Command and response APDUs of ISO/IEC 7816-4, in short or extended length.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vesikon::chip {

struct CommandApdu {
    quint8 cla = 0x00;
    quint8 ins = 0x00;
    quint8 p1 = 0x00;
    quint8 p2 = 0x00;
    QByteArray data;
    // Bytes expected back: 0 for none; 256 (short) or 65536 (extended) for
    // as many as the card has.
    int ne = 0;
    // Sent in extended form even where the short one would do (to learn
    // whether the chip and the reader take it).
    bool forceExtended = false;
};

// Whether the command needs extended length: more than 255 data bytes or
// more than 256 expected.
bool needsExtendedLength(const CommandApdu& apdu);

// The bytes on the wire: Lc and Le in short form where they fit, else both
// in extended form (always so with `forceExtended`).
QByteArray encodeApdu(const CommandApdu& apdu);

struct ResponseApdu {
    QByteArray data;
    quint16 sw = 0;

    bool ok() const { return sw == 0x9000; }
};

// The response split into its data and its status word; a response of fewer
// than two bytes has status 0.
ResponseApdu splitResponse(QByteArrayView raw);

// "6982" and the like, for messages and logs.
QString statusText(quint16 sw);

// Status words the protocols tell apart.
inline constexpr quint16 kSwOk = 0x9000;
inline constexpr quint16 kSwWrongLength = 0x6700;
inline constexpr quint16 kSwSecurityNotSatisfied = 0x6982;
inline constexpr quint16 kSwAuthenticationFailed = 0x6300;
inline constexpr quint16 kSwSmObjectsWrong = 0x6988;
inline constexpr quint16 kSwFileNotFound = 0x6A82;
inline constexpr quint16 kSwReferenceNotFound = 0x6A88;
inline constexpr quint16 kSwWrongParameters = 0x6B00;
inline constexpr quint16 kSwInsNotSupported = 0x6D00;
inline constexpr quint16 kSwClaNotSupported = 0x6E00;
inline constexpr quint16 kSwEndOfFile = 0x6282;

} // namespace vesikon::chip
