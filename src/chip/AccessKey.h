// SPDX-License-Identifier: Apache-2.0
#pragma once

// The key that opens a document's chip: the document number, the birth date
// and the expiry date as the zone writes them (BAC and PACE), or the card
// access number printed on the card (PACE only).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace vesikon::chip {

struct AccessKey {
    // Zone characters: the number without trailing fillers, dates YYMMDD.
    QString documentNumber;
    QString birthDate;
    QString expiryDate;
    // Digits printed on the card; used instead of the zone's data when set.
    QString cardAccessNumber;

    bool usesCardAccessNumber() const { return !cardAccessNumber.isEmpty(); }
};

// The check digit of ICAO 9303 (weights 7, 3, 1), -1 for a character that
// cannot stand in a zone.
int zoneCheckDigit(const QString& text);

// The key written in zone lines of TD1 (3 x 30), TD2 (2 x 36) or TD3
// (2 x 44), a document number longer than nine characters taken with its
// continuation in the optional data; nothing for lines of another shape or
// with dates that are not six digits.
std::optional<AccessKey> accessKeyFromZone(const QStringList& lines);

// The zone's key data with their check digits, computed here: number (at
// least nine characters, filled with "<") + digit, birth date + digit,
// expiry date + digit. Empty when a part holds characters no zone has.
QByteArray mrzInformation(const AccessKey& key);

// The password of the key: SHA-1 of the zone's key data, or the card access
// number's bytes.
QByteArray accessPassword(const AccessKey& key);

// Whether a key can open anything at all: a number and two dates of six
// digits, or a card access number of digits.
bool isUsable(const AccessKey& key);

} // namespace vesikon::chip
