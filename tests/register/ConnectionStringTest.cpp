// SPDX-License-Identifier: Apache-2.0
#include "register/ConnectionString.h"

#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

TEST(ConnectionString, ReadsAdoProperties)
{
    struct Case {
        QString text;
        QString key;
        QString value;
    };
    const Case cases[] = {
        {u"Provider=SQLOLEDB.1;Data Source=srv"_s, u"Provider"_s, u"SQLOLEDB.1"_s},
        {u"provider = SQLOLEDB.1 ; server = srv,1433 "_s, u"Data Source"_s, u"srv,1433"_s},
        {u"Server=a;Data Source=b"_s, u"Data Source"_s, u"b"_s}, // last key wins
        {u"Data Source=b;Address=c"_s, u"Server"_s, u"c"_s},
        {u"Database=otel;Initial Catalog=kavanta"_s, u"Initial Catalog"_s, u"kavanta"_s},
        {u"UID=sa;User ID=admin"_s, u"User ID"_s, u"admin"_s},
        {u"User ID=admin;UID=sa"_s, u"User ID"_s, u"sa"_s},
        {u"Password=\"a;b=c\";PWD=x"_s, u"Password"_s, u"x"_s},
        {u"PWD=x;Password=\"a;b=c\""_s, u"Password"_s, u"a;b=c"_s},
        {u"Password='it''s';X=1"_s, u"Password"_s, u"it's"_s},
        {u"Password={br}}ace;d};X=1"_s, u"PWD"_s, u"br}ace;d"_s},
        {u"Extended Properties=\"\";Mode=Share Deny None"_s, u"Extended Properties"_s, u""_s},
        {u"Mode=Share Deny None"_s, u"mode"_s, u"Share Deny None"_s},
        {u"Key==Name=v"_s, u"Key=Name"_s, u"v"_s},
        {u"Data Source=x;;garbage;Port=5433"_s, u"Port"_s, u"5433"_s},
    };
    for (const Case& c : cases) {
        const ConnectionString cs = ConnectionString::parse(c.text);
        EXPECT_EQ(cs.value(c.key), c.value)
            << c.text.toStdString() << " [" << c.key.toStdString() << "]";
        EXPECT_TRUE(cs.contains(c.key)) << c.text.toStdString();
    }
    EXPECT_FALSE(ConnectionString::parse(u"Data Source=x"_s).contains(u"Password"));
}

TEST(ConnectionString, NeverShowsThePassword)
{
    const ConnectionString cs = ConnectionString::parse(
        u"Provider=PostgreSQL;Data Source=db;User ID=desk;Password=\"s3cr;et\";PWD=other9;Port=5432"_s);
    const QString redacted = cs.redacted();
    EXPECT_FALSE(redacted.contains(u"s3cr"_s)) << redacted.toStdString();
    EXPECT_FALSE(redacted.contains(u"other9"_s)) << redacted.toStdString();
    EXPECT_TRUE(redacted.contains(u"User ID=desk"_s));
    EXPECT_TRUE(redacted.contains(u"Port=5432"_s));
    EXPECT_EQ(cs.hidePassword(u"login failed for other9"_s), u"login failed for other9"_s)
        << "the driver's own words are not rewritten";
    // The empty Jet passwords stay as they are.
    const ConnectionString jet = ConnectionString::parse(
        u"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=\"\""_s);
    EXPECT_EQ(jet.redacted(), jet.text());
}

// Only the value inside a connection string is masked: a password that is
// a letter, a number, a word of the driver's text or the user's name gives
// nothing away by the holes it would leave.
TEST(ConnectionString, MaskingLeavesTheDriversTextWhole)
{
    struct Case {
        QString password;
        QString driverText;
    };
    const Case cases[] = {
        {u"x"_s, u"timeout expired"_s},
        {u"54"_s, u"could not connect: Port=54372 refused"_s},
        {u"server"_s, u"connection to server at \"127.0.0.1\", port 9 failed"_s},
        {u"desk"_s, u"[FreeTDS] Login failed for User ID=desk"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        const ConnectionString cs = ConnectionString::parse(
            u"Provider=PostgreSQL;Data Source=db;User ID=desk;Password="_s + c.password);
        EXPECT_EQ(ConnectionString::hidePassword(c.driverText), c.driverText);
        const QString redacted = cs.redacted();
        EXPECT_TRUE(redacted.endsWith(u"User ID=desk;Password=***"_s)) << redacted.toStdString();
        // A connection string the driver quotes back loses its value alone.
        const QString echoed = u"bad string: DRIVER={FreeTDS};SERVER=db;UID=desk;PWD="_s +
                               c.password + u";TDS_Version=7.4"_s;
        EXPECT_EQ(ConnectionString::hidePassword(echoed),
                  u"bad string: DRIVER={FreeTDS};SERVER=db;UID=desk;PWD=***;TDS_Version=7.4"_s);
    }
    EXPECT_EQ(
        ConnectionString::hidePassword(u"Jet OLEDB:Database Password=\"\";Password={a;b}}c}"_s),
        u"Jet OLEDB:Database Password=\"\";Password=***"_s);
}

} // namespace
