// SPDX-License-Identifier: Apache-2.0
#include "windows/FormDefinitionWindow.h"

#include "app/ProgramState.h"
#include "app/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "transfer/DesktopThread.h"
#include "support/FakeOtherWindows.h"
#include "windows/FrameOverlay.h"
#include "windows/MainWindow.h"
#include "windows/ReadingPanel.h"
#include "register/KimlikTable.h"
#include "register/Register.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

// Another program's guest form on the fake desktop, far from our windows.
struct FakeDesktop {
    FakeOtherWindows::NodePtr soyadi, panelEdit;
    DesktopThread thread{[this] {
        auto fake = std::make_unique<FakeOtherWindows>();
        auto& w = fake->addWindow(u"Misafir Kaydı"_s, u"OtelProgrami"_s, {2000, 2000, 400, 300});
        soyadi = w.root->add(FakeOtherWindows::edit({2010, 2010, 200, 20}));
        auto panel = w.root->add(FakeOtherWindows::panel({2010, 2050, 300, 100}));
        panelEdit = panel->add(FakeOtherWindows::edit({2020, 2060, 200, 20}));
        auto& other = fake->addWindow(u"Not Defteri"_s, u"Editor"_s, {3000, 2000, 200, 200});
        other.root->add(FakeOtherWindows::edit({3010, 2010, 100, 20}));
        return fake;
    }};
    FakeDesktop() { setDesktopThread(&thread); }
    ~FakeDesktop() { setDesktopThread(nullptr); }
};

