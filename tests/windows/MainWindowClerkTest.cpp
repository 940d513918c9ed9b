// SPDX-License-Identifier: Apache-2.0
// The main window as a clerk meets it: Qt's own texts in Turkish, the
// remembered picture folder and "Dosyadan Seç", searching with Enter and
// without Turkish letters, the card series beside its serial number, and the
// daily backup asked over the visible window.
#include "app/Messages.h"
#include "app/Settings.h"
#include "register/Backup.h"
#include "register/Register.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "windows/Application.h"
#include "windows/ImageView.h"
#include "windows/MainWindow.h"
#include "windows/ReadingPanel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

class MainWindowClerk : public ::testing::Test {
protected:
    // `ini`: more settings; the backup question stays off unless they say
    // otherwise.
    void writeIni(const QByteArray& ini = {})
    {
        QFile f(home.file(u"Vesikon.Ini"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (!ini.contains("[Yedekleme]"))
            f.write("[Yedekleme]\nAc\xC4\xB1l\xC4\xB1sta Otomatik Yedekleme Atif=0\n");
        f.write(ini);
    }
    static QString status(MainWindow& w) { return w.findChild<QLabel*>(u"LStatu"_s)->text(); }
    template <typename T> static T* find(MainWindow& w, const char* name)
    {
        T* child = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // An entry of today, straight into the register.
    static qint64 add(MainWindow& w, const QString& adi, const QString& soyadi, int removed = 0)
    {
        Database& db = w.identityRegister().database();
        QSqlQuery q = db.selectNative(
            u"INSERT INTO KIMLIK (ADI, SOYADI, TARIH, SILINDI, AKTARILDI) VALUES (?,?,?,?,0) "
            "RETURNING KIMLIKID"_s,
            {adi, soyadi, db.toDbDateTime(QDate::currentDate().startOfDay()), removed});
        EXPECT_TRUE(q.next());
        return q.value(0).toLongLong();
    }
    // Types `text` into a search field as the clerk does and presses Enter.
    static void typeAndEnter(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        edit->insert(text); // QTest types ASCII only
        QTest::keyClick(edit, Qt::Key_Return);
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
};

TEST_F(MainWindowClerk, QtsOwnTextsAreTurkish)
{
    ASSERT_TRUE(installTurkishTranslations(*qApp))
        << "Qt's Turkish translation (qt6-translations-l10n) is not installed";
    EXPECT_TRUE(installTurkishTranslations(*qApp)) << "a second time adds nothing";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"İptal");
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), u"Look in:");
    // The context menu of every text field, such as the search fields.
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_FALSE(texts.contains(u"&Undo"_s)) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(u"&Copy"_s)) << texts.join(u'|').toStdString();
}

TEST_F(MainWindowClerk, PictureFolderAndDosyadanSecAreKeptAcrossStarts)
{
    writeIni();
    QDir().mkpath(home.file(u"resimler"_s));
    const QString picture = home.file(u"resimler/kimlik.png"_s);
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(picture));
    {
        MainWindow w;
        QCheckBox* fromFile = find<QCheckBox>(w, "DEBUG");
        EXPECT_FALSE(fromFile->isChecked());
        fromFile->click();
        dialogs.queueFile(picture);
        ASSERT_TRUE(w.pickFile());
        EXPECT_EQ(dialogs.imageFolders.value(0), QString()) << "nothing remembered yet";
    }
    EXPECT_EQ(AyarOku(keys::DosyadanSec), u"1");
    EXPECT_EQ(AyarOku(keys::ResimKlasoru), QFileInfo(picture).absolutePath());
    {
        // The next start: ticked, and the dialog opens where the last picture was.
        MainWindow w;
        QCheckBox* fromFile = find<QCheckBox>(w, "DEBUG");
        EXPECT_TRUE(fromFile->isChecked());
        dialogs.queueFile(QString()); // cancelled
        EXPECT_FALSE(w.pickFile());
        EXPECT_EQ(dialogs.imageFolders.value(1), QFileInfo(picture).absolutePath());
        fromFile->click();
    }
    EXPECT_EQ(AyarOku(keys::DosyadanSec), u"0");
    EXPECT_EQ(AyarOku(keys::ResimKlasoru), QFileInfo(picture).absolutePath())
        << "a cancelled dialog forgets nothing";
}

