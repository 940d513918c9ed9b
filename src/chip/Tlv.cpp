// SPDX-License-Identifier: Apache-2.0
#include "Tlv.h"

namespace vesikon::chip {
namespace {

quint8 byteAt(QByteArrayView data, qsizetype i)
{
    return static_cast<quint8>(data[i]);
}

} // namespace

std::optional<TlvElement> readTlv(QByteArrayView data, qsizetype& pos)
{
    qsizetype p = pos;
    if (p < 0 || p >= data.size())
        return std::nullopt;
    TlvElement e;
    const quint8 first = byteAt(data, p++);
    // 0x00 and 0xFF pad some files between elements; they are no tag.
    if (first == 0x00 || first == 0xFF)
        return std::nullopt;
    e.constructed = (first & 0x20) != 0;
    e.tag = first;
    if ((first & 0x1F) == 0x1F) {
        int more = 0;
        for (;;) {
            if (p >= data.size() || ++more > 2)
                return std::nullopt;
            const quint8 b = byteAt(data, p++);
            e.tag = (e.tag << 8) | b;
            if ((b & 0x80) == 0)
                break;
        }
    }
    if (p >= data.size())
        return std::nullopt;
    const quint8 lead = byteAt(data, p++);
    quint64 length = lead;
    if (lead & 0x80) {
        const int count = lead & 0x7F;
        // 0x80 (indefinite length) is not allowed in DER nor on the chip.
        if (count == 0 || count > 4 || p + count > data.size())
            return std::nullopt;
        length = 0;
        for (int i = 0; i < count; ++i)
            length = (length << 8) | byteAt(data, p++);
    }
    if (length > quint64(data.size() - p))
        return std::nullopt;
    e.value = data.sliced(p, qsizetype(length));
    e.whole = data.sliced(pos, p + qsizetype(length) - pos);
    pos = p + qsizetype(length);
    return e;
}

std::optional<std::vector<TlvElement>> readTlvList(QByteArrayView data, int maxCount)
{
    std::vector<TlvElement> out;
    qsizetype pos = 0;
    while (pos < data.size()) {
        if (int(out.size()) >= maxCount)
            return std::nullopt;
        std::optional<TlvElement> e = readTlv(data, pos);
        if (!e)
            return std::nullopt;
        out.push_back(*e);
    }
    return out;
}

const TlvElement* findTlv(const std::vector<TlvElement>& elements, quint32 tag)
{
    for (const TlvElement& e : elements)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

std::optional<QByteArrayView> tlvAtPath(QByteArrayView data, std::initializer_list<quint32> path)
{
    QByteArrayView here = data;
    for (const quint32 tag : path) {
        const std::optional<std::vector<TlvElement>> elements = readTlvList(here);
        if (!elements)
            return std::nullopt;
        const TlvElement* e = findTlv(*elements, tag);
        if (!e)
            return std::nullopt;
        here = e->value;
    }
    return here;
}

bool isWellFormedTlv(QByteArrayView data, int maxDepth)
{
    if (maxDepth <= 0)
        return false;
    const std::optional<std::vector<TlvElement>> elements = readTlvList(data);
    if (!elements || elements->empty())
        return false;
    for (const TlvElement& e : *elements)
        if (e.constructed && !e.value.isEmpty() && !isWellFormedTlv(e.value, maxDepth - 1))
            return false;
    return true;
}

QByteArray encodeTlv(quint32 tag, QByteArrayView value)
{
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((tag >> shift) != 0 || shift == 0)
            out.append(char((tag >> shift) & 0xFF));
    const auto n = quint32(value.size());
    if (n < 0x80) {
        out.append(char(n));
    } else {
        QByteArray length;
        for (quint32 v = n; v != 0; v >>= 8)
            length.prepend(char(v & 0xFF));
        out.append(char(0x80 | length.size()));
        out.append(length);
    }
    out.append(value.data(), value.size());
    return out;
}

std::optional<quint32> tlvUnsigned(QByteArrayView value)
{
    if (value.isEmpty() || value.size() > 4)
        return std::nullopt;
    quint32 v = 0;
    for (const char c : value)
        v = (v << 8) | static_cast<quint8>(c);
    return v;
}

} // namespace vesikon::chip
