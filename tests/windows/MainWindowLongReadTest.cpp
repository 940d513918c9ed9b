// SPDX-License-Identifier: Apache-2.0
// The long steps of a read (decoding, OCR, the archive copy) run away from
// the GUI thread: the window keeps answering its events meanwhile, shows the
// busy cursor and the status line of the step, and the effects come in the
// order they always came.
#include "app/Messages.h"
#include "ocr/EngineHost.h"
#include "support/FakeOcrEngine.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "windows/ImageView.h"
#include "windows/MainWindow.h"
#include "windows/ReadingPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

// A page with one word on it: a side with nothing readable is not stored.
FakeOcrEngine::Page oneWordPage()
{
    FakeOcrEngine::Page page;
    page.layout = fakeLayout({{{u"ÖRNEK"_s, QRect(20, 20, 120, 30)}}});
    return page;
}

// An engine whose reading waits until the GUI thread has run a timer: were
// the OCR on the GUI thread, the timer could not fire and the wait would
// run out.
class WaitForTheWindowEngine final : public OcrEngine {
public:
    std::atomic<bool> windowAnswered{false};
    bool waitRanOut = false;
    std::thread::id readOn;

    std::unique_ptr<OcrDocument> createDocument(const QImage& grey, double dpi) override
    {
        readOn = std::this_thread::get_id();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!windowAnswered && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        waitRanOut = !windowAnswered;
        return oneWord_.createDocument(grey, dpi);
    }
    std::unique_ptr<OcrDocument> createDocument(const QString& imagePath, double dpi) override
    {
        return oneWord_.createDocument(imagePath, dpi);
    }

private:
    FakeOcrEngine oneWord_ = [] {
        FakeOcrEngine e;
        e.setDefaultPage(oneWordPage());
        return e;
    }();
};

class MainWindowLongRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile ini(home.file(u"Vesikon.Ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Yedekleme]\nAc\xC4\xB1l\xC4\xB1sta Otomatik Yedekleme Atif=0\n");
    }
    void TearDown() override { ocrEngineHost().setEngineOverride(nullptr); }

    void pick(MainWindow& w, const QString& path)
    {
        w.findChild<QCheckBox*>(u"DEBUG"_s)->setChecked(true);
        dialogs.queueFile(path);
        QTest::mouseClick(w.findChild<QToolButton*>(u"SBTara"_s), Qt::LeftButton);
    }
    static QString status(MainWindow& w) { return w.findChild<QLabel*>(u"LStatu"_s)->text(); }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
};

TEST_F(MainWindowLongRead, WindowAnswersWhileTheOcrWorks)
{
    WaitForTheWindowEngine engine;
    MainWindow w;
    ocrEngineHost().setEngineOverride(&engine);
    w.show();
    QImage side(400, 250, QImage::Format_RGB32);
    side.fill(Qt::white);
    const QString path = home.file(u"side.png"_s);
    ASSERT_TRUE(side.save(path));

    QString statusMeanwhile;
    Qt::CursorShape cursorMeanwhile = Qt::ArrowCursor;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (engine.readOn == std::thread::id() || engine.windowAnswered)
            return; // the OCR has not started, or the probe has done its work
        statusMeanwhile = status(w);
        if (const QCursor* c = QApplication::overrideCursor())
            cursorMeanwhile = c->shape();
        engine.windowAnswered = true;
    });
    probe.start();
    pick(w, path);
    probe.stop();

    EXPECT_FALSE(engine.waitRanOut) << "the GUI thread ran no timer during the OCR";
    EXPECT_NE(engine.readOn, std::this_thread::get_id());
    EXPECT_TRUE(statusMeanwhile.startsWith(u"Karekterler Okunuyor (OCR) ..."_s))
        << statusMeanwhile.toStdString();
    EXPECT_EQ(cursorMeanwhile, Qt::BusyCursor);
    // Afterwards, as before: the reading stored, the arrow back, the last
    // status of the read.
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    EXPECT_FALSE(w.reading().text(Field::EDIT_KIMLIKID).isEmpty());
    EXPECT_TRUE(w.panel()->front()->hasImage());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(status(w).startsWith(u"Okuma Tamamlandı ve kaydedildi ..."_s));
    EXPECT_TRUE(QDir(home.file(u"temp"_s)).isEmpty()) << "no working file left";
}

TEST_F(MainWindowLongRead, DamagedAndMultiPageFilesAreToldToTheClerk)
{
    FakeOcrEngine oneWord;
    oneWord.setDefaultPage(oneWordPage());
    MainWindow w;
    ocrEngineHost().setEngineOverride(&oneWord);
    w.show();
    const QString images = QStringLiteral(VESIKON_TEST_DATA_DIR "/images/");

    // A damaged picture: its message, nothing read, nothing stored.
    pick(w, images + u"zeroed.jpg"_s);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(u"Resim dosyası eksik veya bozuk"_s))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(w.reading().text(Field::EDIT_KIMLIKID).isEmpty());
    EXPECT_FALSE(w.panel()->front()->hasImage());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The first page of two: read, and the status line says so at the end.
    dialogs.messages.clear();
    pick(w, images + u"two-pages.tif"_s);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    EXPECT_TRUE(status(w).startsWith(u"Okuma Tamamlandı ve kaydedildi ..."_s))
        << status(w).toStdString();
    EXPECT_TRUE(status(w).endsWith(u"Çok sayfalı TIFF: ilk sayfa okundu, diğer 1 sayfa okunmadı."_s))
        << status(w).toStdString();
    EXPECT_FALSE(w.reading().text(Field::EDIT_KIMLIKID).isEmpty());
}

} // namespace
