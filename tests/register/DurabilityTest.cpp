// SPDX-License-Identifier: Apache-2.0
// A program killed in the middle of a run of saves leaves a sound register
// that holds every entry whose save had returned.
#include "RegisterFixture.h"
#include "register/Database.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>
#include <map>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

TEST(RegisterDurability, KilledDuringSavesLosesNoReturnedSave)
{
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    const QString cs = composeDefaultKimlikConnectionString();
    AyarYaz(keys::ConnectionString, cs);

    std::map<int, qint64> returned; // reading number -> entry number
    int next = 0;
    for (int round = 0; round < 4; ++round) {
        QProcess runner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VESIKON_HOME"_s, home.path());
        runner.setProcessEnvironment(env);
        runner.start(QStringLiteral(VESIKON_SAVE_RUNNER), {QString::number(next)});
        ASSERT_TRUE(runner.waitForStarted(10000));
        // Let some saves return, then kill it at a moment of its own choosing.
        const int wanted = 20 + int(QRandomGenerator::global()->bounded(30));
        QByteArray out;
        while (out.count('\n') < wanted && runner.state() == QProcess::Running) {
            runner.waitForReadyRead(10000);
            out += runner.readAllStandardOutput();
        }
        QThread::usleep(QRandomGenerator::global()->bounded(3000));
        runner.kill(); // SIGKILL
        ASSERT_TRUE(runner.waitForFinished(10000));
        out += runner.readAllStandardOutput();
        EXPECT_EQ(runner.exitStatus(), QProcess::CrashExit)
            << runner.readAllStandardError().toStdString();
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                returned[parts[0].toInt()] = parts[1].toLongLong();
        }
        ASSERT_FALSE(returned.empty());
        next = returned.rbegin()->first + 1;
    }

    auto db = Database::open(cs, Database::Options{.createMissingFile = false});
    QSqlQuery check = db->selectNative(u"PRAGMA integrity_check"_s);
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), u"ok"_s);
    QSqlQuery fts =
        db->selectNative(u"INSERT INTO KIMLIK_ARAMA (KIMLIK_ARAMA) VALUES ('integrity-check')"_s);
    for (const auto& [n, id] : returned) {
        QSqlQuery q = db->selectNative(u"SELECT SOYADI FROM KIMLIK WHERE KIMLIKID = ?"_s, {id});
        ASSERT_TRUE(q.next()) << "entry " << id << " of reading " << n << " is lost";
        EXPECT_EQ(q.value(0).toString(), u"KAYIT%1"_s.arg(n));
    }
}

} // namespace
