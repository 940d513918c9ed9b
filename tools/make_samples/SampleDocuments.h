// SPDX-License-Identifier: Apache-2.0
#pragma once

// Synthetic flat-bed scans of the documents the program reads: a passport
// data page, the old German identity card, the Belgian identity card and both
// sides of the old Turkish identity card. Each comes with what a correct read
// gives (the reading fields, the zone lines, the boxes of the values), so
// that the bundled sample set under tests/data is made by the project itself.

#include <QDate>
#include <QImage>
#include <QJsonObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace vesikon::samples {

// The holder and document as a zone carries them.
struct ZonePerson {
    QString state;       // issuing state, three letters ("UTO", "D", "BEL")
    QString surname;     // zone spelling: A-Z, blanks become fillers
    QString givenNames;  // likewise
    QString number;      // document number (up to nine characters)
    QString nationality; // three letters
    QDate birth;
    QDate expiry;
    QChar sex;           // 'M', 'F' or '<'
    QString optional;    // personal number or empty
    // Printed in the visual zone (it need not match the zone's spelling).
    QString placeOfBirth;
    QString authority;
    QString country; // the issuing state's name, at the head of a passport page
};

struct TurkishFront {
    QString tcNo; // eleven digits, valid
    QString surname, givenName, fatherName, motherName, placeOfBirth;
    QDate birth;
    QString series;   // letter and two digits
    QString serialNo; // five digits
};

struct TurkishBack {
    QString maritalStatus, religion, bloodGroup;
    QString province, district, quarter;
    QString volumeNo, familyNo, entryNo;
    QString issuedAt, reason, registerNo;
    QDate issued;
};

// How the scan looks: clean, or slanted, blurred, unevenly lit and noisy
// with a JPEG's losses.
struct ScanLook {
    double skewDegrees = 0;
    double blurSigma = 0;   // pixels at 300 dpi
    double noise = 0;       // grey levels
    double lightFalloff = 0; // 0..1: darkening toward one corner
    unsigned seed = 1;
};

// One image and its ground truth entry (the sample sets' format: kind, side,
// rotation_cw, dpi, fields, mrz_lines, value_boxes_px).
struct SampleImage {
    QImage image;
    QJsonObject truth;
};

// The zone lines of a passport (2 x 44), an old German card (2 x 36) and a
// Belgian card (3 x 30), check digits computed.
QStringList passportZone(const ZonePerson& p);
QStringList germanZone(const ZonePerson& p);
QStringList belgianZone(const ZonePerson& p);

// A valid Turkish identity number from its first nine digits.
QString turkishIdNumber(QStringView firstNine);

// The documents at 300 dpi, scanned as `look` says.
SampleImage passportPage(const ZonePerson& p, const ScanLook& look);
SampleImage germanCard(const ZonePerson& p, const ScanLook& look);
SampleImage belgianCard(const ZonePerson& p, const ScanLook& look);
SampleImage turkishCardFront(const TurkishFront& card, const ScanLook& look);
SampleImage turkishCardBack(const TurkishBack& card, const ScanLook& look);

} // namespace vesikon::samples
