// SPDX-License-Identifier: Apache-2.0
#include "app/Fields.h"

#include "app/Reading.h"

#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

TEST(FieldCatalogue, OrderAndShape)
{
    const auto& fields = readingFields();
    ASSERT_EQ(fields.size(), 37u);
    EXPECT_EQ(fields.front().name, u"EDIT_TCNO");
    EXPECT_EQ(fields[12].name, u"EDIT_BELGETIPI");
    EXPECT_EQ(fields[28].name, u"Edit_ODANO");
    EXPECT_EQ(fields.back().name, u"EDIT_NULL");
    QSet<QString> names;
    for (int i = 0; i < int(fields.size()); ++i) {
        EXPECT_EQ(fieldIndex(fields[size_t(i)].field), i) << "enum and table agree";
        names.insert(fields[size_t(i)].name.toString());
    }
    EXPECT_EQ(names.size(), 37);
    EXPECT_TRUE(fieldInfo(Field::EDIT_ONYUZ).readOnly);
    EXPECT_TRUE(fieldInfo(Field::EDIT_ARKAYUZ).readOnly);
    EXPECT_FALSE(fieldInfo(Field::EDIT_SERI).shown);
    EXPECT_EQ(fieldInfo(Field::EDIT_SERINO).label, u" Nüfus Seri No");
}

TEST(FieldCatalogue, LookupByNameIgnoresCase)
{
    EXPECT_EQ(fieldByName(u"EDIT_ODANO"), Field::Edit_ODANO);
    EXPECT_EQ(fieldByName(QString(u"EDIT_"_s + u"odano"_s)), Field::Edit_ODANO);
    EXPECT_EQ(fieldByName(u"edit_tcno"), Field::EDIT_TCNO);
    EXPECT_EQ(fieldByName(u"EDIT_NOPE"), std::nullopt);
    EXPECT_EQ(fieldKey(Field::EDIT_NKO_IL), u"NKO_IL");
    EXPECT_EQ(fieldKey(Field::EDIT_PASS_LINE1), u"PASS_LINE1");
    EXPECT_EQ(fieldKey(Field::EDIT_NULL), u"NULL");
}

// The register's columns (the KIMLIK table).
bool registerHasColumn(const QString& name)
{
    static const QSet<QString> columns = {u"KIMLIKID"_s,
                                          u"TCNO"_s,
                                          u"SOYADI"_s,
                                          u"ADI"_s,
                                          u"BABAADI"_s,
                                          u"ANAADI"_s,
                                          u"DOGUMYERI"_s,
                                          u"DOGUMTARIHI"_s,
                                          u"SERI"_s,
                                          u"SERINO"_s,
                                          u"MEDENIHALI"_s,
                                          u"DINI"_s,
                                          u"KANGRUBU"_s,
                                          u"NKO_IL"_s,
                                          u"NKO_ILCE"_s,
                                          u"NKO_MAHALLEKOY"_s,
                                          u"NKO_CILTNO"_s,
                                          u"NKO_AILESIRANO"_s,
                                          u"NKO_SIRANO"_s,
                                          u"C_VERILDIGIYER"_s,
                                          u"C_VERILISNEDENI"_s,
                                          u"C_KAYITNO"_s,
                                          u"C_VERILISTARIHI"_s,
                                          u"ONYUZ"_s,
                                          u"ARKAYUZ"_s,
                                          u"PASS_NO"_s,
                                          u"PASS_UYRUK"_s,
                                          u"PASS_CINSIYET"_s,
                                          u"PASS_EXPIRE"_s,
                                          u"BELGETIPI"_s,
                                          u"ODANO"_s,
                                          u"TEL"_s,
                                          u"EMAIL"_s,
                                          u"CITARIHI"_s,
                                          u"COUTTARIHI"_s,
                                          u"ADRES"_s,
                                          u"PASS_IDNO"_s,
                                          u"PASS_NATIONALID"_s,
                                          u"SILINDI"_s,
                                          u"AKTARILDI"_s};
    return columns.contains(name.toUpper());
}

TEST(FieldBinding, RuleMatchesTheCatalogue)
{
    struct Case {
        Field field;
        std::optional<QString> column;
    };
    const Case cases[] = {
        {Field::Edit_ODANO, u"ODANO"_s},        {Field::EDIT_TELEFON, u"TEL"_s},
        {Field::EDIT_NKO_IL, u"NKO_IL"_s},      {Field::EDIT_PASS_NO, u"PASS_NO"_s},
        {Field::EDIT_KIMLIKID, u"KIMLIKID"_s},  {Field::EDIT_PASS_LINE1, std::nullopt},
        {Field::EDIT_PASS_LINE3, std::nullopt}, {Field::EDIT_NULL, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boundColumn(c.field, registerHasColumn), c.column)
            << fieldInfo(c.field).name.toString().toStdString();

    // Over the whole catalogue the rule gives the column the table names.
    for (const FieldInfo& info : readingFields()) {
        const auto column = boundColumn(info.field, registerHasColumn);
        EXPECT_EQ(column.value_or(QString()), info.column.toString())
            << info.name.toString().toStdString();
    }
}

TEST(FieldBinding, SecondStripOnlyWhenTheFirstFindsNothing)
{
    // A register that knows LINE1 binds EDIT_PASS_LINE1 through step 2.
    const auto hasLine1 = [](const QString& c) { return c == u"LINE1"; };
    EXPECT_EQ(boundColumn(Field::EDIT_PASS_LINE1, hasLine1), u"LINE1"_s);
    EXPECT_EQ(boundColumn(Field::EDIT_TCNO, hasLine1), std::nullopt);
}

TEST(ReadingModel, ClearEmptiesEveryFieldAndTellsListeners)
{
    Reading reading;
    EXPECT_EQ(reading.text(Field::EDIT_NULL), u"Silmeyin!");
    reading.setText(Field::EDIT_KIMLIKID, u"17"_s);
    reading.setText(Field::EDIT_SERI, u"A12"_s);
    QSignalSpy spy(&reading, &Reading::textChanged);
    reading.setText(Field::EDIT_SERI, u"A12"_s);
    EXPECT_EQ(spy.count(), 0) << "an unchanged text is no change";

    reading.clear();
    for (const FieldInfo& info : readingFields())
        EXPECT_TRUE(reading.text(info.field).isEmpty()) << info.name.toString().toStdString();
    ASSERT_EQ(spy.count(), 3);
    // In catalogue order: EDIT_SERI, EDIT_KIMLIKID, EDIT_NULL.
    EXPECT_EQ(spy.at(0).at(0).value<Field>(), Field::EDIT_SERI);
    EXPECT_EQ(spy.at(1).at(0).value<Field>(), Field::EDIT_KIMLIKID);
    EXPECT_EQ(spy.at(2).at(0).value<Field>(), Field::EDIT_NULL);
}

} // namespace
