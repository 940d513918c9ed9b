#include "ZoneReaders.h"

#include "Aligner.h"
#include "FieldChecks.h"
#include "TemplateScorer.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "ocr/zone/ZoneCheck.h"

#include <algorithm>

namespace vesikon {
namespace {

// Positions count from 1, as on the printed zone: characters a to b.
QString chars(const QString& line, qsizetype a, qsizetype b)
{
    // chars(line2, 11, 13) is mid(10, 3). A line that ends early gives a shorter or empty text.
    return line.mid(a - 1, b - a + 1);
}

QString withoutFillers(QString s)
{
    return s.remove(u'<');
}

} // namespace

// Drops the plain space only; tabs and other white space stay and would count as cells.
QString RemoveSpaces(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c != u' ')
            out.append(c);
    return out;
}

// "YILMAZ<<AYSE<NUR<<<" gives the surname "YILMAZ" and the given names "AYSE NUR". A single "<"
// becomes a space in either part, so "DE<JONG<<" gives "DE JONG".
MrzNames SplitMrzNames(QStringView s)
{
    MrzNames names;
    // Signed, so that for an empty text n - 1 is -1 and the loop below does not run; both names
    // stay empty.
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
    // The given names still begin with the two spaces made from "<<" and end with those of the
    // trailing fillers. If nothing but spaces is left, first reaches the end and the result is
    // empty.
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

// Turns year, month, day round: "850312" with "." and century "19" gives "12.03.1985". The
// characters are moved as they stand, with no check that they are digits or make a real date.
QString mrzDate(QStringView s, const QString& sep, QStringView century)
{
    return s.mid(4, 2).toString() + sep + s.mid(2, 2).toString() + sep + century.toString() +
           s.left(2).toString();
}

} // namespace

// The zone has only two digits for the year, so the century is chosen by a fixed limit: 00 to 20
// become 2000 to 2020, 21 to 99 become 1921 to 1999.
QString MrzBirthDate(QStringView s, const QString& sep)
{
    bool ok = false;
    int year = s.left(2).toInt(&ok);
    // An unreadable year falls under the limit and gets "20", while its characters are still
    // copied: "8S0312" becomes "12.03.208S" with "." as separator.
    if (!ok)
        year = 19;
    return mrzDate(s, sep, year <= 20 ? u"20" : u"19");
}

// An expiry date is put in this century whatever its year: "310430" gives 2031.
QString MrzExpiryDate(QStringView s, const QString& sep)
{
    return mrzDate(s, sep, u"20");
}

// Takes the code with or without its fillers, so "D<<" and "D" both give "DEU"; other codes only
// lose their fillers.
QString GermanNationality(QStringView code)
{
    QString nationality = code.toString().remove(u'<');
    return nationality == u"D" ? QStringLiteral("DEU") : nationality;
}

QStringList PassYerlestir(Reading& reading, QStringView line1In, QStringView line2In,
                          const QString& sep)
{
    const QString line1 = AlignToClasses(PassportLine1Classes, RemoveSpaces(line1In));
    const QString line2 = AlignToClasses(PassportLine2Classes, RemoveSpaces(line2In));

    // Characters 1-5 (document code and issuing state) and the check digits
    // 10, 20, 28, 43 and 44 are not used.
    const MrzNames names = SplitMrzNames(line1.mid(5));
    reading.setText(Field::EDIT_SOYADI, names.surname);
    reading.setText(Field::EDIT_ADI, names.givenNames);
    reading.setText(Field::EDIT_PASS_NO, withoutFillers(chars(line2, 1, 9)));
    reading.setText(Field::EDIT_PASS_UYRUK, withoutFillers(chars(line2, 11, 13)));
    reading.setText(Field::EDIT_DOGUMTARIHI, MrzBirthDate(chars(line2, 14, 19), sep));
    const QString sex = chars(line2, 21, 21);
    reading.setText(Field::EDIT_PASS_CINSIYET, sex == u"<" ? QString() : sex);
    // Optional data 29-42: the fillers around and inside the number go.
    const qsizetype idLength = std::min<qsizetype>(14, line2.size() - 28);
    reading.setText(Field::EDIT_PASS_IDNO, withoutFillers(line2.mid(28, idLength)));
    reading.setText(Field::EDIT_PASS_EXPIRE, MrzExpiryDate(chars(line2, 22, 27), sep));
    return {line1, line2};
}

QStringList AlmanKimligiYerlestir(Reading& reading, QStringView line1In, QStringView line2In,
                                  const QString& sep)
{
    const QString line1 = AlignToClasses(GermanLine1Classes, RemoveSpaces(line1In));
    const QString line2 = AlignToClasses(GermanLine2Classes, RemoveSpaces(line2In));

    // Sex and expiry are not read from the German zone: those fields keep
    // what they hold.
    const MrzNames names = SplitMrzNames(line1.mid(5));
    reading.setText(Field::EDIT_SOYADI, names.surname);
    reading.setText(Field::EDIT_ADI, names.givenNames);
    reading.setText(Field::EDIT_PASS_NO, withoutFillers(chars(line2, 1, 9)));
    reading.setText(Field::EDIT_DOGUMTARIHI, MrzBirthDate(chars(line2, 14, 19), sep));
    reading.setText(Field::EDIT_PASS_UYRUK, GermanNationality(chars(line2, 11, 13)));
    return {line1, line2};
}

