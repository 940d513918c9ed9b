// SPDX-License-Identifier: Apache-2.0
#include "IniDocument.h"

#include "CodePage1254.h"

#include <QStringDecoder>
#include <array>

namespace vesikon {
namespace {

bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    const QString ignored = decoder(bytes);
    return !decoder.hasError();
}

// True when `bytes` hold at least one well-formed multi-byte UTF-8 sequence:
// then bytes that are no UTF-8 are damage, not another code page.
bool hasUtf8Sequence(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        int follow = 0;
        if ((p[i] & 0xE0) == 0xC0 && p[i] >= 0xC2)
            follow = 1;
        else if ((p[i] & 0xF0) == 0xE0)
            follow = 2;
        else if ((p[i] & 0xF8) == 0xF0 && p[i] <= 0xF4)
            follow = 3;
        if (follow == 0 || i + follow >= n)
            continue;
        bool ok = true;
        for (int k = 1; k <= follow; ++k)
            ok = ok && (p[i + k] & 0xC0) == 0x80;
        if (ok && isUtf8(bytes.mid(i, follow + 1)))
            return true;
    }
    return false;
}

struct RawLine {
    QString text;
    QString end;
    QString badReason;
};

// Splits at "\r\n", "\n" and "\r"; `unit(i)` gives the i-th code unit.
template <typename Unit>
QList<std::pair<qsizetype, qsizetype>> lineSpans(qsizetype count, Unit unit, QList<QString>* ends)
{
    QList<std::pair<qsizetype, qsizetype>> spans;
    qsizetype start = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const auto c = unit(i);
        if (c != '\n' && c != '\r')
            continue;
        spans.append({start, i - start});
        if (c == '\r' && i + 1 < count && unit(i + 1) == '\n') {
            ends->append(QStringLiteral("\r\n"));
            ++i;
        } else {
            ends->append(c == '\n' ? QStringLiteral("\n") : QStringLiteral("\r"));
        }
        start = i + 1;
    }
    if (start < count) {
        spans.append({start, count - start});
        ends->append(QString());
    }
    return spans;
}

QList<RawLine> decodeEightBit(const QByteArray& bytes, IniDocument::Encoding encoding)
{
    QList<QString> ends;
    const auto spans = lineSpans(
        bytes.size(), [&](qsizetype i) { return bytes.at(i); }, &ends);
    QList<RawLine> lines;
    lines.reserve(spans.size());
    for (qsizetype n = 0; n < spans.size(); ++n) {
        const QByteArray part = bytes.mid(spans[n].first, spans[n].second);
        RawLine line;
        line.end = ends[n];
        if (encoding == IniDocument::Encoding::Windows1254) {
            line.text.reserve(part.size());
            for (const char b : part)
                line.text += QChar(fromWindows1254(static_cast<unsigned char>(b)));
        } else {
            QStringDecoder decoder(QStringConverter::Utf8,
                                   QStringConverter::Flag::Stateless |
                                       QStringConverter::Flag::ConvertInitialBom);
            line.text = decoder(part);
            if (decoder.hasError())
                line.badReason = QStringLiteral("UTF-8 olmayan bayt");
        }
        lines.append(line);
    }
    return lines;
}

QList<RawLine> decodeUtf16(const QByteArray& bytes, bool littleEndian)
{
    const qsizetype count = bytes.size() / 2;
    QString units(count, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < count; ++i) {
        const unsigned char a = p[2 * i];
        const unsigned char b = p[2 * i + 1];
        units[i] = QChar(littleEndian ? char16_t(a | b << 8) : char16_t(a << 8 | b));
    }
    QList<QString> ends;
    const auto spans = lineSpans(
        count, [&](qsizetype i) { return units.at(i).unicode(); }, &ends);
    QList<RawLine> lines;
    lines.reserve(spans.size() + 1);
    for (qsizetype n = 0; n < spans.size(); ++n) {
        RawLine line;
        line.text = units.mid(spans[n].first, spans[n].second);
        line.end = ends[n];
        for (qsizetype i = 0; i < line.text.size(); ++i) {
            const QChar c = line.text.at(i);
            if (c.isHighSurrogate() && i + 1 < line.text.size() &&
                line.text.at(i + 1).isLowSurrogate()) {
                ++i;
            } else if (c.isSurrogate()) {
                line.badReason = QStringLiteral("UTF-16 olmayan karakter");
                break;
            }
        }
        lines.append(line);
    }
    if (bytes.size() % 2 != 0) {
        // A file cut in the middle of a character.
        if (lines.isEmpty() || !lines.last().end.isEmpty())
            lines.append(RawLine{});
        lines.last().badReason = QStringLiteral("yarım kalmış karakter");
    }
    return lines;
}

