// SPDX-License-Identifier: Apache-2.0
#include "register/SqlDialect.h"

#include "app/Errors.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

TEST(SqlDialect, AdaptsTheOriginalStatements)
{
    struct Case {
        QString statement;
        QString sqlite;
        QString postgres;
    };
    const Case cases[] = {
        {u"UPDATE KIMLIK SET SILINDI=0 WHERE ISNULL(SILINDI)"_s,
         u"UPDATE KIMLIK SET SILINDI=0 WHERE (SILINDI IS NULL)"_s,
         u"UPDATE KIMLIK SET SILINDI=0 WHERE (SILINDI IS NULL)"_s},
        {u"UPDATE SAYACLAR SET SIRANO = ISNULL(SIRANO,0) + 1 WHERE [TABLENAME] = 'MISAFIR'"_s,
         u"UPDATE SAYACLAR SET SIRANO = COALESCE(SIRANO,0) + 1 WHERE [TABLENAME] = 'MISAFIR'"_s,
         u"UPDATE SAYACLAR SET SIRANO = COALESCE(SIRANO,0) + 1 WHERE \"tablename\" = 'MISAFIR'"_s},
        {u"SELECT * FROM RES WHERE ISNULL(ODANO,'')<>'' AND ISNULL(ISNULL(A,B),C)=1"_s,
         u"SELECT * FROM RES WHERE COALESCE(ODANO,'')<>'' AND COALESCE(COALESCE(A,B),C)=1"_s,
         u"SELECT * FROM RES WHERE COALESCE(ODANO,'')<>'' AND COALESCE(COALESCE(A,B),C)=1"_s},
        {u"ALTER TABLE [KIMLIK] ADD PASS_IDNO Text (50)"_s,
         u"ALTER TABLE [KIMLIK] ADD PASS_IDNO VARCHAR(50)"_s,
         u"ALTER TABLE \"kimlik\" ADD PASS_IDNO VARCHAR(50)"_s},
        {u"ALTER TABLE [KIMLIK] ADD SILINDI BIT"_s, u"ALTER TABLE [KIMLIK] ADD SILINDI SMALLINT"_s,
         u"ALTER TABLE \"kimlik\" ADD SILINDI SMALLINT"_s},
        {u"ALTER TABLE [KIMLIK] ADD ADRES NVarChar (200)"_s,
         u"ALTER TABLE [KIMLIK] ADD ADRES VARCHAR(200)"_s,
         u"ALTER TABLE \"kimlik\" ADD ADRES VARCHAR(200)"_s},
        {u"ALTER TABLE [KIMLIK] ADD TARIH DATETIME"_s, u"ALTER TABLE [KIMLIK] ADD TARIH DATETIME"_s,
         u"ALTER TABLE \"kimlik\" ADD TARIH TIMESTAMP"_s},
        {u"ALTER TABLE KIMLIK ALTER COLUMN AKTARILDI INT "_s,
         u"ALTER TABLE KIMLIK ALTER COLUMN AKTARILDI INTEGER "_s,
         u"ALTER TABLE KIMLIK ALTER COLUMN AKTARILDI TYPE INTEGER "_s},
        {u"UPDATE X SET A=True, B=false WHERE C='True' AND [D]=1"_s,
         u"UPDATE X SET A=1, B=0 WHERE C='True' AND [D]=1"_s,
         u"UPDATE X SET A=1, B=0 WHERE C='True' AND \"d\"=1"_s},
        {u"SELECT TOP 1 TARIH FROM PTARIH"_s, u"SELECT TARIH FROM PTARIH LIMIT 1"_s,
         u"SELECT TARIH FROM PTARIH LIMIT 1"_s},
        {u"SELECT 'ISNULL(x) [y] True' FROM T"_s, u"SELECT 'ISNULL(x) [y] True' FROM T"_s,
         u"SELECT 'ISNULL(x) [y] True' FROM T"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adaptStatement(c.statement, DatabaseKind::SQLite), c.sqlite)
            << c.statement.toStdString();
        EXPECT_EQ(adaptStatement(c.statement, DatabaseKind::PostgreSQL), c.postgres)
            << c.statement.toStdString();
        EXPECT_EQ(adaptStatement(c.statement, DatabaseKind::SqlServer), c.statement)
            << "SQL Server speaks it";
    }
}

TEST(SqlDialect, AnAutoNumberColumnCannotBeAddedToSqlite)
{
    EXPECT_THROW(
        adaptStatement(u"ALTER TABLE [KIMLIK] ADD KIMLIKID COUNTER"_s, DatabaseKind::SQLite),
        EException);
    EXPECT_EQ(
        adaptStatement(u"ALTER TABLE [KIMLIK] ADD KIMLIKID COUNTER"_s, DatabaseKind::PostgreSQL),
        u"ALTER TABLE \"kimlik\" ADD KIMLIKID SERIAL"_s);
}

TEST(SqlDialect, FindsTheColumnChange)
{
    AlterColumn a;
    ASSERT_TRUE(parseAlterColumn(u"ALTER TABLE KIMLIK ALTER COLUMN AKTARILDI INT "_s, &a));
    EXPECT_EQ(a.table, u"KIMLIK"_s);
    EXPECT_EQ(a.column, u"AKTARILDI"_s);
    EXPECT_EQ(a.type, u"INT"_s);
    EXPECT_FALSE(parseAlterColumn(u"ALTER TABLE KIMLIK ADD X INT"_s, &a));
}

} // namespace
