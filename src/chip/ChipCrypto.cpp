// SPDX-License-Identifier: Apache-2.0
#include "ChipCrypto.h"

#include "OpenSslHandles.h"

#include <openssl/core_names.h>
#include <openssl/rand.h>

namespace vesikon::chip {
namespace {

// Runs `cipher` once over `data` without padding; empty on any failure.
QByteArray runCipher(const char* name, bool encrypt, QByteArrayView key, QByteArrayView data,
                     QByteArrayView iv)
{
    const Cipher cipher(EVP_CIPHER_fetch(nullptr, name, nullptr));
    if (!cipher || key.size() != EVP_CIPHER_get_key_length(cipher.get()))
        return {};
    const int block = EVP_CIPHER_get_block_size(cipher.get());
    if (data.isEmpty() || data.size() % block != 0)
        return {};
    QByteArray zeroIv(EVP_CIPHER_get_iv_length(cipher.get()), '\0');
    if (!iv.isEmpty() && iv.size() != zeroIv.size())
        return {};
    const CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher.get(), bytesOf(key),
                                   bytesOf(iv.isEmpty() ? QByteArrayView(zeroIv) : iv),
                                   encrypt ? 1 : 0, nullptr) != 1)
        return {};
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    QByteArray out(data.size() + block, '\0');
    int n = 0;
    int tail = 0;
    if (EVP_CipherUpdate(ctx.get(), bytesOf(out), &n, bytesOf(data), int(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), bytesOf(out) + n, &tail) != 1)
        return {};
    out.resize(n + tail);
    return out;
}

const char* aesCbcName(qsizetype keyLength)
{
    switch (keyLength) {
    case 16:
        return "AES-128-CBC";
    case 24:
        return "AES-192-CBC";
    case 32:
        return "AES-256-CBC";
    default:
        return nullptr;
    }
}

// Sets each byte's lowest bit so that the byte has an odd number of ones,
// as DES keys are written.
void setOddParity(QByteArray& key)
{
    for (char& c : key) {
        auto b = static_cast<unsigned char>(c);
        int ones = 0;
        for (int i = 1; i < 8; ++i)
            ones += (b >> i) & 1;
        b = static_cast<unsigned char>((b & 0xFE) | ((ones % 2 == 0) ? 1 : 0));
        c = static_cast<char>(b);
    }
}

} // namespace

int blockSize(SessionCipher cipher)
{
    return cipher == SessionCipher::TripleDes ? 8 : 16;
}

int keyLength(SessionCipher cipher)
{
    switch (cipher) {
    case SessionCipher::TripleDes:
    case SessionCipher::Aes128:
        return 16;
    case SessionCipher::Aes192:
        return 24;
    case SessionCipher::Aes256:
        return 32;
    }
    return 16;
}

QByteArray digest(const char* name, QByteArrayView data)
{
    const Digest md(EVP_MD_fetch(nullptr, name, nullptr));
    if (!md)
        return {};
    QByteArray out(EVP_MD_get_size(md.get()), '\0');
    unsigned int n = 0;
    if (EVP_Digest(data.data(), size_t(data.size()), bytesOf(out), &n, md.get(), nullptr) != 1)
        return {};
    out.resize(int(n));
    return out;
}

QByteArray padBlocks(QByteArrayView data, int block)
{
    QByteArray out(data.toByteArray());
    out.append(char(0x80));
    while (out.size() % block != 0)
        out.append('\0');
    return out;
}

std::optional<QByteArray> unpadBlocks(QByteArrayView data)
{
    qsizetype end = data.size();
    while (end > 0 && data[end - 1] == '\0')
        --end;
    if (end == 0 || static_cast<unsigned char>(data[end - 1]) != 0x80)
        return std::nullopt;
    return data.first(end - 1).toByteArray();
}

QByteArray tripleDesCbc(bool encrypt, QByteArrayView key, QByteArrayView data, QByteArrayView iv)
{
    return runCipher("DES-EDE-CBC", encrypt, key, data, iv);
}