// Why a line of text is no settings line, or empty when it is one.
QString badCharacterReason(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0)
            return QStringLiteral("NUL karakteri");
        if ((u < 0x20 && u != u'\t') || u == 0x7F)
            return QStringLiteral("denetim karakteri");
        if (u == 0xFFFD)
            return QStringLiteral("bozuk karakter");
    }
    return {};
}

bool hasLineBreakOrControl(QStringView text)
{
    for (const QChar c : text) {
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F || c.isSurrogate())
            return true;
    }
    return false;
}

// The characters of a line that could not be read that are text: what the
// line says once its NULs, control characters and undecodable bytes are
// dropped (a UTF-16 file read as 8-bit text gives its words back so).
QString readableCharacters(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0x7F || u == 0xFFFD || c.isSurrogate())
            continue;
        kept += c;
    }
    return kept;
}

} // namespace

QString foldSettingName(QStringView name)
{
    QString folded;
    folded.reserve(name.size());
    for (const QChar ch : name.trimmed()) {
        switch (ch.unicode()) {
        case u'i':
        case u'I':
        case 0x0130: // İ
        case 0x0131: // ı
            folded += u'I';
            break;
        default:
            folded += ch.toUpper();
        }
    }
    return folded;
}

IniDocument IniDocument::parse(const QByteArray& bytes)
{
    IniDocument doc;
    QList<RawLine> raw;
    if (bytes.startsWith("\xFF\xFE")) {
        doc.encoding_ = Encoding::Utf16LE;
        raw = decodeUtf16(bytes.mid(2), true);
    } else if (bytes.startsWith("\xFE\xFF")) {
        doc.encoding_ = Encoding::Utf16BE;
        raw = decodeUtf16(bytes.mid(2), false);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        doc.encoding_ = Encoding::Utf8Marked;
        raw = decodeEightBit(bytes.mid(3), doc.encoding_);
    } else {
        // A file from the Windows program is in its ANSI code page; a UTF-8
        // file with a damaged byte stays UTF-8, the damage reported.
        doc.encoding_ =
            isUtf8(bytes) || hasUtf8Sequence(bytes) ? Encoding::Utf8 : Encoding::Windows1254;
        raw = decodeEightBit(bytes, doc.encoding_);
    }
    doc.lines_.reserve(raw.size());
    for (qsizetype n = 0; n < raw.size(); ++n) {
        Line line;
        line.text = raw[n].text;
        line.end = raw[n].end;
        QString reason = raw[n].badReason;
        if (reason.isEmpty())
            reason = badCharacterReason(line.text);
        if (!reason.isEmpty()) {
            line.bad = true;
            doc.badLines_.append(BadLine{int(n) + 1, reason});
        } else {
            doc.classify(line);
        }
        doc.lines_.append(line);
    }
    return doc;
}

bool IniDocument::keyLineUnreadable(const QString& section, const QString& key) const
{
    if (badLines_.isEmpty())
        return false;
    const QString wantedSection = foldSettingName(section);
    const QString wantedKey = foldSettingName(key);
    // Keys below a section line that could not be read may be the section's
    // whatever its damaged name reads as.
    bool inSection = false;
    bool sectionBad = false;
    for (const Line& line : lines_) {
        Line read = line;
        if (line.bad) {
            read.text = readableCharacters(line.text);
            classify(read);
        }
        if (read.kind == Kind::Section) {
            inSection = read.folded == wantedSection;
            sectionBad = line.bad;
        } else if (read.kind == Kind::Key && (inSection || sectionBad) &&
                   read.folded == wantedKey) {
            return line.bad || sectionBad;
        }
    }
    // No line names the key where it belongs: a bad line that mentions it
    // (a section line damaged beyond reading above it) may hold it.
    for (const Line& line : lines_) {
        if (line.bad && foldSettingName(readableCharacters(line.text)).contains(wantedKey))
            return true;
    }
    return false;
}

void IniDocument::classify(Line& line) const
{
    const QStringView t = QStringView(line.text).trimmed();
    line.kind = Kind::Other;
    if (t.isEmpty()) {
        line.kind = Kind::Blank;
        return;
    }
    if (t.startsWith(u';') || t.startsWith(u'#'))
        return;
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close > 1 && !t.mid(1, close - 1).trimmed().isEmpty()) {
            line.kind = Kind::Section;
            line.folded = foldSettingName(t.mid(1, close - 1));
        }
        return;
    }
    const qsizetype eq = line.text.indexOf(u'=');
    if (eq <= 0)
        return;
    const QStringView name = QStringView(line.text).left(eq).trimmed();
    if (name.isEmpty())
        return;
    line.kind = Kind::Key;
    line.folded = foldSettingName(name);
    qsizetype start = eq + 1;
    while (start < line.text.size() &&
           (line.text.at(start) == u' ' || line.text.at(start) == u'\t'))
        ++start;
    line.valueStart = int(start);
}

