// SPDX-License-Identifier: Apache-2.0
// The local service as the desk program runs it: the main window starts it
// from its settings, a caller's image goes through the window's own read,
// the clerk's reads reach the event streams, and the window shows who asked.
#include "ServiceTestSupport.h"
#include "acquire/SaneTestConfig.h"
#include "app/Settings.h"
#include "ocr/EngineHost.h"
#include "register/Register.h"
#include "service/LocalService.h"
#include "support/SampleSets.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "windows/ImageView.h"
#include "windows/MainWindow.h"
#include "windows/ReadingPanel.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

const QString kToken = u"desk-token-0123456789abcdefghijklmn"_s;
const QString kOrigin = u"http://otel.example:8080"_s;

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The readings among the events of a finished stream.
QList<QJsonObject> readingEvents(const QByteArray& body)
{
    QList<QJsonObject> readings;
    for (const QString& event : QString::fromUtf8(body).split(u"\n\n"_s, Qt::SkipEmptyParts))
        if (event.contains(u"event: reading"_s))
            readings << QJsonDocument::fromJson(event.section(u"data: "_s, 1).toUtf8()).object();
    return readings;
}

class DeskService : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = freePort();
        QFile ini(home.file(u"Vesikon.Ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Yedekleme]\nAc\xC4\xB1l\xC4\xB1sta Otomatik Yedekleme Atif=0\n");
        ini.write(
            u"[Entegrasyon]\nYerel Servis=1\nPort=%1\nIzinli Kaynaklar=%2\nAnahtar=%3\n"_s.arg(port)
                .arg(kOrigin, kToken)
                .toUtf8());
    }

    // The engine the reads started goes with the test, as it goes when the
    // window closes.
    void TearDown() override { ocrEngineHost().release(); }

    QString url(const QString& path) const
    {
        return u"http://127.0.0.1:%1%2"_s.arg(port).arg(path);
    }
    static QStringList auth() { return {u"-H"_s, u"Authorization: Bearer "_s + kToken}; }
    static QString indicator(MainWindow& w)
    {
        // The tool bar lays out what it shows when the event loop turns.
        QCoreApplication::processEvents();
        auto* label = w.findChild<QLabel*>(u"LYerelServis"_s);
        return label && label->isVisible() ? label->text() : QString();
    }

    TempProgramFolder home;
    ScriptedDialogs dialogs;
    quint16 port = 0;
};