QStringList BelcikaKimligiYerlestir(Reading& reading, QStringView line1In, QStringView line2In,
                                    QStringView line3In, const QString& sep)
{
    const QString line1 = AlignToClasses(BelgianLine1Classes, RemoveSpaces(line1In));
    const QString line2 = AlignToClasses(BelgianLine2Classes, RemoveSpaces(line2In));
    const QString line3 = AlignToClasses(BelgianLine3Classes, RemoveSpaces(line3In));

    reading.setText(Field::EDIT_PASS_NO, withoutFillers(chars(line1, 6, 14)));
    const MrzNames names = SplitMrzNames(line3);
    reading.setText(Field::EDIT_SOYADI, names.surname);
    reading.setText(Field::EDIT_ADI, names.givenNames);
    reading.setText(Field::EDIT_DOGUMTARIHI, MrzBirthDate(chars(line2, 1, 6), sep));
    reading.setText(Field::EDIT_PASS_EXPIRE, MrzExpiryDate(chars(line2, 9, 14), sep));
    const QString sex = chars(line2, 8, 8);
    if (sex == u"M" || sex == u"F")
        reading.setText(Field::EDIT_PASS_CINSIYET, sex);
    reading.setText(Field::EDIT_PASS_UYRUK, withoutFillers(chars(line2, 16, 18)));
    return {line1, line2, line3};
}

namespace {

// The cells a reading field is cut from: line, first cell, count (0-based).
struct FieldCells {
    Field field;
    int line;
    int start;
    int count;
};

// The surname runs from `start` to the first "<<" of the line, the given
// names from there to the end.
void addNameCells(std::vector<FieldCells>& out, const QString& line, int index, int start)
{
    // With "YILMAZ<<AYSE" from cell 5, split is 11: six surname cells from 5, and the given names
    // from 13 to the end of the line. Without a "<<" the surname takes the whole rest and the
    // given names get no entry.
    const qsizetype split = line.indexOf(u"<<", start);
    const int end = split < 0 ? int(line.size()) : int(split);
    out.push_back({Field::EDIT_SOYADI, index, start, end - start});
    if (split >= 0)
        out.push_back({Field::EDIT_ADI, index, end + 2, int(line.size()) - end - 2});
}

// Mirrors the cutting done by the three Yerlestir functions, with positions from 0 instead of 1:
// chars(line2, 14, 19) there is {1, 13, 6} here. A position changed in one place must be changed
// in the other, or the marks fall on the wrong field.
std::vector<FieldCells> fieldCellsOf(const QStringList& lines)
{
    std::vector<FieldCells> out;
    switch (zoneFormatOf(lines)) {
    case ZoneFormat::TD3:
        addNameCells(out, lines[0], 0, 5);
        out.push_back({Field::EDIT_PASS_NO, 1, 0, 9});
        out.push_back({Field::EDIT_PASS_UYRUK, 1, 10, 3});
        out.push_back({Field::EDIT_DOGUMTARIHI, 1, 13, 6});
        out.push_back({Field::EDIT_PASS_CINSIYET, 1, 20, 1});
        out.push_back({Field::EDIT_PASS_EXPIRE, 1, 21, 6});
        out.push_back({Field::EDIT_PASS_IDNO, 1, 28, 14});
        break;
    // Sex and expiry have no entry because AlmanKimligiYerlestir does not cut them from the zone.
    case ZoneFormat::TD2:
        addNameCells(out, lines[0], 0, 5);
        out.push_back({Field::EDIT_PASS_NO, 1, 0, 9});
        out.push_back({Field::EDIT_PASS_UYRUK, 1, 10, 3});
        out.push_back({Field::EDIT_DOGUMTARIHI, 1, 13, 6});
        break;
    case ZoneFormat::TD1:
        out.push_back({Field::EDIT_PASS_NO, 0, 5, 9});
        out.push_back({Field::EDIT_DOGUMTARIHI, 1, 0, 6});
        out.push_back({Field::EDIT_PASS_CINSIYET, 1, 7, 1});
        out.push_back({Field::EDIT_PASS_EXPIRE, 1, 8, 6});
        out.push_back({Field::EDIT_PASS_UYRUK, 1, 15, 3});
        addNameCells(out, lines[2], 2, 0);
        break;
    case ZoneFormat::Unknown:
        break;
    }
    return out;
}

// The fields cut from a cell that holds no zone character (the aligner's
// "_" where the line had too few characters, a misread mark), or from a cell
// the glyph reader doubts when its lines are the ones the fields were cut
// from.
std::vector<Field> fieldsInDoubt(const QStringList& lines, const ZoneReading* zone)
{
    std::vector<Field> out;
    // The glyph reader's flags belong to its own text. If the alignment changed as much as one
    // character, the flags are left out and only the characters are tested.
    const bool sameLines = zone && zone->texts() == lines;
    for (const FieldCells& f : fieldCellsOf(lines)) {
        const QString& text = lines[f.line];
        const std::vector<bool>* doubtful =
            sameLines ? &zone->lines[size_t(f.line)].doubtful : nullptr;
        // Stops at the end of the text, so cells that a short line lacks raise no doubt.
        for (int p = f.start; p < f.start + f.count && p < int(text.size()); ++p)
            if (zoneSymbolIndex(text[p]) < 0 ||
                (doubtful && p < int(doubtful->size()) && (*doubtful)[size_t(p)])) {
                out.push_back(f.field);
                // One bad cell settles the field, which is listed once.
                break;
            }
    }
    return out;
}

} // namespace

