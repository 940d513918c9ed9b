// SPDX-License-Identifier: Apache-2.0
// The shapes the front prints its values in, and what a value read in
// one of them stands for.
#include "CardVocabulary.h"
#include "FieldChecks.h"
#include "TurkishCard.h"
#include "TurkishIdCardDetail.h"

#include <QStringList>
#include <algorithm>

namespace vesikon::turkish_id::detail {
namespace {

// What a character read in a letter place stands for. A digit the engine
// reads for one letter alone is that letter; one it reads for several is
// the likeliest of them, in doubt (0 for O or D, 1 for I or L, 4 for A or
// H, 6 for G or a blurred E, 7 for Z or T, 8 for B or a blurred E, £ for E
// or F). The serial is written in the Latin capitals without marks. An
// engine takes a soft H for an M and back now and then: either is in doubt,
// which the back's zone settles when both sides are read.
QChar letterFor(QChar c, bool& doubtful)
{
    static const QStringView sure = u"25$İÖÜŞÇĞ¥", sureLetters = u"ZSSIOUSCGY";
    if (c == u'H' || c == u'M')
        doubtful = true;
    static const QStringView unsure = u"014678|£", unsureLetters = u"OIAGZBIE";
    if (const qsizetype k = sure.indexOf(c); k >= 0)
        return sureLetters[k];
    if (const qsizetype k = unsure.indexOf(c); k >= 0) {
        doubtful = true;
        return unsureLetters[k];
    }
    return c;
}

// What a character read in a digit place stands for: the letters an engine
// reads for a digit, each for one digit alone (A for 4 in doubt: H looks
// like it as well).
QChar digitForPlace(QChar c, bool& doubtful)
{
    static const QStringView sure = u"OQDIL|ZSG$B", sureDigits = u"00011125658";
    if (const qsizetype k = sure.indexOf(c); k >= 0)
        return sureDigits[k];
    if (c == u'A') {
        doubtful = true;
        return u'4';
    }
    return c;
}

} // namespace
} // namespace vesikon::turkish_id::detail

namespace vesikon::turkish_id::detail {

QString nameText(const QString& read)
{
    QString out;
    for (QChar c : read) {
        if (c == u'i')
            out += u'İ';
        else if (c == u'ı')
            out += u'I';
        else
            out += c.isLetter() ? c.toUpper() : QChar(u' ');
    }
    return out.simplified();
}

int digitCount(QStringView text)
{
    return int(
        std::count_if(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }));
}

SerialRead serialNumber(const QString& read)
{
    SerialRead serial;
    QString& s = serial.text;
    s = read.toUpper();
    s.remove(u' ');
    const QStringView kLetterPlaces = u"LDDLDDDDD";
    if (s.size() != kLetterPlaces.size())
        return serial;
    serial.fits = true;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (kLetterPlaces[i] == u'L') {
            s[i] = letterFor(s[i], serial.doubtful);
            serial.fits = serial.fits && s[i] >= u'A' && s[i] <= u'Z';
        } else {
            if (s[i] >= u'0' && s[i] <= u'9')
                ++serial.digitsRead;
            s[i] = digitForPlace(s[i], serial.doubtful);
            serial.fits = serial.fits && s[i] >= u'0' && s[i] <= u'9';
        }
    }
    return serial;
}

QString sexOf(const QString& read)
{
    // A blurred capital is read in lower case now and then ("e/;™m").
    const QString letters = read.toUpper();
    const bool female = letters.contains(u'K') || letters.contains(u'F');
    const bool male = letters.contains(u'E') || letters.contains(u'M');
    if (female == male)
        return {};
    return female ? QStringLiteral("F") : QStringLiteral("M");
}

QString asZoneName(const QString& name)
{
    QString out = name;
    static const QStringView from = u"İŞĞÜÖÇ", to = u"ISGUOC";
    for (QChar& c : out) {
        const qsizetype k = from.indexOf(c);
        if (k >= 0)
            c = to[k];
    }
    return out;
}

bool zoneNameVouched(const QString& name)
{
    const WordList& names = programNameList();
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    return !words.isEmpty() && std::all_of(words.begin(), words.end(), [&](const QString& w) {
        return names.contains(w) && names.withMarksRestored(w).isEmpty();
    });
}

bool knownName(const QString& name)
{
    const WordList& names = programNameList();
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    return !words.isEmpty() && std::all_of(words.begin(), words.end(),
                                           [&](const QString& w) { return names.contains(w); });
}

