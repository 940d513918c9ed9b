// SPDX-License-Identifier: Apache-2.0
#include "Pace.h"

#include "ChipErrors.h"
#include "OpenSslHandles.h"
#include "Tlv.h"

#include <openssl/obj_mac.h>

namespace vesikon::chip {
namespace {

// id-PACE-ECDH-GM: 0.4.0.127.0.7.2.2.4.2, then the cipher.
const QByteArray kPaceEcdhGm = QByteArray::fromHex("04007f000702020402");

int curveNid(int parameterId)
{
    switch (parameterId) {
    case 8:
        return NID_X9_62_prime192v1;
    case 9:
        return NID_brainpoolP192r1;
    case 10:
        return NID_secp224r1;
    case 11:
        return NID_brainpoolP224r1;
    case 12:
        return NID_X9_62_prime256v1;
    case 13:
        return NID_brainpoolP256r1;
    case 14:
        return NID_brainpoolP320r1;
    case 15:
        return NID_secp384r1;
    case 16:
        return NID_brainpoolP384r1;
    case 17:
        return NID_brainpoolP512r1;
    case 18:
        return NID_secp521r1;
    default:
        return NID_undef;
    }
}

std::optional<SessionCipher> cipherOf(quint8 last)
{
    switch (last) {
    case 1:
        return SessionCipher::TripleDes;
    case 2:
        return SessionCipher::Aes128;
    case 3:
        return SessionCipher::Aes192;
    case 4:
        return SessionCipher::Aes256;
    default:
        return std::nullopt;
    }
}

// The curve with its standard generator, or with `generator` in its place.
EcGroup curveGroup(int parameterId, const QByteArray& generator = {})
{
    const int nid = curveNid(parameterId);
    if (nid == NID_undef)
        return {};
    EcGroup group(EC_GROUP_new_by_curve_name(nid));
    if (!group || generator.isEmpty())
        return group;
    const BnCtx ctx(BN_CTX_new());
    const EcPoint g(EC_POINT_new(group.get()));
    if (!ctx || !g ||
        EC_POINT_oct2point(group.get(), g.get(), bytesOf(generator), size_t(generator.size()),
                           ctx.get()) != 1 ||
        EC_POINT_is_at_infinity(group.get(), g.get()))
        return {};
    const BigNum order(BN_dup(EC_GROUP_get0_order(group.get())));
    const BigNum cofactor(BN_dup(EC_GROUP_get0_cofactor(group.get())));
    if (!order || !cofactor ||
        EC_GROUP_set_generator(group.get(), g.get(), order.get(), cofactor.get()) != 1)
        return {};
    return group;
}

EcPoint decodePoint(const EC_GROUP* group, const QByteArray& bytes, BN_CTX* ctx)
{
    EcPoint p(EC_POINT_new(group));
    // Decoding checks that the point lies on the curve.
    if (!p || bytes.isEmpty() ||
        EC_POINT_oct2point(group, p.get(), bytesOf(bytes), size_t(bytes.size()), ctx) != 1 ||
        EC_POINT_is_at_infinity(group, p.get()))
        return {};
    return p;
}

QByteArray encodePoint(const EC_GROUP* group, const EC_POINT* p, BN_CTX* ctx)
{
    const size_t n = EC_POINT_point2oct(group, p, POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, ctx);
    if (n == 0)
        return {};
    QByteArray out(qsizetype(n), '\0');
    if (EC_POINT_point2oct(group, p, POINT_CONVERSION_UNCOMPRESSED, bytesOf(out), n, ctx) != n)
        return {};
    return out;
}

BigNum scalar(const QByteArray& bytes)
{
    return BigNum(BN_bin2bn(bytesOf(bytes), int(bytes.size()), nullptr));
}

// A private key for the curve: uniform in [1, order - 1].
QByteArray randomPrivateKey(int parameterId)
{
    const EcGroup group = curveGroup(parameterId);
    const BigNum k(BN_new());
    if (!group || !k)
        return {};
    const BIGNUM* order = EC_GROUP_get0_order(group.get());
    do {
        if (BN_priv_rand_range_ex(k.get(), order, 0, nullptr) != 1)
            return {};
    } while (BN_is_zero(k.get()));
    QByteArray out(BN_num_bytes(order), '\0');
    BN_bn2binpad(k.get(), bytesOf(out), int(out.size()));
    return out;
}

CommandApdu generalAuthenticate(quint32 tag, const QByteArray& value, bool last)
{
    const QByteArray inner = value.isNull() ? QByteArray() : encodeTlv(tag, value);
    return CommandApdu{quint8(last ? 0x00 : 0x10), 0x86, 0x00, 0x00, encodeTlv(0x7C, inner), 256};
}

// The object `tag` in a GENERAL AUTHENTICATE answer's dynamic authentication
// data (7C); throws on a failing status or a malformed answer.
QByteArray answerObject(const ResponseApdu& r, quint32 tag, const char* step)
{
    if (!r.ok())
        throwChip(ChipFailure::Protocol,
                  QStringLiteral("PACE %1: %2").arg(QLatin1String(step), statusText(r.sw)));
    const std::optional<QByteArrayView> v = tlvAtPath(r.data, {0x7C, tag});
    if (!v || v->isEmpty())
        throwChip(ChipFailure::Protocol,
                  QStringLiteral("PACE %1: yanıt biçimi bozuk").arg(QLatin1String(step)));
    return v->toByteArray();
}

bool refusesPassword(quint16 sw)
{
    return sw == kSwAuthenticationFailed || (sw & 0xFFF0) == 0x63C0 ||
           sw == kSwSecurityNotSatisfied || sw == 0x6984;
}

} // namespace

std::optional<std::vector<PaceInfo>> parseCardAccess(QByteArrayView file)
{
    qsizetype pos = 0;
    const std::optional<TlvElement> set = readTlv(file, pos);
    if (!set || set->tag != 0x31)
        return std::nullopt;
    const std::optional<std::vector<TlvElement>> infos = readTlvList(set->value, 64);
    if (!infos)
        return std::nullopt;
    std::vector<PaceInfo> out;
    for (const TlvElement& info : *infos) {
        if (info.tag != 0x30)
            continue;
        const std::optional<std::vector<TlvElement>> parts = readTlvList(info.value, 8);
        if (!parts || parts->size() < 2 || (*parts)[0].tag != 0x06 || (*parts)[1].tag != 0x02)
            continue;
        const QByteArrayView oid = (*parts)[0].value;
        // PACEInfo's protocol is id-PACE followed by the mapping and cipher.
        if (oid.size() != 10 || !oid.startsWith(QByteArrayView(kPaceEcdhGm).first(8)))
            continue;
        PaceInfo p;
        p.protocol = oid.toByteArray();
        p.version = int(tlvUnsigned((*parts)[1].value).value_or(0));
        if (parts->size() >= 3 && (*parts)[2].tag == 0x02)
            p.parameterId = int(tlvUnsigned((*parts)[2].value).value_or(quint32(-1)));
        const std::optional<SessionCipher> cipher = cipherOf(quint8(oid[9]));
        p.supported = oid.startsWith(kPaceEcdhGm.left(9)) && cipher && p.version == 2 &&
                      curveNid(p.parameterId) != NID_undef;
        if (cipher)
            p.cipher = *cipher;
        out.push_back(p);
    }
    return out;
}

std::optional<PaceInfo> choosePace(const std::vector<PaceInfo>& infos)
{
    for (const PaceInfo& p : infos)
        if (p.supported)
            return p;
    return std::nullopt;
}

QByteArray paceNonce(SessionCipher cipher, const QByteArray& passwordKey,
                     const QByteArray& encryptedNonce)
{
    return sessionDecrypt(cipher, passwordKey, encryptedNonce);
}

QByteArray paceMappedGenerator(int curve, const QByteArray& nonce,
                               const QByteArray& terminalMappingKey,
                               const QByteArray& chipMappingPoint)
{
    const EcGroup group = curveGroup(curve);
    const BnCtx ctx(BN_CTX_new());
    if (!group || !ctx)
        return {};
    const EcPoint chip = decodePoint(group.get(), chipMappingPoint, ctx.get());
    const BigNum key = scalar(terminalMappingKey);
    const BigNum s = scalar(nonce);
    const BigNum one(BN_new());
    const EcPoint h(EC_POINT_new(group.get()));
    const EcPoint mapped(EC_POINT_new(group.get()));
    if (!chip || !key || !s || !one || !h || !mapped || BN_one(one.get()) != 1 ||
        EC_POINT_mul(group.get(), h.get(), nullptr, chip.get(), key.get(), ctx.get()) != 1 ||
        EC_POINT_is_at_infinity(group.get(), h.get()) ||
        EC_POINT_mul(group.get(), mapped.get(), s.get(), h.get(), one.get(), ctx.get()) != 1 ||
        EC_POINT_is_at_infinity(group.get(), mapped.get()))
        return {};
    return encodePoint(group.get(), mapped.get(), ctx.get());
}

QByteArray pacePublicPoint(int curve, const QByteArray& generator, const QByteArray& privateKey)
{
    const EcGroup group = curveGroup(curve, generator);
    const BnCtx ctx(BN_CTX_new());
    const BigNum key = scalar(privateKey);
    if (!group || !ctx || !key)
        return {};
    const EcPoint p(EC_POINT_new(group.get()));
    if (!p || EC_POINT_mul(group.get(), p.get(), key.get(), nullptr, nullptr, ctx.get()) != 1)
        return {};
    return encodePoint(group.get(), p.get(), ctx.get());
}

QByteArray paceSharedSecret(int curve, const QByteArray& generator, const QByteArray& privateKey,
                            const QByteArray& peerPoint)
{
    const EcGroup group = curveGroup(curve, generator);
    const BnCtx ctx(BN_CTX_new());
    const BigNum key = scalar(privateKey);
    if (!group || !ctx || !key)
        return {};
    const EcPoint peer = decodePoint(group.get(), peerPoint, ctx.get());
    const EcPoint shared(EC_POINT_new(group.get()));
    const BigNum x(BN_new());
    if (!peer || !shared || !x ||
        EC_POINT_mul(group.get(), shared.get(), nullptr, peer.get(), key.get(), ctx.get()) != 1 ||
        EC_POINT_is_at_infinity(group.get(), shared.get()) ||
        EC_POINT_get_affine_coordinates(group.get(), shared.get(), x.get(), nullptr, ctx.get()) !=
            1)
        return {};
    QByteArray out((EC_GROUP_get_degree(group.get()) + 7) / 8, '\0');
    if (BN_bn2binpad(x.get(), bytesOf(out), int(out.size())) < 0)
        return {};
    return out;
}

QByteArray paceToken(SessionCipher cipher, const QByteArray& macKey, const QByteArray& protocol,
                     const QByteArray& peerPoint)
{
    const QByteArray input =
        encodeTlv(0x7F49, encodeTlv(0x06, protocol) + encodeTlv(0x86, peerPoint));
    // Unlike secure messaging's, the token's CMAC runs over the data as they
    // are, unpadded; the retail MAC always pads.
    if (cipher == SessionCipher::TripleDes)
        return retailMac(macKey, input);
    return aesCmac(macKey, input).left(8);
}

SessionKeys performPace(CardChannel& card, const PaceInfo& info, const AccessKey& key)
{
    const QByteArray password = accessPassword(key);
    if (password.isEmpty())
        throwChip(ChipFailure::NoAccessKey);
    const SessionCipher cipher = info.cipher;
    const int curve = info.parameterId;
    const QByteArray passwordKey = deriveKey(password, kDerivePassword, cipher);

    QByteArray set = encodeTlv(0x80, info.protocol) +
                     encodeTlv(0x83, QByteArray(1, key.usesCardAccessNumber() ? '\x02' : '\x01'));
    set += encodeTlv(0x84, QByteArray(1, char(curve)));
    const ResponseApdu mse = card.transmit(CommandApdu{0x00, 0x22, 0xC1, 0xA4, set, 0});
    if (!mse.ok())
        throwChip(ChipFailure::Protocol, QStringLiteral("PACE MSE %1").arg(statusText(mse.sw)));

    const QByteArray encryptedNonce =
        answerObject(card.transmit(generalAuthenticate(0, {}, false)), 0x80, "1");
    const QByteArray nonce = paceNonce(cipher, passwordKey, encryptedNonce);

    const QByteArray mappingKey = randomPrivateKey(curve);
    const QByteArray mappingPoint = pacePublicPoint(curve, {}, mappingKey);
    const QByteArray chipMapping =
        answerObject(card.transmit(generalAuthenticate(0x81, mappingPoint, false)), 0x82, "2");
    const QByteArray generator = paceMappedGenerator(curve, nonce, mappingKey, chipMapping);
    if (nonce.isEmpty() || mappingPoint.isEmpty() || generator.isEmpty())
        throwChip(ChipFailure::Protocol, QStringLiteral("PACE eşleme noktası geçersiz"));

    const QByteArray ownKey = randomPrivateKey(curve);
    const QByteArray ownPoint = pacePublicPoint(curve, generator, ownKey);
    const QByteArray chipPoint =
        answerObject(card.transmit(generalAuthenticate(0x83, ownPoint, false)), 0x84, "3");
    const QByteArray secret = paceSharedSecret(curve, generator, ownKey, chipPoint);
    if (ownPoint.isEmpty() || secret.isEmpty() || chipPoint == ownPoint)
        throwChip(ChipFailure::Protocol, QStringLiteral("PACE anahtar anlaşması geçersiz"));

    SessionKeys session;
    session.cipher = cipher;
    session.encryption = deriveKey(secret, kDeriveEncryption, cipher);
    session.mac = deriveKey(secret, kDeriveMac, cipher);
    session.ssc = QByteArray(blockSize(cipher), '\0');

    const ResponseApdu last = card.transmit(
        generalAuthenticate(0x85, paceToken(cipher, session.mac, info.protocol, chipPoint), true));
    if (refusesPassword(last.sw)) {
        if (key.usesCardAccessNumber())
            throw ChipError(ChipFailure::AccessRefused,
                            QStringLiteral("Çip kart erişim numarasını (CAN) kabul etmedi. Kartın "
                                           "ön yüzündeki numarayı kontrol edip tekrar deneyiniz."));
        throwChip(ChipFailure::AccessRefused);
    }
    const QByteArray chipToken = answerObject(last, 0x86, "4");
    if (chipToken != paceToken(cipher, session.mac, info.protocol, ownPoint))
        throwChip(ChipFailure::Protocol, QStringLiteral("çipin PACE doğrulaması tutmadı"));
    return session;
}

} // namespace vesikon::chip