void MarkDoubtfulZoneFields(Reading& reading, const QStringList& alignedLines,
                            const ZoneReading* zone)
{
    // Doubts from check digits and from cells go into one list. A field may stand in it twice,
    // which does no harm as it is only searched.
    std::vector<Field> doubtful = zoneFieldsToMark(alignedLines);
    const std::vector<Field> cells = fieldsInDoubt(alignedLines, zone);
    doubtful.insert(doubtful.end(), cells.begin(), cells.end());
    const auto inDoubt = [&](Field f) {
        return std::find(doubtful.begin(), doubtful.end(), f) != doubtful.end();
    };
    // Each field here gets its mark set or cleared, so marks from an earlier step do not survive.
    // These three must also pass FieldFits on the value now in the reading, which is why the
    // fields have to be placed first.
    for (Field f : {Field::EDIT_PASS_NO, Field::EDIT_DOGUMTARIHI, Field::EDIT_PASS_EXPIRE})
        reading.setMarked(f, inDoubt(f) || !FieldFits(reading, f));
    for (Field f :
         {Field::EDIT_SOYADI, Field::EDIT_ADI, Field::EDIT_PASS_CINSIYET, Field::EDIT_PASS_IDNO})
        reading.setMarked(f, inDoubt(f));
    // A nationality that names no state.
    bool nationalityInDoubt = inDoubt(Field::EDIT_PASS_UYRUK);
    // The code is taken from the aligned lines, fillers included, because the reading holds it
    // stripped or rewritten. A known format also ensures that there is a second line; with an
    // unknown one only the doubts found above count.
    switch (zoneFormatOf(alignedLines)) {
    case ZoneFormat::TD3:
    case ZoneFormat::TD2:
        nationalityInDoubt = nationalityInDoubt || !isZoneStateCode(alignedLines[1].mid(10, 3));
        break;
    case ZoneFormat::TD1:
        nationalityInDoubt = nationalityInDoubt || !isZoneStateCode(alignedLines[1].mid(15, 3));
        break;
    case ZoneFormat::Unknown:
        break;
    }
    reading.setMarked(Field::EDIT_PASS_UYRUK, nationalityInDoubt);
}

SideOutcome ReadPassport(const SideInput& side)
{
    SideOutcome outcome;
    PrepareFrontSide(side.reading, side.options, outcome);
    outcome.statuses << QStringLiteral("Pasaport Formatında Yerleştiriliyor...");
    ScanAndFill(templates().PassportTemplate, side.words, side.reading);
    const QStringList lines = PassYerlestir(side.reading, side.reading.text(Field::EDIT_PASS_LINE1),
                                            side.reading.text(Field::EDIT_PASS_LINE2),
                                            side.options.dateSeparator);
    MarkDoubtfulZoneFields(side.reading, lines, side.zone);
    side.reading.setText(Field::EDIT_BELGETIPI, kTypePassport.toString());
    PlaceFront(side, outcome);
    return outcome;
}

SideOutcome ReadGermanCard(const SideInput& side)
{
    SideOutcome outcome;
    PrepareFrontSide(side.reading, side.options, outcome);
    ScanAndFill(templates().GermanIdTemplate, side.words, side.reading);
    const QStringList lines =
        AlmanKimligiYerlestir(side.reading, side.reading.text(Field::EDIT_PASS_LINE1),
                              side.reading.text(Field::EDIT_PASS_LINE2), side.options.dateSeparator);
    MarkDoubtfulZoneFields(side.reading, lines, side.zone);
    side.reading.setText(Field::EDIT_BELGETIPI, kTypeGermanCard.toString());
    PlaceFront(side, outcome);
    return outcome;
}

SideOutcome ReadBelgianCard(const SideInput& side)
{
    SideOutcome outcome;
    PrepareFrontSide(side.reading, side.options, outcome);
    ScanAndFill(templates().BelgianIdTemplate, side.words, side.reading);
    const QStringList lines = BelcikaKimligiYerlestir(
        side.reading, side.reading.text(Field::EDIT_PASS_LINE1),
        side.reading.text(Field::EDIT_PASS_LINE2), side.reading.text(Field::EDIT_PASS_LINE3),
        side.options.dateSeparator);
    MarkDoubtfulZoneFields(side.reading, lines, side.zone);
    side.reading.setText(Field::EDIT_BELGETIPI, kTypeBelgianCard.toString());
    PlaceFront(side, outcome);
    return outcome;
}

} // namespace vesikon