class FormDefinitionWindowTest : public ::testing::Test {
protected:
    FormDefinitionWindowTest()
    {
        QDir().mkpath(home.file(u"Config"_s));
        // A main window of an earlier test named its own folder's file.
        programState().targetFormFile.clear();
    }
    QByteArray file() const
    {
        QFile f(home.file(u"Config/PostInfo2.cfg"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString text(QWidget& w, const QString& name)
    {
        return w.findChild<QLabel*>(name)->text();
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    FakeDesktop desktop;
};

TEST_F(FormDefinitionWindowTest, ShowsEveryPartOfTheWindow)
{
    FormDefinitionWindow w(desktop.thread);
    w.show();
    EXPECT_EQ(w.windowTitle(), u"Form Ayarla"_s);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(text(w, u"LMesaj"_s),
              u"Listeden Alanı Seçip Eşleştirmek İstediğiniz Alana Hedefi Sürükleyiniz"_s);
    EXPECT_EQ(w.symbol()->size(), QSize(19, 19));
    auto* list = w.list();
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), u"Aktarılacak  Bilgi"_s);
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), u"Aktarılacak  Yer"_s);
    EXPECT_EQ(list->columnWidth(0), 180);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    ASSERT_EQ(list->rowCount(), kFieldCount + 1) << "the empty row, then every field";
    EXPECT_EQ(list->item(1, 0)->text(), u"TCNO"_s);
    for (const char* name : {"BTemizle", "BVazgec", "BKaydet"})
        EXPECT_NE(w.findChild<QPushButton*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(w.findChild<QPushButton*>(u"BVazgec"_s)->text(), u"Vazgeç"_s);

    list->setCurrentCell(5, 0);
    EXPECT_EQ(text(w, u"LMesaj"_s), u"SOYADI Eşleştirmek için hedefi sürükleyip bırakınız"_s);
}

TEST_F(FormDefinitionWindowTest, DragOfTheSymbolFramesTheControlAndDropsOnIt)
{
    FormDefinitionWindow w(desktop.thread);
    w.show();
    w.list()->setCurrentCell(5, 0);
    const QPoint onSoyadi = desktop.soyadi->frame.center();
    QTest::mousePress(w.symbol(), Qt::LeftButton);
    ASSERT_TRUE(w.symbol()->dragging());
    w.moveOver(onSoyadi);
    QTRY_COMPARE_WITH_TIMEOUT(frameOverlay().marked(), desktop.soyadi->frame, 2000);
    w.dropAt(onSoyadi);
    EXPECT_TRUE(frameOverlay().marked().isEmpty()) << "the frame goes with the drop";
    EXPECT_EQ(text(w, u"LAnaPencere"_s), u"Misafir Kaydı"_s);
    EXPECT_EQ(text(w, u"LClass"_s), u"OtelProgrami"_s);
    EXPECT_EQ(w.list()->item(5, 1)->text(), u"text 1"_s);
    EXPECT_EQ(w.list()->currentRow(), 6) << "the selection moves on";
    EXPECT_EQ(text(w, u"LMesaj"_s), u"ADI Eşleştirmek için hedefi sürükleyip bırakınız"_s);

    w.dropAt(desktop.panelEdit->frame.center());
    EXPECT_EQ(w.list()->item(6, 1)->text(), u"text 2;1"_s);
    w.dropAt(w.mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(w.list()->item(7, 1)->text(), QString()) << "a drop on this window changes nothing";

    w.dropAt({3050, 2020});
    EXPECT_EQ(dialogs.messages, QStringList{u"Farklı pencere seçtiniz."_s});
    EXPECT_EQ(w.list()->currentRow(), 7);
    QTest::mouseRelease(w.symbol(), Qt::LeftButton);
}

TEST_F(FormDefinitionWindowTest, KaydetAsksThenStoresAndCloses)
{
    FormDefinitionWindow w(desktop.thread);
    w.show();
    w.list()->setCurrentCell(5, 0);
    w.dropAt(desktop.soyadi->frame.center());
    dialogs.queueAnswer(UserDialogs::Answer::No);
    w.saveClicked();
    EXPECT_EQ(dialogs.questions, QStringList{u"Ayarları Kaydetmek İstiyor musunuz ?"_s});
    EXPECT_TRUE(file().isEmpty());
    EXPECT_TRUE(w.isVisible());
    dialogs.queueAnswer(UserDialogs::Answer::Yes);
    w.saveClicked();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(file().startsWith("=\r\nTCNO=\r\n"));
    EXPECT_TRUE(file().contains("\r\nSOYADI=text 1\r\n"));
    EXPECT_EQ(AyarOku(keys::AktarilacakFormClass), u"OtelProgrami"_s);
}

TEST_F(FormDefinitionWindowTest, ASaveThatFailsIsShownAndTheWindowStays)
{
    FormDefinitionWindow w(desktop.thread);
    w.show();
    QDir(home.file(u"Config"_s)).removeRecursively();
    QFile blocker(home.file(u"Config"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialogs.queueAnswer(UserDialogs::Answer::Yes);
    w.saveClicked();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(u"Form tanım dosyası yazılamıyor"_s));
    EXPECT_TRUE(w.isVisible());
}

TEST_F(FormDefinitionWindowTest, TemizleAsksThenEmptiesEverything)
{
    FormDefinitionWindow w(desktop.thread);
    w.show();
    w.list()->setCurrentCell(5, 0);
    w.dropAt(desktop.soyadi->frame.center());
    dialogs.queueAnswer(UserDialogs::Answer::Cancel);
    w.clearClicked();
    EXPECT_EQ(w.list()->item(5, 1)->text(), u"text 1"_s);
    dialogs.queueAnswer(UserDialogs::Answer::Yes);
    w.clearClicked();
    EXPECT_EQ(dialogs.questions.last(),
              u"Gönderilecek Form Tanımlarınız Silinecektir ; Emin misiniz ?"_s);
    EXPECT_EQ(text(w, u"LAnaPencere"_s), QString());
    EXPECT_EQ(w.list()->rowCount(), kFieldCount);
    EXPECT_EQ(w.list()->item(0, 0)->text(), u"TCNO"_s);
}

TEST_F(FormDefinitionWindowTest, MenuHidesTheMainWindowAndReloadsItsCopy)
{
    MainWindow main;
    main.show();
    bool hiddenMeanwhile = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<FormDefinitionWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        hiddenMeanwhile = !main.isVisible();
        w->list()->setCurrentCell(5, 0);
        w->dropAt(desktop.soyadi->frame.center());
        dialogs.queueAnswer(UserDialogs::Answer::Yes);
        w->saveClicked();
    });
    main.findChild<QAction*>(u"FormTanimla1"_s)->trigger();
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(main.isVisible());
    QTableWidget* vle = main.panel()->targetList();
    ASSERT_EQ(vle->rowCount(), kFieldCount + 1);
    EXPECT_EQ(vle->item(5, 0)->text(), u"SOYADI"_s);
    EXPECT_EQ(vle->item(5, 1)->text(), u"text 1"_s);

    // Vazgeç after drops: the file and the copy stay as they were.
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<FormDefinitionWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->list()->setCurrentCell(6, 0);
        w->dropAt(desktop.soyadi->frame.center());
        w->findChild<QPushButton*>(u"BVazgec"_s)->click();
    });
    const QByteArray before = file();
    main.findChild<QAction*>(u"FormTanimla1"_s)->trigger();
    EXPECT_EQ(file(), before);
    EXPECT_EQ(vle->item(6, 1)->text(), QString());
}

