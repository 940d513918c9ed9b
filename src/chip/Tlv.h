// SPDX-License-Identifier: Apache-2.0
#pragma once

// BER-TLV as the chip writes it (ISO/IEC 7816-4, DER for the ASN.1 parts):
// tags of up to three bytes, definite lengths of up to four bytes. Every
// element is checked against the bytes that hold it, so that a cut or
// hostile file gives nothing rather than a read past its end; trees are read
// to a bounded depth and width.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

namespace vesikon::chip {

// One element: its tag as the bytes read big-endian (0x61, 0x5F1F, 0x7F61),
// its value, and the whole element as it stands in the input.
struct TlvElement {
    quint32 tag = 0;
    bool constructed = false;
    QByteArrayView value;
    QByteArrayView whole;
};

// Limits of a tree: how deep elements may nest and how many an element may
// hold. A chip's files stay far below them.
inline constexpr int kTlvMaxDepth = 24;
inline constexpr int kTlvMaxChildren = 4096;

// Reads the element starting at `pos` and moves `pos` past it; nothing (and
// `pos` unchanged) when the bytes there are no complete element.
std::optional<TlvElement> readTlv(QByteArrayView data, qsizetype& pos);

// The elements that make up `data` exactly, one after the other; nothing
// when one is malformed, bytes are left over, or there are more than
// `maxCount`.
std::optional<std::vector<TlvElement>> readTlvList(QByteArrayView data,
                                                   int maxCount = kTlvMaxChildren);

// The first element of `elements` with `tag`, or nullptr.
const TlvElement* findTlv(const std::vector<TlvElement>& elements, quint32 tag);

// The value reached from `data` through the tags of `path`, each the first
// of its tag among its parent's elements (the first in `data` itself).
std::optional<QByteArrayView> tlvAtPath(QByteArrayView data, std::initializer_list<quint32> path);

// Whether `data` is one or more elements whose constructed values are again
// elements, all the way down, within the depth and width limits.
bool isWellFormedTlv(QByteArrayView data, int maxDepth = kTlvMaxDepth);

// The element with `tag` and `value` (definite length, shortest form).
QByteArray encodeTlv(quint32 tag, QByteArrayView value);

// The unsigned big-endian number in `value` (at most four bytes); nothing
// when it is empty or longer.
std::optional<quint32> tlvUnsigned(QByteArrayView value);

} // namespace vesikon::chip
