// SPDX-License-Identifier: Apache-2.0
#pragma once

// One owner per OpenSSL handle. Private to the chip layer's sources: no
// OpenSSL type appears in its public headers.

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace vesikon::chip {

template <typename T, void (*Free)(T*)> struct OsslDeleter {
    void operator()(T* p) const noexcept
    {
        if (p)
            Free(p);
    }
};

template <typename T, void (*Free)(T*)> using OsslPtr = std::unique_ptr<T, OsslDeleter<T, Free>>;

inline void freeBio(BIO* b)
{
    BIO_free(b);
}
inline void freeX509Stack(STACK_OF(X509) * s)
{
    sk_X509_pop_free(s, X509_free);
}
inline void freeX509StackShallow(STACK_OF(X509) * s)
{
    sk_X509_free(s);
}

using CipherCtx = OsslPtr<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using Cipher = OsslPtr<EVP_CIPHER, EVP_CIPHER_free>;
using Mac = OsslPtr<EVP_MAC, EVP_MAC_free>;
using MacCtx = OsslPtr<EVP_MAC_CTX, EVP_MAC_CTX_free>;
using MdCtx = OsslPtr<EVP_MD_CTX, EVP_MD_CTX_free>;
using Digest = OsslPtr<EVP_MD, EVP_MD_free>;
using BigNum = OsslPtr<BIGNUM, BN_clear_free>;
using BnCtx = OsslPtr<BN_CTX, BN_CTX_free>;
using EcGroup = OsslPtr<EC_GROUP, EC_GROUP_free>;
using EcPoint = OsslPtr<EC_POINT, EC_POINT_clear_free>;
using Bio = OsslPtr<BIO, freeBio>;
using Cms = OsslPtr<CMS_ContentInfo, CMS_ContentInfo_free>;
using Certificate = OsslPtr<X509, X509_free>;
using CertStore = OsslPtr<X509_STORE, X509_STORE_free>;
using CertStoreCtx = OsslPtr<X509_STORE_CTX, X509_STORE_CTX_free>;
using CertStack = OsslPtr<STACK_OF(X509), freeX509Stack>;
using CertStackView = OsslPtr<STACK_OF(X509), freeX509StackShallow>;

inline const unsigned char* bytesOf(QByteArrayView b)
{
    return reinterpret_cast<const unsigned char*>(b.data());
}

inline unsigned char* bytesOf(QByteArray& b)
{
    return reinterpret_cast<unsigned char*>(b.data());
}

// A read-only memory BIO over `data` (which must outlive it).
inline Bio memoryBio(QByteArrayView data)
{
    return Bio(BIO_new_mem_buf(data.data(), int(data.size())));
}

// The bytes a memory BIO holds.
inline QByteArray bioBytes(BIO* bio)
{
    char* p = nullptr;
    const long n = BIO_get_mem_data(bio, &p);
    return n > 0 ? QByteArray(p, qsizetype(n)) : QByteArray();
}

} // namespace vesikon::chip
