// SPDX-License-Identifier: Apache-2.0
#pragma once

// The closed vocabularies of the Turkish identity cards and the rules that
// put a read value right by them: given names and surnames whose dots,
// breves or cedillas the OCR lost (ERDOGAN -> ERDOĞAN), the blood group
// ("ARH-" -> "A RH-"), the province and district of the civil registry entry
// (read as one phrase into both fields), and a word the template cut in two
// ("ÇUKU RÖREN"). Each rule takes the read text and returns the value with
// its mark and a note for the read's listing ("ELIF → ELİF (ad listesi)"),
// so that the clerk can see what was changed and why. A value the lists do
// not know stays as read.

#include "app/Fields.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace vesikon {

// Capitals as a Turkish text writes them: i -> İ, ı -> I.
QString turkishUpper(QStringView text);

// A word with the marks OCR tends to lose taken off its Turkish letters
// (İ Ş Ğ Ü Ö Ç -> I S G U O C).
QString withoutTurkishMarks(QStringView word);

// A set of words in Turkish capitals, looked up as read or with lost marks
// put back.
class WordList {
public:
    WordList() = default;
    explicit WordList(const QStringList& words);

    bool contains(QStringView word) const { return words_.contains(word.toString()); }
    // The known words that `read` becomes when marks are put back on some
    // of its letters (the word itself excluded).
    QStringList withMarksRestored(QStringView read) const;
    bool isEmpty() const { return words_.isEmpty(); }

private:
    QSet<QString> words_;
    QHash<QString, QStringList> byBareForm_;
};

struct Province {
    QString name;
    QStringList districts;
};

// Turkey's provinces with their districts.
class PlaceList {
public:
    PlaceList() = default;
    explicit PlaceList(std::vector<Province> provinces);

    const std::vector<Province>& provinces() const { return provinces_; }
    const WordList& provinceNames() const { return provinceNames_; }
    const WordList& districtNames() const { return districtNames_; }
    const Province* province(QStringView name) const;

private:
    std::vector<Province> provinces_;
    WordList provinceNames_;
    WordList districtNames_;
};

// The lists the program carries (loaded once from its resources).
const WordList& programNameList();
const PlaceList& programPlaceList();
const WordList& programQuarterList(); // quarters (mahalle) and villages (köy)
// Loads the lists ahead of the first card read, which would otherwise wait
// for them.
void loadCardVocabulary();

// What a rule made of a read value.
struct CorrectedValue {
    QString text;
    bool marked = false;
    QString note; // empty when the value stands as read

    friend bool operator==(const CorrectedValue&, const CorrectedValue&) = default;
};

// The note of a change, as the listing shows it: "ELIF → ELİF (ad listesi)".
QString correctionNote(QStringView from, QStringView to, QStringView reason);

// The note of a field's change with the field's caption before it:
// "Adı: ELIF → ELİF (ad listesi)".
QString fieldNote(Field field, const QString& note);

// A name field (one or more words): each word not in `names` whose marks,
// put back, make exactly one known name takes that name; up to four pieces
// of a word the template or the OCR split are joined when the joined word is
// known and no piece is; a bar read among the letters counts as the letter
// I. A word that is known as read, or unknown either way, or that could
// become more than one known name, stays as read. Never marked by this rule.
CorrectedValue RestoreName(QStringView read, const WordList& names);

// The blood group from its closed set {0, A, B, AB} x {RH+, RH-}, written
// "A RH-": spaces, the letter O for the zero and a "*" read for "+" are put
// right. A value that is not in the set after that is kept and marked; an
// empty one stays empty.
CorrectedValue BloodGroup(QStringView read);

// The province and district fields of the card's back. The template may
// have put the whole line ("KAHRAMANMARAŞ _ ELBiSTAN") into both: the
// province is the province named in the province field (or, failing that,
// in the district field, or failing that the one province the province
// field is close to: a letter or two misread), and the district a district
// of that province named in the district field (or after the province in
// the province field), or else the one district of that province the
// district field is close to. Names are written as the list writes them. A
// field whose text names no known place stays as read; the district field
// is marked too when a province was found and the field holds no district
// of it, nor is close to exactly one.
struct PlaceFields {
    CorrectedValue province;
    CorrectedValue district;
};
PlaceFields SplitProvinceAndDistrict(QStringView province, QStringView district,
                                     const PlaceList& places);

// A place of birth: a district or province name put right by the list, as
// RestoreName does for names.
CorrectedValue RestorePlaceName(QStringView read, const PlaceList& places);

// A quarter or village of the civil registry entry ("ÇUKU RÖREN" ->
// "ÇUKURÖREN"), put right by the list of quarters and villages as
// RestoreName does for names.
CorrectedValue RestoreQuarterName(QStringView read, const WordList& quarters);

} // namespace vesikon