QByteArray IniDocument::serialize() const
{
    QString all;
    for (const Line& line : lines_)
        all += line.text + line.end;
    switch (encoding_) {
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool little = encoding_ == Encoding::Utf16LE;
        QByteArray out;
        out.reserve(2 + all.size() * 2);
        out.append(little ? "\xFF\xFE" : "\xFE\xFF", 2);
        for (const QChar c : std::as_const(all)) {
            const char16_t u = c.unicode();
            const char lo = char(u & 0xFF);
            const char hi = char(u >> 8);
            out.append(little ? lo : hi);
            out.append(little ? hi : lo);
        }
        return out;
    }
    case Encoding::Windows1254: {
        QByteArray out;
        out.reserve(all.size());
        for (const QChar c : std::as_const(all)) {
            const std::optional<char> b = toWindows1254(c.unicode());
            if (!b)
                return all.toUtf8();
            out.append(*b);
        }
        return out;
    }
    case Encoding::Utf8:
    case Encoding::Utf8Marked:
        break;
    }
    return all.toUtf8();
}

QString IniDocument::text() const
{
    QString all;
    for (const Line& line : lines_) {
        QString shown = line.text;
        if (line.bad) {
            for (QChar& c : shown) {
                if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F || c.isSurrogate())
                    c = QChar(0xFFFD);
            }
        }
        all += shown;
        if (!line.end.isEmpty())
            all += u'\n';
    }
    return all;
}

int IniDocument::findKey(const QString& section, const QString& key) const
{
    const QString wantedSection = foldSettingName(section);
    const QString wantedKey = foldSettingName(key);
    bool inSection = false;
    for (int i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Section)
            inSection = line.folded == wantedSection;
        else if (inSection && line.kind == Kind::Key && line.folded == wantedKey)
            return i;
    }
    return -1;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const int i = findKey(section, key);
    if (i < 0)
        return std::nullopt;
    const Line& line = lines_[i];
    return line.text.mid(line.valueStart).trimmed();
}

QString IniDocument::newline() const
{
    for (const Line& line : lines_) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QStringLiteral("\n");
}

bool IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (s.isEmpty() || s.contains(u']') || hasLineBreakOrControl(s))
        return false;
    if (k.isEmpty() || k.contains(u'=') || k.startsWith(u'[') || k.startsWith(u';') ||
        k.startsWith(u'#') || hasLineBreakOrControl(k))
        return false;
    if (hasLineBreakOrControl(value))
        return false;

    const int existing = findKey(s, k);
    if (existing >= 0) {
        Line& line = lines_[existing];
        line.text = line.text.left(line.valueStart) + value;
        return true;
    }

    const QString end = newline();
    Line keyLine;
    keyLine.text = k + u'=' + value;
    keyLine.end = end;
    classify(keyLine);

    const QString wantedSection = foldSettingName(s);
    int header = -1;
    for (int i = 0; i < lines_.size() && header < 0; ++i) {
        if (lines_[i].kind == Kind::Section && lines_[i].folded == wantedSection)
            header = i;
    }
    if (header >= 0) {
        int sectionEnd = header + 1;
        while (sectionEnd < lines_.size() && lines_[sectionEnd].kind != Kind::Section)
            ++sectionEnd;
        int at = header + 1;
        for (int i = header + 1; i < sectionEnd; ++i) {
            if (lines_[i].kind != Kind::Blank)
                at = i + 1;
        }
        if (lines_[at - 1].end.isEmpty())
            lines_[at - 1].end = end;
        lines_.insert(at, keyLine);
        return true;
    }

    if (!lines_.isEmpty()) {
        if (lines_.last().end.isEmpty())
            lines_.last().end = end;
        if (lines_.last().kind != Kind::Blank) {
            Line blank;
            blank.end = end;
            blank.kind = Kind::Blank;
            lines_.append(blank);
        }
    }
    Line headerLine;
    headerLine.text = u'[' + s + u']';
    headerLine.end = end;
    classify(headerLine);
    lines_.append(headerLine);
    lines_.append(keyLine);
    return true;
}

IniDocument IniDocument::fromText(const QString& text, const IniDocument& like)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    const QString end = like.newline();
    QString withEnds;
    if (end != u"\n")
        withEnds = QString(normalised).replace(u'\n', end);
    else
        withEnds = normalised;
    IniDocument doc = parse(withEnds.toUtf8());
    doc.encoding_ = like.encoding_ == Encoding::Utf8Marked ? Encoding::Utf8 : like.encoding_;
    return doc;
}

} // namespace vesikon
