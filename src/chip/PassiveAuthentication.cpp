// SPDX-License-Identifier: Apache-2.0
#include "PassiveAuthentication.h"

#include "ChipCrypto.h"
#include "Tlv.h"
#include "TrustStoreCertificates.h"

#include <openssl/err.h>
#include <openssl/objects.h>

namespace vesikon::chip {

namespace {

PassiveAuthentication outcome(ChipVerdict verdict, QString detail)
{
    PassiveAuthentication pa;
    pa.verdict = verdict;
    pa.detail = std::move(detail);
    return pa;
}

// The OpenSSL short name of a digest by the OID element (06 ...).
QByteArray digestNameOf(QByteArrayView oidElement)
{
    const unsigned char* p = bytesOf(oidElement);
    ASN1_OBJECT* raw = d2i_ASN1_OBJECT(nullptr, &p, long(oidElement.size()));
    if (!raw)
        return {};
    const int nid = OBJ_obj2nid(raw);
    ASN1_OBJECT_free(raw);
    switch (nid) {
    case NID_sha1:
    case NID_sha224:
    case NID_sha256:
    case NID_sha384:
    case NID_sha512:
        return QByteArray(OBJ_nid2sn(nid));
    default:
        return {};
    }
}

bool contentTypeIs(CMS_ContentInfo* cms, const char* oid)
{
    char text[64] = {};
    const ASN1_OBJECT* type = CMS_get0_eContentType(cms);
    return type && OBJ_obj2txt(text, sizeof text, type, 1) > 0 && qstrcmp(text, oid) == 0;
}

bool issuerUnknown(int error)
{
    switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return true;
    default:
        return false;
    }
}

// The signer's chain to a CSCA of `trust`: 0 when it holds, else OpenSSL's
// verification error.
int verifySignerChain(X509* signer, STACK_OF(X509) * untrusted, const TrustStore& trust,
                      const QDateTime& when)
{
    const CertStore store(X509_STORE_new());
    const CertStoreCtx ctx(X509_STORE_CTX_new());
    if (!store || !ctx)
        return X509_V_ERR_OUT_OF_MEM;
    for (const Certificate& x : trust.certificates().list)
        X509_STORE_add_cert(store.get(), x.get());
    // A CSCA link certificate of a master list anchors the chain as a
    // self-signed one does. Extensions of ICAO's own (the document type
    // list) may be marked critical; OpenSSL knows them not.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_IGNORE_CRITICAL);
    if (X509_STORE_CTX_init(ctx.get(), store.get(), signer, untrusted) != 1)
        return X509_V_ERR_OUT_OF_MEM;
    if (when.isValid())
        X509_STORE_CTX_set_time(ctx.get(), 0, time_t(when.toSecsSinceEpoch()));
    if (X509_verify_cert(ctx.get()) == 1)
        return 0;
    const int error = X509_STORE_CTX_get_error(ctx.get());
    return error == 0 ? X509_V_ERR_UNSPECIFIED : error;
}

} // namespace

QString verdictName(ChipVerdict verdict)
{
    switch (verdict) {
    case ChipVerdict::Valid:
        return QStringLiteral("valid");
    case ChipVerdict::DataChanged:
        return QStringLiteral("data-changed");
    case ChipVerdict::SignatureInvalid:
        return QStringLiteral("signature-invalid");
    case ChipVerdict::IssuerUnknown:
        return QStringLiteral("issuer-unknown");
    case ChipVerdict::NotChecked:
        return QStringLiteral("not-checked");
    }
    return {};
}

QString verdictText(ChipVerdict verdict)
{
    switch (verdict) {
    case ChipVerdict::Valid:
        return QStringLiteral("Çip doğrulandı");
    case ChipVerdict::DataChanged:
        return QStringLiteral("Çip verisi değiştirilmiş!");
    case ChipVerdict::SignatureInvalid:
        return QStringLiteral("Çipin imzası geçersiz!");
    case ChipVerdict::IssuerUnknown:
        return QStringLiteral("Belgeyi veren ülkenin sertifikası bulunamadı");
    case ChipVerdict::NotChecked:
        return QStringLiteral("Çip doğrulanmadı");
    }
    return {};
}

