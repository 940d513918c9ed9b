// SPDX-License-Identifier: Apache-2.0
// The texts of the fields a zone gives: names, dates, nationality.
#include "ZoneDocument.h"

namespace vesikon {

QString RemoveSpaces(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c != u' ')
            out.append(c);
    return out;
}

MrzNames SplitMrzNames(QStringView s)
{
    MrzNames names;
    const qsizetype n = s.size();
    const auto spaced = [](QChar c) { return c == u'<' ? QChar(u' ') : c; };

    // Index p (0-based) runs over all but the last character; a "<<" ends
    // the surname, and the given names start at its first "<".
    qsizetype p = 0;
    for (; p < n - 1; ++p) {
        if (s[p] == u'<' && s[p + 1] == u'<')
            break;
        names.surname.append(spaced(s[p]));
    }
    // Without a "<<" the loop leaves p at the last character, which alone
    // becomes the given names.
    for (qsizetype q = p; q < n; ++q)
        names.givenNames.append(spaced(s[q]));

    if (names.givenNames.isEmpty())
        return names;
    qsizetype first = 0;
    while (first < names.givenNames.size() && names.givenNames[first] == u' ')
        ++first;
    qsizetype last = names.givenNames.size();
    while (last > first && names.givenNames[last - 1] == u' ')
        --last;
    names.givenNames = names.givenNames.mid(first, last - first);
    return names;
}

namespace {

QString mrzDate(QStringView s, const QString& sep, QStringView century)
{
    return s.mid(4, 2).toString() + sep + s.mid(2, 2).toString() + sep + century.toString() +
           s.left(2).toString();
}

} // namespace

QString MrzBirthDate(QStringView s, const QString& sep)
{
    bool ok = false;
    int year = s.left(2).toInt(&ok);
    if (!ok)
        year = 19;
    return mrzDate(s, sep, year <= 20 ? u"20" : u"19");
}

QString MrzExpiryDate(QStringView s, const QString& sep)
{
    return mrzDate(s, sep, u"20");
}

QString GermanNationality(QStringView code)
{
    QString nationality = code.toString().remove(u'<');
    return nationality == u"D" ? QStringLiteral("DEU") : nationality;
}

} // namespace vesikon
