// SPDX-License-Identifier: Apache-2.0
#pragma once

// The files of the travel document application (ICAO 9303-10): EF.COM, the
// zone (DG1), the face (DG2, ISO/IEC 19794-5 records), the additional
// personal details (DG11) and EF.SOD. Parsers of what the chip sent; each
// gives nothing for a file that is cut or malformed.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vesikon::chip {

// File identifiers and the tags the files begin with.
inline constexpr quint16 kFileCardAccess = 0x011C;
inline constexpr quint16 kFileCom = 0x011E;
inline constexpr quint16 kFileSod = 0x011D;
inline constexpr quint16 kFileDg1 = 0x0101;
inline constexpr quint16 kFileDg2 = 0x0102;
inline constexpr quint16 kFileDg11 = 0x010B;

inline constexpr quint8 kTagDg1 = 0x61;
inline constexpr quint8 kTagDg2 = 0x75;
inline constexpr quint8 kTagDg11 = 0x6B;

// The number of the data group a file tag of EF.COM's list stands for (0x61
// is 1, 0x75 is 2, ...), 0 for none.
int dataGroupOfTag(quint8 tag);
// The file identifier of data group `n` (1 to 16): 0x0101 to 0x0110.
inline quint16 dataGroupFile(int n)
{
    return quint16(0x0100 + n);
}

struct EfCom {
    QString ldsVersion;          // "0107"
    QString unicodeVersion;      // "040000"
    std::vector<int> dataGroups; // the numbers of the groups present
};
std::optional<EfCom> parseEfCom(QByteArrayView file);

// The zone lines of DG1: 3 x 30 (TD1), 2 x 36 (TD2) or 2 x 44 (TD3).
std::optional<QStringList> parseDg1(QByteArrayView file);

enum class FaceFormat { Jpeg, Jpeg2000 };

struct FaceImage {
    FaceFormat format = FaceFormat::Jpeg;
    QByteArray bytes;
    int width = 0; // as the record states them
    int height = 0;
};

// The first face image of DG2. The record's stated lengths are checked
// against the bytes there; the format comes from the image's own signature.
std::optional<FaceImage> parseDg2(QByteArrayView file);

// Additional personal details, as far as the chip holds them.
struct PersonalDetails {
    QString fullName; // "SURNAME<<GIVEN<NAMES", in national characters
    QString personalNumber;
    QString birthDate;    // YYYYMMDD
    QString placeOfBirth; // parts separated by "<"
    QString address;
    QString telephone;
    QString profession;
};
std::optional<PersonalDetails> parseDg11(QByteArrayView file);

} // namespace vesikon::chip
