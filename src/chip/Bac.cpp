// SPDX-License-Identifier: Apache-2.0
#include "Bac.h"

#include "ChipErrors.h"

namespace vesikon::chip {

BacKeys bacKeys(const QByteArray& mrzInformation)
{
    BacKeys k;
    k.seed = sha1(mrzInformation).left(16);
    k.encryption = deriveKey(k.seed, kDeriveEncryption, SessionCipher::TripleDes);
    k.mac = deriveKey(k.seed, kDeriveMac, SessionCipher::TripleDes);
    return k;
}

QByteArray bacAuthenticationData(const BacKeys& keys, const QByteArray& chipChallenge,
                                 const BacNonces& nonces)
{
    const QByteArray s = nonces.terminalRandom + chipChallenge + nonces.terminalKey;
    const QByteArray e = tripleDesCbc(true, keys.encryption, s);
    return e + retailMac(keys.mac, e);
}

std::optional<SessionKeys> bacSessionKeys(const BacKeys& keys, const QByteArray& answer,
                                          const QByteArray& chipChallenge, const BacNonces& nonces)
{
    if (answer.size() != 40)
        return std::nullopt;
    const QByteArray e = answer.left(32);
    if (retailMac(keys.mac, e) != answer.mid(32))
        return std::nullopt;
    const QByteArray r = tripleDesCbc(false, keys.encryption, e);
    // RND.IC || RND.IFD || K.IC: the chip must give back our challenge.
    if (r.size() != 32 || r.left(8) != chipChallenge || r.mid(8, 8) != nonces.terminalRandom)
        return std::nullopt;
    const QByteArray seed = xorBytes(nonces.terminalKey, r.mid(16, 16));
    SessionKeys s;
    s.cipher = SessionCipher::TripleDes;
    s.encryption = deriveKey(seed, kDeriveEncryption, SessionCipher::TripleDes);
    s.mac = deriveKey(seed, kDeriveMac, SessionCipher::TripleDes);
    s.ssc = chipChallenge.right(4) + nonces.terminalRandom.right(4);
    return s;
}

SessionKeys performBac(CardChannel& card, const AccessKey& key)
{
    const QByteArray info = mrzInformation(key);
    if (info.isEmpty() || key.usesCardAccessNumber())
        throwChip(ChipFailure::NoAccessKey);
    const BacKeys keys = bacKeys(info);

    const ResponseApdu challenge = card.transmit(CommandApdu{0x00, 0x84, 0x00, 0x00, {}, 8});
    if (!challenge.ok() || challenge.data.size() != 8)
        throwChip(ChipFailure::Protocol,
                  QStringLiteral("GET CHALLENGE %1").arg(statusText(challenge.sw)));

    const BacNonces nonces{randomBytes(8), randomBytes(16)};
    if (nonces.terminalRandom.size() != 8 || nonces.terminalKey.size() != 16)
        throwChip(ChipFailure::Protocol, QStringLiteral("rastgele sayı üretilemedi"));
    const ResponseApdu answer = card.transmit(CommandApdu{
        0x00, 0x82, 0x00, 0x00, bacAuthenticationData(keys, challenge.data, nonces), 40});
    // A key the chip does not take: "authentication failed", "security
    // status not satisfied" or "incorrect secure messaging objects", as chips
    // differ.
    if (answer.sw == kSwAuthenticationFailed || (answer.sw & 0xFFF0) == 0x63C0 ||
        answer.sw == kSwSecurityNotSatisfied || answer.sw == kSwSmObjectsWrong)
        throwChip(ChipFailure::AccessRefused);
    if (!answer.ok())
        throwChip(ChipFailure::Protocol,
                  QStringLiteral("EXTERNAL AUTHENTICATE %1").arg(statusText(answer.sw)));
    std::optional<SessionKeys> session = bacSessionKeys(keys, answer.data, challenge.data, nonces);
    if (!session)
        throwChip(ChipFailure::Protocol, QStringLiteral("çipin kimlik doğrulaması tutmadı"));
    return *std::move(session);
}

} // namespace vesikon::chip
