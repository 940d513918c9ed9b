// SPDX-License-Identifier: Apache-2.0
#include "TurkishCard.h"

#include "Aligner.h"
#include "CardVocabulary.h"
#include "TemplateScorer.h"
#include "app/ProgramState.h"

#include <QRegularExpression>

namespace vesikon {

// clang-format off
const std::array<QStringView, 28> MaleNameParts{
    u"KEMAL", u"ALİ", u"MERT", u"OSMAN", u"MEHMET", u"KADİR", u"HAKAN", u"AHMET", u"VELİ", u"HASAN",
    u"ATAKAN", u"ŞABAN", u"ABDUL", u"CEM", u"MUSTA", u"BAR", u"ER", u"CÜNEYT", u"LEVENT", u"FARUK",
    u"FATİH", u"HALİL", u"KAZ", u"METE", u"MURAT", u"NİHAT", u"AYKUT", u"ONUR"};

const std::array<QStringView, 19> FemaleNameParts{
    u"AYŞE", u"CANAN", u"BERNA", u"DENİZ", u"HATİCE", u"SERAP", u"ZEYNEP", u"SULTAN", u"HÜLYA",
    u"DİLEK", u"ELİF", u"YASEMİN", u"İREM", u"FİLİZ", u"ESRA", u"YAĞMUR", u"RAHİME", u"EMİNE", u"ÖZLEM"};
// clang-format on

namespace {

// A character OCR tends to read in place of a digit, and that digit.
QChar digitFor(QChar c)
{
    switch (c.unicode()) {
    case u'Q':
    case u'O':
        return u'0';
    case u'I':
    case u'l':
        return u'1';
    case u'Z':
        return u'2';
    case u'S':
        return u'5';
    case u'G':
        return u'6';
    case u'B':
        return u'8';
    default:
        return c;
    }
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A digit read in place of a capital letter, and that letter; 0 and 1 stand
// for more than one letter and have none.
QChar letterFor(QChar c)
{
    switch (c.unicode()) {
    case u'2':
        return u'Z';
    case u'5':
        return u'S';
    case u'6':
        return u'G';
    case u'8':
        return u'B';
    default:
        return c;
    }
}

bool keptByDigitFilter(QChar c)
{
    return isDigit(c) || c == u'.' || c == u'/' || c == u'-';
}

// Writes a corrected value into its field, its note into the outcome.
void apply(Reading& r, Field field, const CorrectedValue& value, SideOutcome& outcome)
{
    r.setText(field, value.text);
    if (value.marked)
        r.setMarked(field, true);
    if (!value.note.isEmpty())
        outcome.corrections.append(fieldNote(field, value.note));
}

// The number fields of the card's sides.
bool isNumberField(Field field)
{
    switch (field) {
    case Field::EDIT_TCNO:
    case Field::EDIT_DOGUMTARIHI:
    case Field::EDIT_SERINO:
    case Field::EDIT_NKO_CILTNO:
    case Field::EDIT_NKO_AILESIRANO:
    case Field::EDIT_NKO_SIRANO:
        return true;
    default:
        return false;
    }
}

// The template's words put into their fields; a number field whose window
// caught more than one word (the number and the caption of the row below)
// keeps the word that has the number's shape best, the last of equals.
void fillCardFields(const SScanInfos& templ, const SWords& words, Reading& r)
{
    const AnchorResult at = FindBestAnchor(templ, words);
    FillTargets(templ, words, at.wordIndex, at.entryIndex, r);
    for (size_t entry = 0; entry < templ.size(); ++entry) {
        if (!isNumberField(templ[entry].target))
            continue;
        const std::vector<size_t> found =
            WordsAtEntry(templ, words, at.wordIndex, at.entryIndex, entry);
        if (found.size() < 2)
            continue;
        size_t best = found.front();
        double bestScore = -1.0;
        for (size_t k : found) {
            const double score = PatternScore(*templ[entry].ptrn, words[k].text);
            if (score >= bestScore) {
                best = k;
                bestScore = score;
            }
        }
        r.setText(templ[entry].target, words[best].text);
    }
}

// The names with the Turkish letters the OCR lost put back by the name
// list, and the place of birth by the place list (before the sex is guessed
// from the given name).
void restoreFrontNames(Reading& r, SideOutcome& outcome)
{
    for (Field f : {Field::EDIT_SOYADI, Field::EDIT_ADI, Field::EDIT_BABAADI, Field::EDIT_ANAADI})
        apply(r, f, RestoreName(r.text(f), programNameList()), outcome);
    apply(r, Field::EDIT_DOGUMYERI,
          RestorePlaceName(r.text(Field::EDIT_DOGUMYERI), programPlaceList()), outcome);
}

// The civil registry's province and district from the official lists (the
// template may have put the line holding both into both fields), and the
// quarter or village from theirs, and the blood group from its closed set.
// The marital status keeps the text the template placed.
void restoreBackPlaces(Reading& r, SideOutcome& outcome)
{
    const PlaceFields places = SplitProvinceAndDistrict(
        r.text(Field::EDIT_NKO_IL), r.text(Field::EDIT_NKO_ILCE), programPlaceList());
    apply(r, Field::EDIT_NKO_IL, places.province, outcome);
    apply(r, Field::EDIT_NKO_ILCE, places.district, outcome);
    apply(r, Field::EDIT_NKO_MAHALLEKOY,
          RestoreQuarterName(r.text(Field::EDIT_NKO_MAHALLEKOY), programQuarterList()), outcome);
    apply(r, Field::EDIT_KANGRUBU, BloodGroup(r.text(Field::EDIT_KANGRUBU)), outcome);
}

} // namespace

QString DigitFilter(QStringView text)
{
    // Replacing everything else by a space and then removing the spaces
    // comes to dropping it.
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const QChar d = digitFor(c);
        if (keptByDigitFilter(d))
            out.append(d);
    }
    return out;
}

QString FormatDateDigits(QStringView text, const QString& separator)
{
    QString out;
    int digits = 0;
    for (QChar c : text) {
        if (!isDigit(c))
            continue;
        out.append(c);
        ++digits;
        if (digits == 2 || digits == 4)
            out.append(separator);
    }
    return digits == 8 ? out : text.toString();
}

QString DigitsOnly(QStringView text)
{
    QString out;
    for (QChar c : DigitFilter(text))
        if (isDigit(c))
            out.append(c);
    return out;
}

QString SexFromGivenName(QStringView givenName)
{
    for (QStringView part : MaleNameParts)
        if (givenName.contains(part))
            return QStringLiteral("M");
    for (QStringView part : FemaleNameParts)
        if (givenName.contains(part))
            return QStringLiteral("F");
    return {};
}

CorrectedValue CardSeries(QStringView read)
{
    const QString aligned = AlignToClasses(CardSeriesClasses, read);
    QString text = aligned;
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = CharFitsClass(CardSeriesClasses[i], text[i])
                      ? text[i]
                      : (i == 0 ? letterFor(text[i]) : digitFor(text[i]));
    if (text == aligned)
        return {text, false, {}};
    return {text, false, correctionNote(read, text, u"seri biçimi")};
}

QString CardSerialNumber(QStringView read)
{
    static const QRegularExpression caption(QStringLiteral("^\\s*N[Oo0]?\\s*[.:]?\\s*"));
    const QRegularExpressionMatch m = caption.match(read);
    return DigitsOnly(m.hasMatch() ? read.mid(m.capturedLength()) : read);
}

SideOutcome ReadCardFront(const SideInput& side)
{
    Reading& r = side.reading;
    SideOutcome outcome;
    PrepareFrontSide(r, side.options, outcome);
    fillCardFields(templates().FrontCardTemplate, side.words, r);
    restoreFrontNames(r, outcome);

    r.setText(Field::EDIT_DOGUMTARIHI,
              FormatDateDigits(DigitFilter(r.text(Field::EDIT_DOGUMTARIHI)),
                               side.options.dateSeparator));
    r.setText(Field::EDIT_TCNO, DigitFilter(r.text(Field::EDIT_TCNO)));
    apply(r, Field::EDIT_SERI, CardSeries(r.text(Field::EDIT_SERI)), outcome);
    r.setText(Field::EDIT_SERINO, CardSerialNumber(r.text(Field::EDIT_SERINO)));
    r.setText(Field::EDIT_PASS_UYRUK, QStringLiteral("TC"));
    const QString sex = SexFromGivenName(r.text(Field::EDIT_ADI));
    if (!sex.isEmpty())
        r.setText(Field::EDIT_PASS_CINSIYET, sex);
    r.setText(Field::EDIT_BELGETIPI, kTypeTurkishCard.toString());

    PlaceFront(side, outcome);
    return outcome;
}

SideOutcome ReadCardBack(const SideInput& side)
{
    Reading& r = side.reading;
    SideOutcome outcome;
    fillCardFields(templates().BackCardTemplate, side.words, r);
    restoreBackPlaces(r, outcome);
    for (Field f : {Field::EDIT_NKO_CILTNO, Field::EDIT_NKO_AILESIRANO, Field::EDIT_NKO_SIRANO})
        r.setText(f, DigitFilter(r.text(f)));
    r.setText(Field::EDIT_BELGETIPI, kTypeTurkishCard.toString());

    PlaceBack(side, outcome);
    return outcome;
}

} // namespace vesikon
