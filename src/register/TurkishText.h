// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringView>

namespace vesikon {

// Searching the register ignores case the way the desks' databases did with
// Turkish text: İ/i and I/ı are the same letter in either case. Passport zones
// carry only A-Z, so a name read from a passport ("ALI", "OZTURK") must also
// be found by the clerk's "ali" or "öztürk", and a clerk typing on a keyboard
// without Turkish letters ("ayse") must find "AYŞE": all four i's fold to one
// letter, and a letter with a mark (Ç Ğ Ö Ş Ü, É, Å ...) folds to its base
// letter. Every other character folds by its simple upper-case mapping, one
// UTF-16 unit for one, so that lengths and positions are kept. Folding twice
// gives what folding once gave.
char16_t foldSearchChar(char16_t c);
char32_t foldSearchChar(char32_t c);
QString foldForSearch(QStringView text);

// The escape character of the LIKE patterns the register builds.
inline constexpr char16_t kLikeEscape = u'!';

// `text` as a LIKE pattern that matches it literally anywhere in a value:
// "%" + text with %, _, [ and the escape character escaped + "%".
QString containsPattern(QStringView text);
// text with %, _, [ and the escape character escaped + "%": the entries that
// begin with the text, literally.
QString prefixPattern(QStringView text);

// LIKE matching with the folding above: % any run, _ one character, `escape`
// (0: none) makes the next character literal. UTF-8 in, for SQLite.
bool likeMatchUtf8(const char* pattern, int patternBytes, const char* value, int valueBytes,
                   char32_t escape);

} // namespace vesikon