TEST_F(MainWindowClerk, EnterSearchesAndLettersWithoutMarksFindTurkishNames)
{
    writeIni();
    MainWindow w;
    const qint64 ozturk = add(w, u"MEHMET"_s, u"ÖZTÜRK"_s);
    const qint64 ayse = add(w, u"AYŞE"_s, u"KAYA"_s);
    add(w, u"ALİ"_s, u"ÖZTÜRK"_s, 1); // removed
    w.show();
    QLineEdit* soyad = find<QLineEdit>(w, "AraEditSoyad");
    QLineEdit* ad = find<QLineEdit>(w, "AraEditAd");
    Register& reg = w.identityRegister();

    typeAndEnter(soyad, u"ozturk"_s);
    ASSERT_EQ(reg.rowCount(), 1);
    EXPECT_EQ(reg.currentId(), ozturk);
    EXPECT_EQ(status(w), u"1 kayıt bulundu.");

    soyad->clear();
    typeAndEnter(ad, u"ayse"_s);
    ASSERT_EQ(reg.rowCount(), 1);
    EXPECT_EQ(reg.currentId(), ayse);

    // What the clerk types is searched for as it stands: a % is no wildcard.
    typeAndEnter(ad, u"%"_s);
    EXPECT_EQ(reg.rowCount(), 0);
    EXPECT_EQ(status(w), u"Aranan kriterlere uygun kayıt bulunamadı.");
    EXPECT_EQ(find<QTableView>(w, "DBG")->model()->rowCount(), 0);

    // Enter in a date field searches too.
    ad->clear();
    find<QCheckBox>(w, "CBEKSIK")->click();
    QTest::keyClick(find<QDateEdit>(w, "dtp1"), Qt::Key_Enter);
    EXPECT_EQ(reg.rowCount(), 3);
    EXPECT_EQ(status(w), u"3 kayıt bulundu.");
}

TEST_F(MainWindowClerk, CardSeriesIsShownBesideTheSerialNumberAndCorrected)
{
    writeIni();
    MainWindow w;
    w.resize(1200, 760);
    w.show();
    QLineEdit* seri = find<QLineEdit>(w, "EDIT_SERI");
    QLineEdit* seriNo = find<QLineEdit>(w, "EDIT_SERINO");
    ASSERT_TRUE(seri->isVisible());
    bool labelled = false;
    for (const QLabel* l : seri->parentWidget()->findChildren<QLabel*>())
        labelled = labelled || (l->text() == u"Nüfus Seri" && l->isVisible());
    EXPECT_TRUE(labelled) << "the series has its label";
    // Beside the serial number: on its line, to its right.
    const QRect serial = seriNo->geometry();
    const QRect series = seri->geometry();
    EXPECT_LT(std::abs(series.center().y() - serial.center().y()), 4);
    EXPECT_GT(series.left(), serial.right());

    // A reader's misread is marked where the clerk sees it ...
    w.reading().setText(Field::EDIT_SERINO, u"123456"_s);
    w.reading().setText(Field::EDIT_SERI, u"A_1"_s);
    EXPECT_TRUE(w.reading().isMarked(Field::EDIT_SERI));
    EXPECT_FALSE(seri->styleSheet().isEmpty());
    // ... and the clerk's correction takes the mark away and is stored.
    seri->selectAll();
    QTest::keyClicks(seri, u"A12"_s);
    EXPECT_EQ(w.reading().text(Field::EDIT_SERI), u"A12");
    EXPECT_FALSE(w.reading().isMarked(Field::EDIT_SERI));
    EXPECT_TRUE(seri->styleSheet().isEmpty());
    w.SBKaydetClick();
    Register& reg = w.identityRegister();
    ASSERT_TRUE(reg.hasCurrent());
    EXPECT_EQ(reg.value(reg.currentRow(), kimlikColumnIndex(u"SERI")).toString(), u"A12");

    // Shown again from the register, the series comes back into its field.
    QTest::mouseClick(find<QToolButton>(w, "SBTemizle"), Qt::LeftButton);
    EXPECT_TRUE(seri->text().isEmpty());
    QTest::mouseClick(find<QToolButton>(w, "SBEdit"), Qt::LeftButton);
    EXPECT_EQ(seri->text(), u"A12");
}

