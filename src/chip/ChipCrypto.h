// SPDX-License-Identifier: Apache-2.0
#pragma once

// The cryptography of the chip protocols, each a thin call into OpenSSL 3:
// digests, two-key triple DES, the retail MAC, AES and AES-CMAC, the key
// derivation of the travel document protocols, and random bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vesikon::chip {

// The block ciphers of secure messaging.
enum class SessionCipher { TripleDes, Aes128, Aes192, Aes256 };

int blockSize(SessionCipher cipher);
int keyLength(SessionCipher cipher);

// The digest of `data` by OpenSSL's name ("SHA1", "SHA256", ...); empty when
// the name is unknown.
QByteArray digest(const char* name, QByteArrayView data);
inline QByteArray sha1(QByteArrayView data)
{
    return digest("SHA1", data);
}

// ISO/IEC 9797-1 padding method 2: 0x80, then zeros to the block's end.
QByteArray padBlocks(QByteArrayView data, int block);
// The data without that padding; nothing when it is not padded so.
std::optional<QByteArray> unpadBlocks(QByteArrayView data);

// Two-key triple DES in CBC mode over whole blocks (`key` 16 bytes, zero IV
// unless given). Empty on a wrong key or data length.
QByteArray tripleDesCbc(bool encrypt, QByteArrayView key, QByteArrayView data,
                        QByteArrayView iv = {});
// ISO/IEC 9797-1 MAC algorithm 3 with DES (the retail MAC) over `message`,
// padded by method 2; 8 bytes.
QByteArray retailMac(QByteArrayView key, QByteArrayView message);

// AES in CBC mode over whole blocks (key of 16, 24 or 32 bytes, zero IV
// unless given). Empty on a wrong key or data length.
QByteArray aesCbc(bool encrypt, QByteArrayView key, QByteArrayView data, QByteArrayView iv = {});
// AES-CMAC of `message` (16 bytes).
QByteArray aesCmac(QByteArrayView key, QByteArrayView message);

// The session cipher's encryption and MAC under `key`.
QByteArray sessionEncrypt(SessionCipher cipher, QByteArrayView key, QByteArrayView data,
                          QByteArrayView iv = {});
QByteArray sessionDecrypt(SessionCipher cipher, QByteArrayView key, QByteArrayView data,
                          QByteArrayView iv = {});
// Secure messaging's 8-byte MAC of `message`, padded here by method 2: the
// retail MAC for triple DES, AES-CMAC cut to 8 bytes for AES.
QByteArray sessionMac(SessionCipher cipher, QByteArrayView key, QByteArrayView message);

// The key derivation of the travel document protocols: the digest of the
// shared secret and a 32-bit counter (1 encryption, 2 MAC, 3 password), cut
// to the cipher's key length; triple DES keys get their parity bits set.
inline constexpr quint32 kDeriveEncryption = 1;
inline constexpr quint32 kDeriveMac = 2;
inline constexpr quint32 kDerivePassword = 3;
QByteArray deriveKey(QByteArrayView secret, quint32 counter, SessionCipher cipher);

// `n` bytes from OpenSSL's random generator.
QByteArray randomBytes(int n);

QByteArray xorBytes(QByteArrayView a, QByteArrayView b);

} // namespace vesikon::chip
