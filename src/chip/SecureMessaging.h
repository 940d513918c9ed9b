// SPDX-License-Identifier: Apache-2.0
#pragma once

// Secure messaging of the travel document protocols (ICAO 9303-11): every
// command after access control goes with its data encrypted (DO87), its
// expected length (DO97) and a MAC over both and the send sequence counter
// (DO8E); every answer is checked the same way before it is believed.

#include "CardChannel.h"
#include "ChipCrypto.h"

#include <optional>

namespace vesikon::chip {

struct SessionKeys {
    SessionCipher cipher = SessionCipher::TripleDes;
    QByteArray encryption;
    QByteArray mac;
    // The send sequence counter's start: 8 bytes after BAC, 16 zero bytes
    // after PACE with AES.
    QByteArray ssc;
};

class SecureMessaging {
public:
    explicit SecureMessaging(SessionKeys keys) : keys_(std::move(keys)) {}

    // The command as the chip must receive it; counts the counter up. An
    // answer of more than 256 bytes is asked for in extended length.
    CommandApdu protect(const CommandApdu& command);

    // The answer to the last protected command as the chip meant it, after
    // its MAC was checked (counting the counter up); nothing when the MAC
    // fails or the answer is malformed. An error status the chip sends
    // without protection is passed on as it is, without data.
    std::optional<ResponseApdu> unprotect(const ResponseApdu& response);

    const QByteArray& ssc() const { return keys_.ssc; }

private:
    void countUp();
    QByteArray iv() const;

    SessionKeys keys_;
};

// A card channel whose commands go through secure messaging. Throws
// ChipError (Protocol) when an answer fails its check: the session is then
// over.
class SecureChannel final : public CardChannel {
public:
    SecureChannel(CardChannel& card, SessionKeys keys) : card_(card), sm_(std::move(keys)) {}

    ResponseApdu transmit(const CommandApdu& command) override;
    bool extendedLength() const override { return card_.extendedLength(); }

private:
    CardChannel& card_;
    SecureMessaging sm_;
};

} // namespace vesikon::chip