std::optional<SecurityObject> parseSecurityObject(QByteArrayView content)
{
    // LDSSecurityObject ::= SEQUENCE { version, hashAlgorithm
    // AlgorithmIdentifier, dataGroupHashValues SEQUENCE OF DataGroupHash,
    // ldsVersionInfo OPTIONAL }
    const std::optional<QByteArrayView> body = tlvAtPath(content, {0x30});
    if (!body)
        return std::nullopt;
    const std::optional<std::vector<TlvElement>> parts = readTlvList(*body, 8);
    if (!parts || parts->size() < 3 || (*parts)[0].tag != 0x02 || (*parts)[1].tag != 0x30 ||
        (*parts)[2].tag != 0x30)
        return std::nullopt;
    const std::optional<std::vector<TlvElement>> algorithm = readTlvList((*parts)[1].value, 4);
    if (!algorithm || algorithm->empty() || (*algorithm)[0].tag != 0x06)
        return std::nullopt;
    SecurityObject so;
    so.digestName = digestNameOf((*algorithm)[0].whole);
    if (so.digestName.isEmpty())
        return std::nullopt;
    const std::optional<std::vector<TlvElement>> hashes = readTlvList((*parts)[2].value, 32);
    if (!hashes)
        return std::nullopt;
    for (const TlvElement& h : *hashes) {
        const std::optional<std::vector<TlvElement>> pair =
            h.tag == 0x30 ? readTlvList(h.value, 2) : std::nullopt;
        if (!pair || pair->size() != 2 || (*pair)[0].tag != 0x02 || (*pair)[1].tag != 0x04)
            return std::nullopt;
        const std::optional<quint32> n = tlvUnsigned((*pair)[0].value);
        if (!n || *n < 1 || *n > 16 || so.hashes.count(int(*n)))
            return std::nullopt;
        so.hashes[int(*n)] = (*pair)[1].value.toByteArray();
    }
    return so;
}

PassiveAuthentication authenticate(const QByteArray& sod, const std::map<int, QByteArray>& groups,
                                   const TrustStore& trust, const QDateTime& when)
{
    if (sod.isEmpty())
        return outcome(ChipVerdict::NotChecked, QStringLiteral("EF.SOD okunmadı"));
    const std::optional<QByteArrayView> inner = tlvAtPath(sod, {0x77});
    if (!inner)
        return outcome(ChipVerdict::SignatureInvalid, QStringLiteral("EF.SOD'un biçimi bozuk"));
    const unsigned char* p = bytesOf(*inner);
    const Cms cms(d2i_CMS_ContentInfo(nullptr, &p, long(inner->size())));
    ERR_clear_error();
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed ||
        !contentTypeIs(cms.get(), "2.23.136.1.1.1"))
        return outcome(ChipVerdict::SignatureInvalid,
                       QStringLiteral("EF.SOD imzalı bir güvenlik nesnesi değil"));
    ASN1_OCTET_STRING** content = CMS_get0_content(cms.get());
    if (!content || !*content)
        return outcome(ChipVerdict::SignatureInvalid, QStringLiteral("EF.SOD'un içeriği yok"));
    const QByteArrayView object(reinterpret_cast<const char*>(ASN1_STRING_get0_data(*content)),
                                ASN1_STRING_length(*content));
    const std::optional<SecurityObject> so = parseSecurityObject(object);
    if (!so)
        return outcome(ChipVerdict::SignatureInvalid,
                       QStringLiteral("güvenlik nesnesinin biçimi bozuk"));

    // The signature over the security object, by the certificate the SOD
    // carries; the chain is checked on its own below, so that an unknown
    // issuer is told from a broken signature.
    const int signatureOk = CMS_verify(cms.get(), nullptr, nullptr, nullptr, nullptr,
                                       CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY);
    ERR_clear_error();
    if (signatureOk != 1)
        return outcome(ChipVerdict::SignatureInvalid,
                       QStringLiteral("belge imzacısının imzası tutmuyor"));

    PassiveAuthentication pa;
    for (const auto& [n, bytes] : groups) {
        const auto it = so->hashes.find(n);
        if (it == so->hashes.end() || digest(so->digestName.constData(), bytes) != it->second)
            pa.changedGroups.push_back(n);
    }
    if (!pa.changedGroups.empty()) {
        QStringList names;
        for (const int n : pa.changedGroups)
            names << QStringLiteral("DG%1").arg(n);
        pa.verdict = ChipVerdict::DataChanged;
        pa.detail = QStringLiteral("özeti tutmayan veri grupları: %1").arg(names.join(u", "));
        return pa;
    }

    const CertStackView signers(CMS_get0_signers(cms.get()));
    const CertStack carried(CMS_get1_certs(cms.get()));
    if (!signers || sk_X509_num(signers.get()) != 1)
        return outcome(ChipVerdict::SignatureInvalid,
                       QStringLiteral("belge imzacısının sertifikası yok"));
    const int chain =
        verifySignerChain(sk_X509_value(signers.get(), 0), carried.get(), trust, when);
    ERR_clear_error();
    if (chain == 0)
        return outcome(ChipVerdict::Valid, {});
    const QString why = QString::fromLatin1(X509_verify_cert_error_string(chain));
    return outcome(issuerUnknown(chain) ? ChipVerdict::IssuerUnknown
                                        : ChipVerdict::SignatureInvalid,
                   QStringLiteral("sertifika zinciri: %1").arg(why));
}

} // namespace vesikon::chip
