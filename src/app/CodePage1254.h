// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vesikon {

// Windows-1254, the Turkish ANSI code page the Windows desks wrote their
// settings and definition files in. The five bytes the code page leaves
// unassigned stand for the C1 character of the same number, as Windows reads
// them, so that every byte comes back as it was.

// The character of one byte.
char16_t fromWindows1254(unsigned char byte);
// The byte of a character, when the code page has it.
std::optional<char> toWindows1254(char16_t ch);

QString fromWindows1254(const QByteArray& bytes);
// A character the code page lacks becomes '?', as Windows writes it.
QByteArray toWindows1254(const QString& text);

} // namespace vesikon
