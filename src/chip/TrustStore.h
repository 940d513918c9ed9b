// SPDX-License-Identifier: Apache-2.0
#pragma once

// The CSCA certificates passive authentication trusts: a file or a folder
// of PEM or DER certificates and ICAO master lists (.ml, CMS-signed lists of
// CSCAs), read once.

#include <QString>
#include <QStringList>
#include <memory>

namespace vesikon::chip {

// Copies share their certificates.
class TrustStore {
public:
    TrustStore();
    ~TrustStore();
    TrustStore(const TrustStore&);
    TrustStore& operator=(const TrustStore&);

    // Reads `path`: one file, or every file of a folder (not its
    // sub-folders). A file that is neither a certificate nor a master list
    // whose signature holds is left out and named in notes(). A missing path
    // gives an empty store.
    static TrustStore load(const QString& path);

    int size() const;
    // What was left out, and why (for the log).
    const QStringList& notes() const;

    // The certificates as OpenSSL holds them; for the chip layer's own use.
    struct Certificates;
    const Certificates& certificates() const;

    // Adds DER or PEM certificates from memory (one or more); false when
    // none was found.
    bool addCertificates(const QByteArray& bytes);

private:
    std::shared_ptr<Certificates> d_;
    QStringList notes_;
};

} // namespace vesikon::chip
