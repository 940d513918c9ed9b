#include "ConnectionString.h"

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

QString ConnectionString::hidePassword(QString message) const
{
    for (const Property& p : properties_) {
        const bool secret = p.key.contains(u"Password", Qt::CaseInsensitive);
        if (secret && !p.value.isEmpty())
            message.replace(p.value, QStringLiteral("***"));
    }
    return message;
}

} // namespace vesikon
