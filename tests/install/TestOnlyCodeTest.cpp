// SPDX-License-Identifier: Apache-2.0
// The stand-ins the tests use for an OCR engine, other programs' windows and
// a scanner are compiled for the tests alone: no library or executable of
// the program holds them.
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(TestOnlyCode, FakesAreCompiledForTestsAlone)
{
    QFile commands(QStringLiteral(VESIKON_BINARY_DIR "/compile_commands.json"));
    ASSERT_TRUE(commands.open(QIODevice::ReadOnly)) << "the build exports its compile commands";
    const QJsonArray entries = QJsonDocument::fromJson(commands.readAll()).array();
    ASSERT_FALSE(entries.isEmpty());
    int fakes = 0;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString source = entry.value(u"file"_s).toString();
        if (!QFileInfo(source).fileName().startsWith(u"Fake"_s))
            continue;
        ++fakes;
        EXPECT_TRUE(source.contains(u"/tests/"_s)) << source.toStdString();
        // The object file's place names the target: tests/... for the tests'.
        const QRegularExpressionMatch object =
            QRegularExpression(u" -o (\\S+)"_s).match(entry.value(u"command"_s).toString());
        ASSERT_TRUE(object.hasMatch()) << source.toStdString();
        EXPECT_TRUE(object.captured(1).startsWith(u"tests/"_s))
            << source.toStdString() << " compiled into " << object.captured(1).toStdString();
    }
    EXPECT_GE(fakes, 2) << "the fake engine and the fake windows are compiled for the tests";
}
