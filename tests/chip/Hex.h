// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

// Hex as the standard prints it (spaces and case as they come) into bytes,
// and back in upper case for readable failures.
inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline std::string hexOf(const QByteArray& bytes)
{
    return bytes.toHex().toUpper().toStdString();
}
