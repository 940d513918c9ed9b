// SPDX-License-Identifier: Apache-2.0
#include "ConnectionString.h"

#include <QRegularExpression>
#include <array>

namespace vesikon {
namespace {

// Synonyms of the properties the program reads, mapped to one name.
QString canonicalKey(QStringView key)
{
    struct Synonym {
        QStringView alias;
        QStringView canonical;
    };
    static constexpr std::array<Synonym, 11> synonyms{{
        {u"Server", u"Data Source"},
        {u"Address", u"Data Source"},
        {u"Addr", u"Data Source"},
        {u"Network Address", u"Data Source"},
        {u"Host", u"Data Source"},
        {u"Database", u"Initial Catalog"},
        {u"UID", u"User ID"},
        {u"User", u"User ID"},
        {u"User Name", u"User ID"},
        {u"PWD", u"Password"},
        {u"Pass", u"Password"},
    }};
    QString simplified = key.toString().simplified();
    for (const Synonym& s : synonyms) {
        if (simplified.compare(s.alias, Qt::CaseInsensitive) == 0)
            return s.canonical.toString();
    }
    return simplified;
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

ConnectionString ConnectionString::parse(const QString& text)
{
    ConnectionString cs;
    cs.text_ = text;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Key: up to "=", where "==" stands for a literal "=".
        QString key;
        while (i < n && text[i] != u';') {
            if (text[i] == u'=') {
                if (i + 1 < n && text[i + 1] == u'=') {
                    key += u'=';
                    i += 2;
                    continue;
                }
                break;
            }
            key += text[i++];
        }
        if (i >= n || text[i] == u';') {
            ++i; // a property without "=" carries nothing
            continue;
        }
        ++i; // "="
        while (i < n && isSpace(text[i]))
            ++i;
        Property p;
        p.key = canonicalKey(key);
        p.valueStart = i;
        if (i < n && (text[i] == u'"' || text[i] == u'\'' || text[i] == u'{')) {
            const QChar close = text[i] == u'{' ? QChar(u'}') : text[i];
            ++i;
            p.valueStart = i;
            while (i < n) {
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        p.value += close;
                        i += 2;
                        continue;
                    }
                    break;
                }
                p.value += text[i++];
            }
            p.valueLength = i - p.valueStart;
            if (i < n)
                ++i; // closing quote
            while (i < n && text[i] != u';')
                ++i;
        } else {
            while (i < n && text[i] != u';')
                ++i;
            p.value = text.mid(p.valueStart, i - p.valueStart).trimmed();
            p.valueLength = i - p.valueStart;
        }
        ++i; // ";"
        if (!p.key.isEmpty())
            cs.properties_.append(p);
    }
    return cs;
}

QString ConnectionString::value(QStringView key) const
{
    const QString wanted = canonicalKey(key);
    for (auto it = properties_.crbegin(); it != properties_.crend(); ++it) {
        if (it->key.compare(wanted, Qt::CaseInsensitive) == 0)
            return it->value;
    }
    return {};
}

bool ConnectionString::contains(QStringView key) const
{
    const QString wanted = canonicalKey(key);
    for (const Property& p : properties_) {
        if (p.key.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString ConnectionString::redacted() const
{
    QString out = text_;
    // Replace from the end so that earlier positions stay valid.
    for (auto it = properties_.crbegin(); it != properties_.crend(); ++it) {
        const bool secret = it->key.compare(u"Password", Qt::CaseInsensitive) == 0 ||
                            it->key.contains(u"Password", Qt::CaseInsensitive);
        if (secret && it->valueLength > 0)
            out.replace(it->valueStart, it->valueLength, QStringLiteral("***"));
    }
    return out;
}

QString ConnectionString::hidePassword(QString message)
{
    // A property whose name holds "Password" or is one of its synonyms,
    // then "=", then the value: quoted, braced or up to ";" or the line end.
    static const QRegularExpression property(
        QStringLiteral(R"((?<![\w ])((?:[\w :]*password|pwd|pass)\s*=\s*))"
                       R"(("(?:[^"]|"")*"|'(?:[^']|'')*'|\{(?:[^}]|\}\})*\}|[^;\r\n]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = property.globalMatch(message);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(message).mid(last, m.capturedStart(2) - last);
        const QString value = m.captured(2);
        const bool empty = value.isEmpty() || value == u"\"\"" || value == u"''" || value == u"{}";
        out += empty ? value : QStringLiteral("***");
        last = m.capturedEnd(2);
    }
    out += QStringView(message).mid(last);
    return out;
}

} // namespace vesikon