bool holdsStrayLetters(const QString& name)
{
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    return std::any_of(words.begin(), words.end(), [](const QString& w) {
        return w.size() < 3 && !programNameList().contains(w);
    });
}

bool isDateValue(const QString& text)
{
    const QString digits = DigitsOnly(DigitFilter(text));
    if (text.size() > 12 || digits.size() != 8)
        return false;
    const int day = digits.left(2).toInt(), month = digits.mid(2, 2).toInt(),
              year = digits.right(4).toInt();
    return day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 1900 && year < 2100;
}

int yearOf(const QString& text)
{
    return DigitsOnly(text).right(4).toInt();
}

bool looksLikeName(const QString& text)
{
    bool letters = false;
    for (QChar c : text) {
        if (!c.isLetter() && c != u' ')
            return false;
        letters = letters || c.isLetter();
    }
    return letters;
}

bool mostlyCapitals(const QString& text)
{
    int letters = 0, capitals = 0;
    for (QChar c : text) {
        if (!c.isLetter())
            continue;
        ++letters;
        if (c.isUpper())
            ++capitals;
    }
    return letters > 0 && 3 * capitals >= 2 * letters;
}

bool looksLikePrintedName(const QString& text)
{
    if (!looksLikeName(text))
        return false;
    if (mostlyCapitals(text))
        return true;
    const WordList& names = programNameList();
    const QStringList words = nameText(text).split(u' ', Qt::SkipEmptyParts);
    return !words.isEmpty() && std::all_of(words.begin(), words.end(), [&](const QString& w) {
        return names.contains(w) || !names.withMarksRestored(w).isEmpty();
    });
}

bool dateCharacters(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'.' || c == u' ' || c == u'/' || c == u'-' ||
               c == u',';
    });
}

QString sexByShape(const QString& read)
{
    QString letters;
    bool parted = false;
    QChar first, last;
    for (QChar c : read) {
        if (c.isLetter()) {
            first = first.isNull() ? c : first;
            last = c;
            letters += c.toUpper();
        } else if (!letters.isEmpty() && !c.isSpace()) {
            parted = true;
        }
    }
    // Two letters in lower case with nothing between them are a piece of a
    // word ("em" of a garbled "Doğum"), not the sex a blurred print read so
    // ("e/;™m"; the bar read as a letter, "ElM", parts them as well).
    if (letters.size() == 2 && (first.isLower() || last.isLower()) && !parted)
        return {};
    if (letters.size() == 3 && QStringView(u"IİL").contains(letters[1]))
        letters.remove(1, 1);
    if (letters == u"KF")
        return QStringLiteral("F");
    if (letters == u"EM")
        return QStringLiteral("M");
    return {};
}

bool fitsDateShape(const QString& text)
{
    return isDateValue(text) && DigitsOnly(text).size() == 8 &&
           std::all_of(text.begin(), text.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u' '; });
}

bool fitsFrontShape(Field field, const QString& text)
{
    switch (field) {
    case Field::EDIT_TCNO: {
        const QString digits = DigitsOnly(text);
        return digits.size() == 11 && digits.size() == text.size() && IsTcNumber(digits);
    }
    case Field::EDIT_DOGUMTARIHI:
    case Field::EDIT_PASS_EXPIRE:
        return fitsDateShape(text);
    case Field::EDIT_PASS_CINSIYET:
        return !sexByShape(text).isEmpty();
    case Field::EDIT_PASS_NO:
        return serialNumber(text).fits;
    case Field::EDIT_SOYADI:
    case Field::EDIT_ADI:
        // Nothing in a name's letters tells a misread one: a name read
        // alone is taken only when the name list knows every word of it.
        return looksLikeName(text) && mostlyCapitals(text) &&
               knownName(RestoreName(nameText(text), programNameList()).text);
    default:
        return false;
    }
}

QString frontFieldText(Field field, const QString& text)
{
    switch (field) {
    case Field::EDIT_TCNO:
        return DigitsOnly(text);
    case Field::EDIT_DOGUMTARIHI:
    case Field::EDIT_PASS_EXPIRE:
        return FormatDateDigits(DigitFilter(text), QStringLiteral("."));
    case Field::EDIT_PASS_CINSIYET:
        return sexOf(text);
    case Field::EDIT_PASS_NO:
        return serialNumber(text).text;
    case Field::EDIT_SOYADI:
    case Field::EDIT_ADI:
        return RestoreName(nameText(text), programNameList()).text;
    default:
        return text;
    }
}

} // namespace vesikon::turkish_id::detail
