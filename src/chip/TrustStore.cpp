// SPDX-License-Identifier: Apache-2.0
#include "TrustStore.h"

#include "Tlv.h"
#include "TrustStoreCertificates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <vector>

namespace vesikon::chip {

namespace {

constexpr qint64 kMaxTrustFile = 64 * 1024 * 1024;

std::vector<Certificate> pemCertificates(const QByteArray& bytes)
{
    std::vector<Certificate> out;
    const Bio bio = memoryBio(bytes);
    while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        out.emplace_back(x);
    // The end of the PEM blocks (or bytes that hold none) leaves an error
    // behind that says nothing.
    ERR_clear_error();
    return out;
}

Certificate derCertificate(QByteArrayView bytes)
{
    const unsigned char* p = bytesOf(bytes);
    Certificate x(d2i_X509(nullptr, &p, long(bytes.size())));
    if (x && p != bytesOf(bytes) + bytes.size())
        return {}; // bytes after the certificate: not a certificate file
    return x;
}

bool isContentType(const CMS_ContentInfo* cms, const char* oid)
{
    char text[64] = {};
    const ASN1_OBJECT* type = CMS_get0_eContentType(const_cast<CMS_ContentInfo*>(cms));
    return type && OBJ_obj2txt(text, sizeof text, type, 1) > 0 && qstrcmp(text, oid) == 0;
}

// The CSCAs of an ICAO master list whose own signature holds: CscaMasterList
// ::= SEQUENCE { version INTEGER, certList SET OF Certificate }. The list
// signer must chain to one of the list's certificates.
std::optional<std::vector<Certificate>> masterListCertificates(const QByteArray& bytes,
                                                               QString& why)
{
    const unsigned char* p = bytesOf(bytes);
    const Cms cms(d2i_CMS_ContentInfo(nullptr, &p, long(bytes.size())));
    if (!cms || !isContentType(cms.get(), "2.23.136.1.1.2")) {
        why = QStringLiteral("ana liste değil");
        return std::nullopt;
    }
    ASN1_OCTET_STRING** content = CMS_get0_content(cms.get());
    if (!content || !*content) {
        why = QStringLiteral("ana listenin içeriği yok");
        return std::nullopt;
    }
    const QByteArrayView list(reinterpret_cast<const char*>(ASN1_STRING_get0_data(*content)),
                              ASN1_STRING_length(*content));
    const std::optional<QByteArrayView> sequence = tlvAtPath(list, {0x30});
    std::optional<std::vector<TlvElement>> parts;
    if (sequence)
        parts = readTlvList(*sequence, 4);
    if (!parts || parts->size() < 2 || (*parts)[1].tag != 0x31) {
        why = QStringLiteral("ana listenin biçimi bozuk");
        return std::nullopt;
    }
    const std::optional<std::vector<TlvElement>> certs = readTlvList((*parts)[1].value, 100000);
    if (!certs) {
        why = QStringLiteral("ana listenin biçimi bozuk");
        return std::nullopt;
    }
    std::vector<Certificate> out;
    const CertStore store(X509_STORE_new());
    for (const TlvElement& e : *certs)
        if (Certificate x = derCertificate(e.whole)) {
            X509_STORE_add_cert(store.get(), x.get());
            out.push_back(std::move(x));
        }
    X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_IGNORE_CRITICAL);
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);
    if (CMS_verify(cms.get(), nullptr, store.get(), nullptr, nullptr, CMS_BINARY) != 1) {
        why = QStringLiteral("ana listenin imzası doğrulanamadı");
        return std::nullopt;
    }
    return out;
}

} // namespace

TrustStore::TrustStore() : d_(std::make_shared<Certificates>()) {}
TrustStore::~TrustStore() = default;
TrustStore::TrustStore(const TrustStore&) = default;
TrustStore& TrustStore::operator=(const TrustStore&) = default;

int TrustStore::size() const
{
    return int(d_->list.size());
}

const QStringList& TrustStore::notes() const
{
    return notes_;
}

const TrustStore::Certificates& TrustStore::certificates() const
{
    return *d_;
}

bool TrustStore::addCertificates(const QByteArray& bytes)
{
    std::vector<Certificate> found = pemCertificates(bytes);
    if (found.empty())
        if (Certificate x = derCertificate(bytes))
            found.push_back(std::move(x));
    for (Certificate& x : found)
        d_->list.push_back(std::move(x));
    return !found.empty();
}

TrustStore TrustStore::load(const QString& path)
{
    TrustStore store;
    const QFileInfo info(path);
    QStringList files;
    if (info.isDir()) {
        const QDir dir(path);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name))
            files << dir.filePath(name);
    } else if (info.isFile()) {
        files << path;
    }
    for (const QString& file : files) {
        QFile f(file);
        if (f.size() > kMaxTrustFile || !f.open(QIODevice::ReadOnly)) {
            store.notes_ << QStringLiteral("%1: okunamadı").arg(file);
            continue;
        }
        const QByteArray bytes = f.readAll();
        if (store.addCertificates(bytes))
            continue;
        QString why;
        if (std::optional<std::vector<Certificate>> list = masterListCertificates(bytes, why)) {
            for (Certificate& x : *list)
                store.d_->list.push_back(std::move(x));
            continue;
        }
        store.notes_ << QStringLiteral("%1: %2").arg(file, why);
    }
    return store;
}

} // namespace vesikon::chip
