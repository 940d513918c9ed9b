// SPDX-License-Identifier: Apache-2.0
#include "SecureMessaging.h"

#include "ChipErrors.h"
#include "Tlv.h"

namespace vesikon::chip {

void SecureMessaging::countUp()
{
    for (qsizetype i = keys_.ssc.size() - 1; i >= 0; --i) {
        auto b = quint8(keys_.ssc[i]);
        keys_.ssc[i] = char(++b);
        if (b != 0)
            break;
    }
}

QByteArray SecureMessaging::iv() const
{
    // Triple DES chains from a zero block; AES from the counter encrypted
    // under the session's encryption key.
    if (keys_.cipher == SessionCipher::TripleDes)
        return {};
    return aesCbc(true, keys_.encryption, keys_.ssc);
}

CommandApdu SecureMessaging::protect(const CommandApdu& command)
{
    countUp();
    const int block = blockSize(keys_.cipher);
    CommandApdu out;
    out.cla = command.cla | 0x0C;
    out.ins = command.ins;
    out.p1 = command.p1;
    out.p2 = command.p2;

    QByteArray objects;
    if (!command.data.isEmpty()) {
        const QByteArray cryptogram =
            sessionEncrypt(keys_.cipher, keys_.encryption, padBlocks(command.data, block), iv());
        // An odd instruction's data are BER-TLV already: DO85, without the
        // padding-content indicator of DO87.
        objects += (command.ins & 1) ? encodeTlv(0x85, cryptogram)
                                     : encodeTlv(0x87, QByteArray(1, '\x01') + cryptogram);
    }
    const bool longAnswer = command.ne > 256;
    if (command.ne > 0) {
        QByteArray le;
        if (longAnswer) {
            const int n = command.ne >= 65536 ? 0 : command.ne;
            le.append(char(n >> 8)).append(char(n & 0xFF));
        } else {
            le.append(char(command.ne >= 256 ? 0 : command.ne));
        }
        objects += encodeTlv(0x97, le);
    }
    QByteArray header;
    header.append(char(out.cla)).append(char(out.ins)).append(char(out.p1)).append(char(out.p2));
    const QByteArray mac =
        sessionMac(keys_.cipher, keys_.mac, keys_.ssc + padBlocks(header, block) + objects);
    out.data = objects + encodeTlv(0x8E, mac);
    out.ne = longAnswer ? 65536 : 256;
    return out;
}

std::optional<ResponseApdu> SecureMessaging::unprotect(const ResponseApdu& response)
{
    countUp();
    const std::optional<std::vector<TlvElement>> objects = readTlvList(response.data, 8);
    if (!objects)
        return std::nullopt;
    const TlvElement* cryptogram = findTlv(*objects, 0x87);
    const TlvElement* plainTlvCryptogram = findTlv(*objects, 0x85);
    const TlvElement* status = findTlv(*objects, 0x99);
    const TlvElement* mac = findTlv(*objects, 0x8E);
    if (!mac) {
        if (response.data.isEmpty() && !response.ok())
            return ResponseApdu{{}, response.sw};
        return std::nullopt;
    }
    QByteArray covered;
    for (const TlvElement& e : *objects) {
        if (e.tag == 0x8E)
            break;
        covered += e.whole.toByteArray();
    }
    const QByteArray expected = sessionMac(keys_.cipher, keys_.mac, keys_.ssc + covered);
    if (expected.isEmpty() || mac->value != expected)
        return std::nullopt;

    ResponseApdu out;
    out.sw = response.sw;
    if (status) {
        if (status->value.size() != 2)
            return std::nullopt;
        out.sw = quint16((quint8(status->value[0]) << 8) | quint8(status->value[1]));
    }
    if (cryptogram || plainTlvCryptogram) {
        QByteArrayView value = cryptogram ? cryptogram->value : plainTlvCryptogram->value;
        if (cryptogram) {
            if (value.size() < 2 || value[0] != '\x01')
                return std::nullopt;
            value = value.sliced(1);
        }
        const QByteArray plain = sessionDecrypt(keys_.cipher, keys_.encryption, value, iv());
        std::optional<QByteArray> data = unpadBlocks(plain);
        if (!data)
            return std::nullopt;
        out.data = *std::move(data);
    }
    return out;
}

ResponseApdu SecureChannel::transmit(const CommandApdu& command)
{
    const ResponseApdu raw = card_.transmit(sm_.protect(command));
    std::optional<ResponseApdu> plain = sm_.unprotect(raw);
    if (!plain)
        throwChip(ChipFailure::Protocol,
                  QStringLiteral("güvenli mesaj doğrulanamadı, durum %1").arg(statusText(raw.sw)));
    return *std::move(plain);
}

} // namespace vesikon::chip