TEST_F(DeskService, AnImageHandedInIsReadByTheWindowAndSentAsAnEvent)
{
    MainWindow w;
    w.show();
    ASSERT_NE(w.findChild<LocalService*>(), nullptr);
    EXPECT_EQ(indicator(w), u"Yerel Servis: %1"_s.arg(port));

    const HttpReply status = curl(auth() + QStringList{url(u"/v1/status"_s)});
    ASSERT_EQ(status.status, 200) << status.body.toStdString();
    EXPECT_FALSE(
        status.json().value(u"program"_s).toObject().value(u"version"_s).toString().isEmpty())
        << status.body.toStdString();
    EXPECT_EQ(indicator(w), u"Yerel Servis: %1\nSon soran: yerel program"_s.arg(port));

    CurlRun events(auth() + QStringList{u"-N"_s, u"--max-time"_s, u"90"_s, u"-H"_s,
                                        u"Origin: "_s + kOrigin, url(u"/v1/events"_s)});
    ASSERT_TRUE(
        waitUntil([&] { return w.findChild<LocalService*>()->openEventStreams() == 1; }, 10000));
    const HttpReply read =
        curl(auth() + QStringList{u"-H"_s, u"Origin: "_s + kOrigin, u"--data-binary"_s,
                                  u"@"_s + testData(u"zone/pasaport_01.png"_s), url(u"/v1/read"_s)},
             120000);
    ASSERT_EQ(read.status, 200) << read.body.toStdString();
    const QJsonObject json = read.json();
    EXPECT_EQ(json.value(u"document"_s).toObject().value(u"kind"_s).toString(), u"passport"_s);
    EXPECT_EQ(indicator(w), u"Yerel Servis: %1\nSon soran: %2"_s.arg(port).arg(kOrigin));

    // The window holds the reading as if the file had been handed over.
    const Reading& r = w.reading();
    EXPECT_EQ(r.text(Field::EDIT_BELGETIPI), u"PASAPORT");
    EXPECT_TRUE(w.panel()->front()->hasImage());
    EXPECT_TRUE(QFileInfo::exists(r.text(Field::EDIT_ONYUZ))) << "archived";
    ASSERT_FALSE(r.text(Field::EDIT_KIMLIKID).isEmpty()) << "stored";
    EXPECT_EQ(json.value(u"entry_id"_s).toInteger(), r.text(Field::EDIT_KIMLIKID).toLongLong());
    EXPECT_EQ(json.value(u"guest"_s).toObject().value(u"surname"_s).toObject().value(u"value"_s),
              r.text(Field::EDIT_SOYADI));
    EXPECT_TRUE(dialogs.questions.isEmpty()) << dialogs.questions.join(u'|').toStdString();

    // The clerk reads a card in the window: the stream gets that too.
    w.findChild<QCheckBox*>(u"DEBUG"_s)->setChecked(true);
    dialogs.queueFile(testData(u"tr-card/card01_front.png"_s));
    QTest::mouseClick(w.findChild<QToolButton*>(u"SBTara"_s), Qt::LeftButton);
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    EXPECT_EQ(w.reading().text(Field::EDIT_BELGETIPI), u"NÜFUS CUZDANI");

    // The latest reading is the one on the screen, the clerk's changes in it.
    w.reading().setText(Field::Edit_ODANO, u"214"_s);
    const HttpReply latest = curl(auth() + QStringList{url(u"/v1/readings/latest"_s)});
    ASSERT_EQ(latest.status, 200);
    const QJsonObject room =
        latest.json().value(u"guest"_s).toObject().value(u"room_number"_s).toObject();
    EXPECT_EQ(room.value(u"value"_s).toString(), u"214"_s) << latest.body.toStdString();
    EXPECT_EQ(room.value(u"source"_s).toString(), u"clerk"_s);

    // A transfer counted through the service, as a send counts it.
    const qint64 card = w.reading().text(Field::EDIT_KIMLIKID).toLongLong();
    const HttpReply sent = curl(
        auth() + QStringList{u"-X"_s, u"POST"_s, url(u"/v1/readings/%1/transferred"_s.arg(card))});
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    EXPECT_EQ(sent.json().value(u"transfer_count"_s).toInt(), 1) << sent.body.toStdString();

    w.findChild<LocalService*>()->stop();
    const HttpReply stream = events.wait();
    const QList<QJsonObject> readings = readingEvents(stream.body);
    ASSERT_EQ(readings.size(), 2) << stream.body.toStdString();
    EXPECT_EQ(readings[0].value(u"document"_s).toObject().value(u"kind"_s), u"passport"_s);
    EXPECT_EQ(readings[1].value(u"document"_s).toObject().value(u"kind"_s),
              u"turkish_identity_card_old"_s);
    EXPECT_EQ(
        readings[1].value(u"guest"_s).toObject().value(u"surname"_s).toObject().value(u"value"_s),
        w.reading().text(Field::EDIT_SOYADI));
    EXPECT_EQ(checkReadings({json, readings[1], latest.json()}), QString());
}

TEST_F(DeskService, ScansComeFromTheChosenSaneScanner)
{
    useSaneTestBackend();
    AyarYaz(keys::DefaultScanner, kSaneTestFirst);
    MainWindow w;
    w.show();
    const HttpReply scan = curl(auth() + QStringList{u"-X"_s, u"POST"_s, url(u"/v1/scan"_s)});
    // The test scanner's grid holds no text: the window's own words for it,
    // and no message box that would wait for the clerk.
    EXPECT_EQ(scan.status, 422) << scan.body.toStdString();
    EXPECT_EQ(scan.errorMessage(), u"Resimde okunacak yazı bulunamadı; kayıt yapılmadı."_s);
    EXPECT_TRUE(w.panel()->front()->hasImage()) << "the scan is on the screen";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();

    const HttpReply status = curl(auth() + QStringList{url(u"/v1/status"_s)});
    EXPECT_TRUE(status.json().value(u"scanner"_s).toBool()) << status.body.toStdString();

    // A scanner the settings name but the machine lacks: told, not asked.
    AyarYaz(keys::DefaultScanner, u"Yok Böyle Tarayıcı"_s);
    const HttpReply missing = curl(auth() + QStringList{u"-X"_s, u"POST"_s, url(u"/v1/scan"_s)});
    EXPECT_EQ(missing.errorMessage(),
              u"Yok Böyle Tarayıcı Adlı Tarayıcı Yüklü Değil ! Lütfen Önce Yükleyiniz."_s)
        << missing.body.toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
}

TEST_F(DeskService, ATakenPortIsToldAndTheDeskGoesOn)
{
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, port));
    MainWindow w;
    w.show();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(
        u"Yerel servis %1 portunda başlatılamadı: port başka bir program tarafından kullanılıyor."_s
            .arg(port)))
        << dialogs.messages[0].toStdString();
    EXPECT_EQ(indicator(w), u"Yerel Servis: kapalı"_s);

    // The settings window saved: the port is free now and the service runs.
    taken.close();
    w.reReadAfterSettings();
    EXPECT_EQ(indicator(w), u"Yerel Servis: %1"_s.arg(port));
    EXPECT_EQ(curl(auth() + QStringList{url(u"/v1/status"_s)}).status, 200);

    // Switched off in the settings: it stops.
    AyarYaz(u"Vesikon"_s, u"Entegrasyon"_s, u"Yerel Servis"_s, u"0"_s);
    w.reReadAfterSettings();
    EXPECT_EQ(indicator(w), QString());
    EXPECT_NE(curl(auth() + QStringList{url(u"/v1/status"_s)}).curlExit, 0);
}

} // namespace

