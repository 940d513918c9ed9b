// SPDX-License-Identifier: Apache-2.0
#pragma once

// PACE with the generic mapping on elliptic curves (ICAO 9303-11): the
// protocols EF.CardAccess offers, the nonce under the password's key, the
// mapped generator, the key agreement and the authentication tokens, and the
// session keys of secure messaging. The curves are the standardised domain
// parameters: NIST P-192 to P-521 and Brainpool P192r1 to P512r1.

#include "AccessKey.h"
#include "CardChannel.h"
#include "SecureMessaging.h"

#include <optional>
#include <vector>

namespace vesikon::chip {

// One PACEInfo of EF.CardAccess.
struct PaceInfo {
    QByteArray protocol; // the OID's content bytes
    int version = 0;
    int parameterId = -1; // -1 when the chip names none
    // Whether this layer runs it: the ECDH generic mapping with a known
    // cipher and a standardised curve.
    bool supported = false;
    SessionCipher cipher = SessionCipher::Aes128;
};

// The PACEInfos of EF.CardAccess (a SET of SecurityInfos); other security
// infos are passed over. Nothing for a file that is not such a SET.
std::optional<std::vector<PaceInfo>> parseCardAccess(QByteArrayView file);

// The first PACEInfo this layer runs, or nothing.
std::optional<PaceInfo> choosePace(const std::vector<PaceInfo>& infos);

// The steps of the protocol, each on its own for the worked examples.
// `curve` is the standardised parameter id (12 NIST P-256, 13 Brainpool
// P256r1, ...); points are uncompressed encodings, scalars big-endian.
QByteArray paceNonce(SessionCipher cipher, const QByteArray& passwordKey,
                     const QByteArray& encryptedNonce);
// The generic mapping's generator s·G + H, H = terminal's mapping key × the
// chip's mapping point. Empty on an invalid point or an unknown curve.
QByteArray paceMappedGenerator(int curve, const QByteArray& nonce,
                               const QByteArray& terminalMappingKey,
                               const QByteArray& chipMappingPoint);
// The public point of `privateKey` on the curve with `generator`.
QByteArray pacePublicPoint(int curve, const QByteArray& generator, const QByteArray& privateKey);
// The x coordinate of privateKey × peerPoint, as wide as the field.
QByteArray paceSharedSecret(int curve, const QByteArray& generator, const QByteArray& privateKey,
                            const QByteArray& peerPoint);
// The authentication token over the other side's public point.
QByteArray paceToken(SessionCipher cipher, const QByteArray& macKey, const QByteArray& protocol,
                     const QByteArray& peerPoint);

// Runs PACE as `info` says with the key's password (the zone's key data or
// the card access number). Throws ChipError: AccessRefused when the chip
// rejects the password, Protocol when it answers out of the protocol.
SessionKeys performPace(CardChannel& card, const PaceInfo& info, const AccessKey& key);

} // namespace vesikon::chip
