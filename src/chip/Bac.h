// SPDX-License-Identifier: Apache-2.0
#pragma once

// Basic Access Control (ICAO 9303-11): keys from the zone's key data, the
// mutual authentication of GET CHALLENGE and EXTERNAL AUTHENTICATE, and the
// session keys of triple-DES secure messaging.

#include "AccessKey.h"
#include "CardChannel.h"
#include "SecureMessaging.h"

#include <optional>

namespace vesikon::chip {

struct BacKeys {
    QByteArray seed;       // the first 16 bytes of SHA-1 over the key data
    QByteArray encryption; // Kenc
    QByteArray mac;        // Kmac
};

BacKeys bacKeys(const QByteArray& mrzInformation);

// The terminal's random values of one authentication.
struct BacNonces {
    QByteArray terminalRandom; // RND.IFD, 8 bytes
    QByteArray terminalKey;    // K.IFD, 16 bytes
};

// EXTERNAL AUTHENTICATE's data: the encrypted RND.IFD || RND.IC || K.IFD and
// its MAC.
QByteArray bacAuthenticationData(const BacKeys& keys, const QByteArray& chipChallenge,
                                 const BacNonces& nonces);

// The session keys from the chip's answer; nothing when its MAC fails or it
// does not return our challenge.
std::optional<SessionKeys> bacSessionKeys(const BacKeys& keys, const QByteArray& answer,
                                          const QByteArray& chipChallenge, const BacNonces& nonces);

// Runs BAC with the travel document application selected. Throws ChipError:
// AccessRefused when the chip does not take the key, Protocol for other
// answers.
SessionKeys performBac(CardChannel& card, const AccessKey& key);

} // namespace vesikon::chip