TEST_F(FormDefinitionWindowTest, DragPointerComesFromTheCursorFile)
{
    EXPECT_EQ(FormDefinitionWindow::loadDragCursor().shape(), Qt::BlankCursor) << "no file: hidden";
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QDir().mkpath(home.file(u"config"_s));
    ASSERT_TRUE(picture.save(home.file(u"config/cursor1.cur"_s), "PNG"));
    const QCursor png = FormDefinitionWindow::loadDragCursor();
    EXPECT_EQ(png.shape(), Qt::BitmapCursor);
    EXPECT_EQ(png.pixmap().size(), QSize(16, 16));

    // An X cursor file: header, one table entry, one 2x2 image with hot spot 1,1.
    QByteArray xcursor("Xcur");
    auto put = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            xcursor += char((v >> (8 * i)) & 0xFF);
    };
    put(16), put(0x10000), put(1);            // header size, version, entries
    put(0xfffd0002), put(2), put(28);         // image of nominal size 2 at byte 28
    put(36), put(0xfffd0002), put(2), put(1); // chunk header, type, subtype, version
    put(2), put(2), put(1), put(1), put(0);   // width, height, hot spot, delay
    for (int i = 0; i < 4; ++i)
        put(0xff00ff00);
    QFile x(home.file(u"config/cursor1.cur"_s));
    ASSERT_TRUE(x.open(QIODevice::WriteOnly));
    x.write(xcursor);
    x.close();
    const QCursor fromX = FormDefinitionWindow::loadDragCursor();
    EXPECT_EQ(fromX.pixmap().size(), QSize(2, 2));
    EXPECT_EQ(fromX.hotSpot(), QPoint(1, 1));
}

} // namespace

namespace {

class AktarTest : public FormDefinitionWindowTest {
protected:
    static QString status(MainWindow& w) { return w.findChild<QLabel*>(u"LStatu"_s)->text(); }
    void defineSoyadi()
    {
        QFile f(home.file(u"Config/PostInfo2.cfg"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SOYADI=text 1\r\nADI=text 2;1\r\n");
        f.close();
        AyarYaz(keys::AktarilacakFormAdi, u"Misafir Kaydı"_s);
        AyarYaz(keys::AktarilacakFormClass, u"OtelProgrami"_s);
    }
    QString sent(const FakeOtherWindows::NodePtr& node)
    {
        return desktop.thread.run([&](OtherWindows&) { return node->text; });
    }
};

TEST_F(AktarTest, AktarSendsTheReadingAndCountsTheEntry)
{
    defineSoyadi();
    MainWindow w;
    w.show();
    ASSERT_EQ(w.targetList().size(), 2u) << "the copy is loaded at creation";
    w.reading().setText(Field::EDIT_SOYADI, u"Öztürk"_s);
    w.reading().setText(Field::EDIT_ADI, u"Çağrı"_s);
    w.SBKaydetClick();
    const qint64 id = w.reading().text(Field::EDIT_KIMLIKID).toLongLong();
    QTest::mouseClick(w.findChild<QToolButton*>(u"SBAktar"_s), Qt::LeftButton);
    EXPECT_EQ(status(w), u"Çağrı Öztürk a ait kayıt Misafir Kaydı:OtelProgrami formuna  gönderildi."_s);
    EXPECT_EQ(sent(desktop.soyadi), u"ÖZTüRK"_s);
    EXPECT_EQ(sent(desktop.panelEdit), u"ÇAğRı"_s);
    EXPECT_EQ(w.identityRegister().currentId(), id);
    EXPECT_EQ(w.identityRegister().currentValues()[size_t(col::AKTARILDI)].toInt(), 1);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
}

TEST_F(AktarTest, AktarWithNothingDefinedSaysSo)
{
    MainWindow w;
    w.show();
    QTest::mouseClick(w.findChild<QToolButton*>(u"SBAktar"_s), Qt::LeftButton);
    EXPECT_EQ(status(w), u"Aktarılamadı ; Form veya Veritabanı Tanımlanmamış !"_s);
    EXPECT_FALSE(w.identityRegister().hasCurrent());

    // With a hotel connection string the hotel's guest window is opened
    // instead; this hotel cannot be reached, which is said.
    AyarYaz(keys::OtelConnectionStr,
            u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1/yok/otel.db"_s.arg(home.path()));
    QTest::mouseClick(w.findChild<QToolButton*>(u"SBAktar"_s), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.size(), 1) << "the hotel's error";
    EXPECT_FALSE(w.identityRegister().hasCurrent()) << "nothing counted";
}

} // namespace
