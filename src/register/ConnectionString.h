// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <utility>

namespace vesikon {

// An ADO-style connection string: "key=value" properties joined by ";".
// Values may be quoted with " or ' (the quote doubled inside) or braced
// {...} (a "}" doubled inside), so that ";" and "=" can stand in them. Keys
// are trimmed and compared without regard to case; synonyms name the same
// property (Server = Data Source, Database = Initial Catalog, UID = User ID,
// PWD = Password); when a key comes twice, the last one wins.
class ConnectionString {
public:
    ConnectionString() = default;
    static ConnectionString parse(const QString& text);

    // The value of `key` (any synonym), empty when absent.
    QString value(QStringView key) const;
    bool contains(QStringView key) const;

    QString provider() const { return value(u"Provider"); }
    QString dataSource() const { return value(u"Data Source"); }
    QString initialCatalog() const { return value(u"Initial Catalog"); }
    QString userId() const { return value(u"User ID"); }
    QString password() const { return value(u"Password"); }

    const QString& text() const { return text_; }
    // The text with every password value replaced by "***": the only form of
    // a connection string that may be logged or shown.
    QString redacted() const;
    // `message` with the value of every password property of a connection
    // string quoted in it ("Password=...", "PWD=...", up to the ";" or the
    // end of the line) replaced by "***". Nothing else of the message is
    // touched: a password that happens to be a word, a number or the user's
    // name leaves the rest of the text as it is.
    static QString hidePassword(QString message);

private:
    struct Property {
        QString key;                               // canonical name
        QString value;                             // unquoted
        qsizetype valueStart = 0, valueLength = 0; // where the value stands in text_
    };
    QString text_;
    QList<Property> properties_;
};

} // namespace vesikon
