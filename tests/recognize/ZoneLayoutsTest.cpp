// SPDX-License-Identifier: Apache-2.0
// The tables the zone documents are read by: where each format keeps its
// fields, held against the check digits the zone itself carries, and the
// two roads a zone takes (through a template, or the zone alone) cutting the
// same fields from the same cells.
#include "recognize/ZoneLayouts.h"

#include "Printers.h"
#include "app/Reading.h"
#include "ocr/zone/ZoneCheck.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace vesikon::zone_detail;
using namespace Qt::StringLiterals;

namespace {

std::string spanText(const ZoneSpan& s)
{
    return "line " + std::to_string(s.line) + " cells " + std::to_string(s.start) + "+" +
           std::to_string(s.length);
}

// The specimens of ICAO 9303 (parts 4 to 6), every check digit fitting.
struct Specimen {
    const char* name;
    QStringList lines;
};
const Specimen kSpecimens[] = {
    {"TD1",
     {u"I<UTOD231458907<<<<<<<<<<<<<<<"_s, u"7408122F1204159UTO<<<<<<<<<<<6"_s,
      u"ERIKSSON<<ANNA<MARIA<<<<<<<<<<"_s}},
    {"TD2", {u"I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<"_s, u"D231458907UTO7408122F1204159<<<<<<<6"_s}},
    {"TD3",
     {u"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"_s,
      u"L898902C36UTO7408122F1204159ZE184226B<<<<<10"_s}},
};

// Each field the table places is the one whose check digit the zone's own
// rules place after it: a table one cell off would cut every passport's
// number or dates wrong while its digits still fit.
TEST(ZoneLayoutsTest, FormatCellsAreThoseTheirCheckDigitsCover)
{
    for (const Specimen& s : kSpecimens) {
        SCOPED_TRACE(s.name);
        const ZoneFormat format = zoneFormatOf(s.lines);
        const FormatLayout* layout = formatLayout(format);
        ASSERT_NE(layout, nullptr);
        ASSERT_TRUE(failingZoneFields(s.lines).empty());
        int checked = 0;
        for (const CheckedField& c : checkedFields(s.lines)) {
            ASSERT_FALSE(c.spans.empty());
            const ZoneSpan& first = c.spans.front();
            switch (c.field) {
            case ZoneField::DocumentNumber:
                EXPECT_EQ(spanText(first), spanText(layout->number));
                ++checked;
                break;
            case ZoneField::BirthDate:
                EXPECT_EQ(spanText(first), spanText(layout->birth));
                ++checked;
                break;
            case ZoneField::ExpiryDate:
                EXPECT_EQ(spanText(first), spanText(layout->expiry));
                ++checked;
                break;
            case ZoneField::OptionalData:
                EXPECT_EQ(spanText(first), spanText(layout->optional[0]));
                ++checked;
                break;
            case ZoneField::Composite:
                break;
            }
        }
        EXPECT_EQ(checked, format == ZoneFormat::TD3 ? 4 : 3);
        // The sex stands between the birth date's check digit and the
        // expiry, the nationality is a state code, the names fill their
        // line to its end.
        EXPECT_EQ(cut(s.lines, layout->sex), u"F");
        EXPECT_EQ(cut(s.lines, layout->nationality), u"UTO");
        EXPECT_TRUE(isZoneStateCode(cut(s.lines, layout->nationality)));
        EXPECT_EQ(layout->names.start + layout->names.length, zoneLineLength(format));
    }
}

// The passport and the older German and Belgian cards are read through their
// template, the others from their zone alone: on the same aligned lines both
// give every field the template reader takes the same text.
TEST(ZoneLayoutsTest, TemplateReadersCutWhatTheZoneAloneCuts)
{
    for (const Specimen& s : kSpecimens) {
        SCOPED_TRACE(s.name);
        const ZoneDocumentSpec* document = templateDocumentOf(zoneFormatOf(s.lines));
        ASSERT_NE(document, nullptr);
        for (qsizetype i = 0; i < s.lines.size(); ++i)
            EXPECT_EQ(document->lineClasses[size_t(i)].size(), s.lines[i].size());
        const QStringList aligned = alignedLines(*document, s.lines);
        ASSERT_EQ(aligned, s.lines) << "a specimen's lines fit their class layout";

        Reading reading;
        cutTemplateFields(reading, *document, aligned, u"."_s);
        const FieldReading alone = ZoneDocumentFields(aligned, u"."_s);
        ASSERT_FALSE(document->fields.empty());
        for (Field f : document->fields) {
            const QString expected = f == Field::EDIT_PASS_UYRUK
                                         ? nationalityText(*document, alone.text(f))
                                         : alone.text(f);
            EXPECT_EQ(reading.text(f), expected) << fieldInfo(f).name.toString().toStdString();
            EXPECT_FALSE(alone.isMarked(f)) << fieldInfo(f).name.toString().toStdString();
        }
        EXPECT_TRUE(templateFieldsInDoubt(aligned, nullptr).empty());
    }
}

// What a document takes of the sex and the nationality cells, by the
// quirks the table gives it.
TEST(ZoneLayoutsTest, DocumentsTakeSexAndNationalityByTheirQuirks)
{
    struct Case {
        const char* name;
        const ZoneDocumentSpec& document;
        QString sexCell;
        QString nationalityCells;
        QString sex; // the field held "M" before
        QString nationality;
    };
    const Case cases[] = {
        {"passport, filler", passportDocument(), u"<"_s, u"D<<"_s, u""_s, u"D"_s},
        {"passport, X", passportDocument(), u"X"_s, u"UTO"_s, u"X"_s, u"UTO"_s},
        {"Belgian card, filler", belgianCardDocument(), u"<"_s, u"BEL"_s, u"M"_s, u"BEL"_s},
        {"Belgian card, F", belgianCardDocument(), u"F"_s, u"BEL"_s, u"F"_s, u"BEL"_s},
        {"German card", germanCardDocument(), u"F"_s, u"D<<"_s, u"M"_s, u"DEU"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FormatLayout& layout = *formatLayout(c.document.format);
        QStringList lines;
        for (QStringView classes : c.document.lineClasses)
            if (!classes.isEmpty())
                lines << QString(classes.size(), u'<');
        const auto place = [&](const ZoneSpan& s, const QString& text) {
            lines[s.line].replace(s.start, text.size(), text);
        };
        place(layout.sex, c.sexCell);
        place(layout.nationality, c.nationalityCells);
        place(layout.birth, u"740812"_s);
        Reading reading;
        reading.setText(Field::EDIT_PASS_CINSIYET, u"M"_s);
        cutTemplateFields(reading, c.document, lines, u"."_s);
        EXPECT_EQ(reading.text(Field::EDIT_PASS_CINSIYET), c.sex);
        EXPECT_EQ(reading.text(Field::EDIT_PASS_UYRUK), c.nationality);
        EXPECT_EQ(reading.text(Field::EDIT_DOGUMTARIHI), u"12.08.1974");
    }
    // The German card of three lines, read from its zone alone, writes its
    // state as the older card does; other states' cards as written.
    EXPECT_EQ(nationalityText(zoneDocument(ZoneDocumentType::GermanIdCard), u"D<<"_s), u"DEU");
    EXPECT_EQ(nationalityText(zoneDocument(ZoneDocumentType::IdCard), u"D<<"_s), u"D");
    EXPECT_EQ(zoneDocument(ZoneDocumentType::Visa).kind, kTypeVisa);
}

} // namespace