namespace {

TEST(DeskServiceSwitch, SwitchedOnInTheSettingsItStartsWithANewToken)
{
    TempProgramFolder home;
    ScriptedDialogs dialogs;
    {
        QFile ini(home.file(u"Vesikon.Ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Yedekleme]\nAc\xC4\xB1l\xC4\xB1sta Otomatik Yedekleme Atif=0\n");
    }
    MainWindow w;
    w.show();
    EXPECT_EQ(w.findChild<LocalService*>(), nullptr);
    // The section is in the file for the clerk to find in the settings window.
    EXPECT_EQ(AyarOku(u"Vesikon"_s, u"Entegrasyon"_s, u"Yerel Servis"_s, u"?"_s), u"0"_s);

    const quint16 port = freePort();
    AyarYaz(u"Vesikon"_s, u"Entegrasyon"_s, u"Yerel Servis"_s, u"1"_s);
    AyarYaz(u"Vesikon"_s, u"Entegrasyon"_s, u"Port"_s, QString::number(port));
    w.reReadAfterSettings();
    auto* service = w.findChild<LocalService*>();
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->isRunning());
    EXPECT_EQ(service->port(), port);
    const QString token = AyarOku(u"Vesikon"_s, u"Entegrasyon"_s, u"Anahtar"_s, u""_s);
    EXPECT_EQ(token.size(), 43) << "made and written";
    EXPECT_EQ(curl({u"-H"_s, u"Authorization: Bearer "_s + token,
                    u"http://127.0.0.1:%1/v1/status"_s.arg(port)})
                  .status,
              200);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    ocrEngineHost().release();
}

// Dialogs that, while the clerk's picture dialog is open (the window's read
// under way), let a caller ask the service.
class AskingWhileReading final : public UserDialogs {
public:
    AskingWhileReading() { setDialogs(this); }
    ~AskingWhileReading() override { setDialogs(nullptr); }
    void showMessage(const QString& text) override { messages << text; }
    Answer ask(const QString&) override { return Answer::Cancel; }
    QString openImageFile(const QString&) override
    {
        if (whileOpen)
            whileOpen();
        return file;
    }
    QString openFile(const QString&, const QString&) override { return {}; }
    QString openFileIn(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&) override { return {}; }

    std::function<void()> whileOpen;
    QString file;
    QStringList messages;
};

TEST(DeskServiceBusy, ARequestDuringTheClerksReadIsTurnedAway)
{
    TempProgramFolder home;
    const quint16 port = freePort();
    {
        QFile ini(home.file(u"Vesikon.Ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Yedekleme]\nAc\xC4\xB1l\xC4\xB1sta Otomatik Yedekleme Atif=0\n");
        ini.write(u"[Entegrasyon]\nYerel Servis=1\nPort=%1\nAnahtar=%2\n"_s.arg(port)
                      .arg(kToken)
                      .toUtf8());
    }
    AskingWhileReading dialogs;
    MainWindow w;
    w.show();
    HttpReply during, transferred;
    dialogs.file = testData(u"zone/pasaport_01.png"_s);
    dialogs.whileOpen = [&] {
        const QStringList auth{u"-H"_s, u"Authorization: Bearer "_s + kToken};
        during = curl(auth + QStringList{u"--data-binary"_s, u"@"_s + dialogs.file,
                                         u"http://127.0.0.1:%1/v1/read"_s.arg(port)});
        transferred =
            curl(auth + QStringList{u"-X"_s, u"POST"_s,
                                    u"http://127.0.0.1:%1/v1/readings/1/transferred"_s.arg(port)});
    };
    w.findChild<QCheckBox*>(u"DEBUG"_s)->setChecked(true);
    QTest::mouseClick(w.findChild<QToolButton*>(u"SBTara"_s), Qt::LeftButton);
    EXPECT_EQ(during.status, 409) << during.body.toStdString();
    EXPECT_EQ(during.errorMessage(), u"Masada bir okuma sürüyor; bittiğinde yeniden deneyin."_s);
    EXPECT_EQ(transferred.status, 409);
    // The clerk's read went on undisturbed: one entry, the clerk's.
    EXPECT_EQ(w.reading().text(Field::EDIT_BELGETIPI), u"PASAPORT");
    EXPECT_EQ(w.identityRegister().rowCount(), 1);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    ocrEngineHost().release();
}

} // namespace