// Answers every question Yes and notes whether the main window was on the
// screen when it was asked.
class WatchingDialogs final : public UserDialogs {
public:
    explicit WatchingDialogs(QWidget*& window) : window_(window) { setDialogs(this); }
    ~WatchingDialogs() override { setDialogs(nullptr); }
    void showMessage(const QString& text) override { messages << text; }
    Answer ask(const QString& question) override
    {
        questions << question;
        exposedWhenAsked << (window_ && window_->isVisible() && window_->windowHandle() &&
                             window_->windowHandle()->isExposed());
        return Answer::Yes;
    }
    QString openImageFile(const QString&) override { return {}; }
    QString openFile(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&) override { return {}; }

    QStringList messages;
    QStringList questions;
    QList<bool> exposedWhenAsked;

private:
    QWidget*& window_;
};

TEST_F(MainWindowClerk, BackupIsAskedOverTheVisibleWindowOnceTheRegisterHoldsAnEntry)
{
    const QString folder = home.file(u"Yedek/"_s);
    writeIni("[Yedekleme]\nOtomatik Yedekleme Dizini=" + folder.toUtf8() + "\n");
    QWidget* shown = nullptr;
    WatchingDialogs watching(shown);
    {
        // The first start: a register without an entry is not offered.
        MainWindow first;
        shown = &first;
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        QTest::qWait(300);
        EXPECT_TRUE(watching.questions.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(folder));
        Reading entry;
        entry.setText(Field::EDIT_SOYADI, u"İLK"_s);
        first.identityRegister().save(entry);
    }
    MainWindow w;
    shown = &w;
    w.show();
    EXPECT_TRUE(watching.questions.isEmpty()) << "not asked before the window is up";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watching.questions.isEmpty(); }, 5000));
    EXPECT_EQ(watching.questions.first(), u"Bu Gün Yedek Alınması Gerekiyor; Onaylıyor musunuz ?");
    EXPECT_TRUE(watching.exposedWhenAsked.first());
    EXPECT_TRUE(watching.messages.isEmpty()) << watching.messages.join(u'|').toStdString();

    const QString target =
        folder + weekdayFolderName(QDate::currentDate()) + u"/RUVADUZIRIDE.MDB"_s;
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(status(w).startsWith(u"Yedeklendi : "_s)) << status(w).toStdString();
    EXPECT_TRUE(status(w).endsWith(u" --> "_s + target)) << status(w).toStdString();
    EXPECT_TRUE(w.identityRegister().isOpen()) << "the list opens again after the copy";
    QTest::qWait(50);
    EXPECT_EQ(watching.questions.size(), 1) << "asked once";
}

} // namespace

namespace {

TEST_F(MainWindowClerk, ListShowsTenRowsOnALaptopScreenAndTheWindowShrinksTo1024x600)
{
    writeIni();
    MainWindow w;
    w.show();
    w.resize(1366, 738); // a 1366 x 768 screen less a title bar
    QApplication::processEvents();
    auto* grid = find<QTableView>(w, "DBG");
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    EXPECT_GE(grid->viewport()->height() / rowHeight, 10)
        << "viewport " << grid->viewport()->height() << " rows of " << rowHeight;

    w.resize(1024, 600);
    QApplication::processEvents();
    EXPECT_EQ(w.size(), QSize(1024, 600))
        << "minimum " << w.minimumSizeHint().width() << "x" << w.minimumSizeHint().height();
    for (const char* name :
         {"AraEditAd", "AraEditSoyad", "AraEditTCNo", "AraEditPassNo", "AraEditOdaNo"})
        EXPECT_GE(find<QLineEdit>(w, name)->width(), 80) << name;
    for (const char* name : {"dtp1", "dtp2"})
        EXPECT_GE(find<QDateEdit>(w, name)->width(), 90) << name;
    EXPECT_GE(grid->viewport()->height(), 2 * rowHeight);
}

} // namespace
