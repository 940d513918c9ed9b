// SPDX-License-Identifier: Apache-2.0
#include "DataGroups.h"

#include "Tlv.h"

namespace vesikon::chip {
namespace {

// The value of the file's outer element with `tag`; the file must be that
// element and nothing after it but padding.
std::optional<QByteArrayView> fileBody(QByteArrayView file, quint32 tag)
{
    qsizetype pos = 0;
    const std::optional<TlvElement> e = readTlv(file, pos);
    if (!e || e->tag != tag)
        return std::nullopt;
    return e->value;
}

quint32 bigEndian(QByteArrayView b, qsizetype at, int n)
{
    quint32 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

std::optional<FaceFormat> formatBySignature(QByteArrayView image)
{
    static const QByteArray jpeg = QByteArray::fromHex("ffd8ff");
    static const QByteArray jp2 = QByteArray::fromHex("0000000c6a5020200d0a870a");
    static const QByteArray j2k = QByteArray::fromHex("ff4fff51");
    if (image.startsWith(jpeg))
        return FaceFormat::Jpeg;
    if (image.startsWith(jp2) || image.startsWith(j2k))
        return FaceFormat::Jpeg2000;
    return std::nullopt;
}

// The first face of an ISO/IEC 19794-5 record: the general header (14
// bytes), the facial information (20 bytes), the feature points (8 bytes
// each), the image information (12 bytes), then the image.
std::optional<FaceImage> faceOfRecord(QByteArrayView record)
{
    if (record.size() < 14 + 20 + 12 || !record.startsWith("FAC\0"))
        return std::nullopt;
    const qsizetype face = 14;
    const quint32 faceLength = bigEndian(record, face, 4);
    const quint32 points = bigEndian(record, face + 4, 2);
    const qsizetype info = face + 20 + qsizetype(points) * 8;
    if (info + 12 > record.size())
        return std::nullopt;
    FaceImage image;
    image.width = int(bigEndian(record, info + 2, 2));
    image.height = int(bigEndian(record, info + 4, 2));
    const qsizetype start = info + 12;
    // A record whose stated length runs past its bytes (some issuers count
    // differently) gives the image to the end of the block.
    qsizetype end = record.size();
    if (faceLength > quint32(start - face) && face + qsizetype(faceLength) <= record.size())
        end = face + qsizetype(faceLength);
    if (end <= start)
        return std::nullopt;
    image.bytes = record.sliced(start, end - start).toByteArray();
    const std::optional<FaceFormat> format = formatBySignature(image.bytes);
    if (!format)
        return std::nullopt;
    image.format = *format;
    return image;
}

QString utf8(QByteArrayView v)
{
    return QString::fromUtf8(v);
}

} // namespace

int dataGroupOfTag(quint8 tag)
{
    switch (tag) {
    case 0x61:
        return 1;
    case 0x75:
        return 2;
    case 0x63:
        return 3;
    case 0x76:
        return 4;
    case 0x65:
        return 5;
    case 0x66:
        return 6;
    case 0x67:
        return 7;
    case 0x68:
        return 8;
    case 0x69:
        return 9;
    case 0x6A:
        return 10;
    case 0x6B:
        return 11;
    case 0x6C:
        return 12;
    case 0x6D:
        return 13;
    case 0x6E:
        return 14;
    case 0x6F:
        return 15;
    case 0x70:
        return 16;
    default:
        return 0;
    }
}

std::optional<EfCom> parseEfCom(QByteArrayView file)
{
    const std::optional<QByteArrayView> body = fileBody(file, 0x60);
    if (!body)
        return std::nullopt;
    const std::optional<std::vector<TlvElement>> elements = readTlvList(*body, 16);
    if (!elements)
        return std::nullopt;
    EfCom com;
    if (const TlvElement* e = findTlv(*elements, 0x5F01))
        com.ldsVersion = QString::fromLatin1(e->value);
    if (const TlvElement* e = findTlv(*elements, 0x5F36))
        com.unicodeVersion = QString::fromLatin1(e->value);
    const TlvElement* list = findTlv(*elements, 0x5C);
    if (!list)
        return std::nullopt;
    for (const char tag : list->value)
        if (const int n = dataGroupOfTag(quint8(tag)); n > 0)
            com.dataGroups.push_back(n);
    return com;
}

std::optional<QStringList> parseDg1(QByteArrayView file)
{
    const std::optional<QByteArrayView> zone = tlvAtPath(file, {kTagDg1, 0x5F1F});
    if (!zone)
        return std::nullopt;
    const QString text = QString::fromLatin1(*zone);
    for (const QChar c : text)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'<'))
            return std::nullopt;
    int lines = 0;
    if (text.size() == 90)
        lines = 3;
    else if (text.size() == 72 || text.size() == 88)
        lines = 2;
    else
        return std::nullopt;
    QStringList out;
    const int length = int(text.size()) / lines;
    for (int i = 0; i < lines; ++i)
        out << text.mid(i * length, length);
    return out;
}

std::optional<FaceImage> parseDg2(QByteArrayView file)
{
    const std::optional<QByteArrayView> group = tlvAtPath(file, {kTagDg2, 0x7F61});
    if (!group)
        return std::nullopt;
    const std::optional<std::vector<TlvElement>> templates = readTlvList(*group, 64);
    if (!templates)
        return std::nullopt;
    for (const TlvElement& t : *templates) {
        if (t.tag != 0x7F60)
            continue;
        const std::optional<std::vector<TlvElement>> parts = readTlvList(t.value, 16);
        if (!parts)
            return std::nullopt;
        const TlvElement* data = findTlv(*parts, 0x5F2E);
        if (!data)
            data = findTlv(*parts, 0x7F2E);
        if (!data)
            continue;
        return faceOfRecord(data->value);
    }
    return std::nullopt;
}

std::optional<PersonalDetails> parseDg11(QByteArrayView file)
{
    const std::optional<QByteArrayView> body = fileBody(file, kTagDg11);
    if (!body)
        return std::nullopt;
    const std::optional<std::vector<TlvElement>> elements = readTlvList(*body, 64);
    if (!elements)
        return std::nullopt;
    PersonalDetails d;
    const auto text = [&](quint32 tag) {
        const TlvElement* e = findTlv(*elements, tag);
        return e ? utf8(e->value) : QString();
    };
    d.fullName = text(0x5F0E);
    d.personalNumber = text(0x5F10);
    d.birthDate = text(0x5F2B);
    d.placeOfBirth = text(0x5F11);
    d.address = text(0x5F42);
    d.telephone = text(0x5F12);
    d.profession = text(0x5F13);
    return d;
}

} // namespace vesikon::chip
