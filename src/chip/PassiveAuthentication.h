// SPDX-License-Identifier: Apache-2.0
#pragma once

// Passive authentication (ICAO 9303-11): the hash of every data group read
// against EF.SOD's LDS security object, the document signer's signature
// over that object, and the signer's chain to a CSCA of the trust store,
// with validity dates.

#include "TrustStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace vesikon::chip {

enum class ChipVerdict {
    Valid,            // every group's hash fits, the signature holds, the chain reaches a CSCA
    DataChanged,      // a group's bytes are not those the issuer signed
    SignatureInvalid, // the security object's signature or the signer's chain fails
    IssuerUnknown,    // the signature holds but no trusted CSCA issued the signer
    NotChecked,       // no EF.SOD to check against
};

// "valid", "data-changed", "signature-invalid", "issuer-unknown",
// "not-checked".
QString verdictName(ChipVerdict verdict);
// The clerk's text: "Çip doğrulandı", "Çip verisi değiştirilmiş!", ...
QString verdictText(ChipVerdict verdict);

// The LDS security object: the hash algorithm's OpenSSL name and one hash
// per data group.
struct SecurityObject {
    QByteArray digestName; // "SHA256"
    std::map<int, QByteArray> hashes;
};

// The security object inside a CMS SignedData's content, parsed with our
// own TLV reader; nothing when it is malformed.
std::optional<SecurityObject> parseSecurityObject(QByteArrayView content);

struct PassiveAuthentication {
    ChipVerdict verdict = ChipVerdict::NotChecked;
    QString detail;                 // what failed, for the log
    std::vector<int> changedGroups; // groups whose hash does not fit
};

// Checks `groups` (data group number -> file bytes as read) against `sod`
// (the bytes of EF.SOD, tag 0x77 around the CMS ContentInfo), the chain at
// `when` (now when invalid).
PassiveAuthentication authenticate(const QByteArray& sod, const std::map<int, QByteArray>& groups,
                                   const TrustStore& trust, const QDateTime& when = {});

} // namespace vesikon::chip
