// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace vesikon {

// A settings file as the lines it holds, with the semantics of the Windows
// private-profile functions: section and key names compared without regard to
// case (the Turkish i's included), values as text, the first of duplicate
// keys and sections found first. Every line is kept, also those no key is
// read from (comments, lines without "=", keys before any section, duplicate
// sections), so that writing a value changes that value and nothing else.
class IniDocument {
public:
    enum class Encoding {
        Utf8,        // without a byte-order mark: the form the program writes
        Utf8Marked,  // read; written back without the mark
        Utf16LE,     // with a byte-order mark, as Windows editors save "Unicode"
        Utf16BE,     // with a byte-order mark
        Windows1254, // the Turkish ANSI code page the Windows program wrote in
    };

    // A line that could not be read: a NUL or other control character, or
    // bytes that are no text in the file's encoding.
    struct BadLine {
        int number = 0; // 1-based
        QString reason; // Turkish, for the clerk
    };

    // Decodes `bytes`: a byte-order mark names UTF-8 or UTF-16; without one
    // the file is UTF-8, or Windows-1254 when it holds bytes that are no
    // UTF-8 and no character that is. Never fails: what cannot be read is
    // listed in badLines() and left out of every lookup.
    static IniDocument parse(const QByteArray& bytes);

    // The file's bytes: each line in the encoding it was read in, with its
    // own line end. Windows-1254 text holding a character that the code page
    // lacks is written as UTF-8.
    QByteArray serialize() const;

    Encoding encoding() const { return encoding_; }
    const QList<BadLine>& badLines() const { return badLines_; }
    bool isClean() const { return badLines_.isEmpty(); }

    // The whole text as read (a line that could not be read shows U+FFFD
    // where its bad characters are), line ends as "\n".
    QString text() const;

    // The value of (section, key), trimmed; nullopt when missing.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // True when the line that would hold (section, key) is one that could not
    // be read: read without its bad characters it names that key (or, when no
    // line names it, a bad line mentions the key's name), and no readable
    // line of the section holds it before. The value such a line holds is
    // unknown, so no default may stand in for it.
    bool keyLineUnreadable(const QString& section, const QString& key) const;

    // Sets (section, key): the existing line keeps its spelling and spacing
    // before the value; a new key goes to the end of the first section of
    // that name; a new section to the end of the file. Returns false, and
    // changes nothing, when a name or the value would not read back the same
    // (a line break, a NUL, "=" in a key, "]" in a section).
    bool setValue(const QString& section, const QString& key, const QString& value);

    // Lines of `text` (the settings window's editor), to be written in the
    // encoding and with the line end of `like`.
    static IniDocument fromText(const QString& text, const IniDocument& like);

private:
    enum class Kind { Other, Blank, Section, Key };
    struct Line {
        QString text;
        QString end; // "\r\n", "\n", "\r", or empty for a last line without one
        Kind kind = Kind::Other;
        QString folded;     // section or key name, folded for comparison
        int valueStart = 0; // keys: where the value begins in `text`
        bool bad = false;
    };

    void classify(Line& line) const;
    int findKey(const QString& section, const QString& key) const;
    QString newline() const;

    Encoding encoding_ = Encoding::Utf8;
    QList<Line> lines_;
    QList<BadLine> badLines_;
};

// Upper-cases a section or key name the way the settings file compares them,
// letting İ, I, i and ı meet.
QString foldSettingName(QStringView name);

} // namespace vesikon