QByteArray retailMac(QByteArrayView key, QByteArrayView message)
{
    if (key.size() != 16)
        return {};
    const QByteArray padded = padBlocks(message, 8);
    const QByteArrayView k1 = key.first(8);
    // Single DES under K1 is triple DES with K1 twice; the chain runs so over
    // every block but the last, which takes the full E(K1) D(K2) E(K1) step.
    QByteArray chain(8, '\0');
    if (padded.size() > 8) {
        const QByteArray singleKey = k1.toByteArray() + k1.toByteArray();
        const QByteArray head =
            tripleDesCbc(true, singleKey, QByteArrayView(padded).first(padded.size() - 8));
        if (head.isEmpty())
            return {};
        chain = head.right(8);
    }
    return tripleDesCbc(true, key, QByteArrayView(padded).last(8), chain);
}

QByteArray aesCbc(bool encrypt, QByteArrayView key, QByteArrayView data, QByteArrayView iv)
{
    const char* name = aesCbcName(key.size());
    return name ? runCipher(name, encrypt, key, data, iv) : QByteArray();
}

QByteArray aesCmac(QByteArrayView key, QByteArrayView message)
{
    const char* cipherName = aesCbcName(key.size());
    if (!cipherName)
        return {};
    const Mac mac(EVP_MAC_fetch(nullptr, "CMAC", nullptr));
    if (!mac)
        return {};
    const MacCtx ctx(EVP_MAC_CTX_new(mac.get()));
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, const_cast<char*>(cipherName), 0),
        OSSL_PARAM_construct_end(),
    };
    if (!ctx || EVP_MAC_init(ctx.get(), bytesOf(key), size_t(key.size()), params) != 1 ||
        EVP_MAC_update(ctx.get(), bytesOf(message), size_t(message.size())) != 1)
        return {};
    QByteArray out(16, '\0');
    size_t n = 0;
    if (EVP_MAC_final(ctx.get(), bytesOf(out), &n, size_t(out.size())) != 1)
        return {};
    out.resize(qsizetype(n));
    return out;
}

QByteArray sessionEncrypt(SessionCipher cipher, QByteArrayView key, QByteArrayView data,
                          QByteArrayView iv)
{
    return cipher == SessionCipher::TripleDes ? tripleDesCbc(true, key, data, iv)
                                              : aesCbc(true, key, data, iv);
}

QByteArray sessionDecrypt(SessionCipher cipher, QByteArrayView key, QByteArrayView data,
                          QByteArrayView iv)
{
    return cipher == SessionCipher::TripleDes ? tripleDesCbc(false, key, data, iv)
                                              : aesCbc(false, key, data, iv);
}

QByteArray sessionMac(SessionCipher cipher, QByteArrayView key, QByteArrayView message)
{
    if (cipher == SessionCipher::TripleDes)
        return retailMac(key, message);
    return aesCmac(key, padBlocks(message, 16)).left(8);
}

QByteArray deriveKey(QByteArrayView secret, quint32 counter, SessionCipher cipher)
{
    QByteArray input = secret.toByteArray();
    for (int shift = 24; shift >= 0; shift -= 8)
        input.append(char((counter >> shift) & 0xFF));
    const bool longKey = cipher == SessionCipher::Aes192 || cipher == SessionCipher::Aes256;
    QByteArray key = digest(longKey ? "SHA256" : "SHA1", input).left(keyLength(cipher));
    if (cipher == SessionCipher::TripleDes)
        setOddParity(key);
    return key;
}

QByteArray randomBytes(int n)
{
    QByteArray out(n, '\0');
    if (RAND_bytes(bytesOf(out), n) != 1)
        return {};
    return out;
}

QByteArray xorBytes(QByteArrayView a, QByteArrayView b)
{
    QByteArray out(a.toByteArray());
    for (qsizetype i = 0; i < out.size() && i < b.size(); ++i)
        out[i] = char(out[i] ^ b[i]);
    return out;
}

} // namespace vesikon::chip
