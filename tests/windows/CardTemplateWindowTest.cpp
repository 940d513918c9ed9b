// SPDX-License-Identifier: Apache-2.0
#include "windows/CardTemplateWindow.h"

#include "support/FakeScanner.h"
#include "acquire/ImageFiles.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "support/UnwritableFolder.h"
#include "windows/ImageView.h"
#include "windows/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

QImage plain(QRgb colour, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

class CardTemplateWindowTest : public ::testing::Test {
protected:
    CardTemplateWindowTest() { QDir().mkpath(home.file(u"Config"_s)); }

    static void click(CardTemplateWindow& w, const QString& name)
    {
        QTest::mouseClick(w.findChild<QAbstractButton*>(name), Qt::LeftButton);
    }
    static QTableWidget* list(CardTemplateWindow& w)
    {
        return w.findChild<QTableWidget*>(u"VLE"_s);
    }
    static QLineEdit* formName(CardTemplateWindow& w)
    {
        return w.findChild<QLineEdit*>(u"EFormAdi"_s);
    }
    static QTabWidget* pages(CardTemplateWindow& w) { return w.findChild<QTabWidget*>(); }
    QStringList configFiles() const
    {
        return QDir(home.file(u"Config"_s)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(CardTemplateWindowTest, OpensFromTheMenuWithTheDesignTimeListAndItsControls)
{
    MainWindow main;
    main.show();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<CardTemplateWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        seen = true;
        EXPECT_EQ(w->windowTitle(), u"FKimlikTanit");
        EXPECT_EQ(w->size(), QSize(777, 464));
        EXPECT_EQ(w->font().pixelSize(), 11);
        QTableWidget* vle = list(*w);
        EXPECT_EQ(vle->horizontalHeaderItem(0)->text(), u"Aktarılacak  Bilgi");
        EXPECT_EQ(vle->horizontalHeaderItem(1)->text(), u"Aktarılacak  Yer");
        ASSERT_EQ(vle->rowCount(), kFieldCount + 1);
        EXPECT_EQ(vle->item(0, 0)->text(), QString());
        EXPECT_EQ(vle->item(1, 0)->text(), u"TCNO");
        EXPECT_EQ(vle->item(29, 0)->text(), u"ODANO");
        EXPECT_FALSE(vle->item(1, 0)->flags() & Qt::ItemIsEditable) << "keys name the fields";
        EXPECT_TRUE(vle->item(1, 1)->flags() & Qt::ItemIsEditable);
        EXPECT_EQ(pages(*w)->tabText(0), u"Ön Yüz");
        EXPECT_EQ(pages(*w)->tabText(1), u"Arka Yüz");
        EXPECT_NE(w->findChild<ImageView*>(u"IMAGE_ON"_s), nullptr);
        EXPECT_NE(w->findChild<ImageView*>(u"IMAGE_ARKA"_s), nullptr);
        EXPECT_TRUE(w->findChild<QToolButton*>(u"SBLoad"_s)->text().isEmpty());
        QStringList captions;
        for (const char* name : {"SBTemizle", "SBKaydet", "SBTara", "SBDosyadanYukle", "SBKapat"})
            captions << w->findChild<QPushButton*>(QLatin1String(name))->text();
        EXPECT_EQ(captions, (QStringList{u"Temizle"_s, u"Kaydet"_s, u"Tara"_s, u"Dosyadan Yükle"_s,
                                         u"Kapat"_s}));
        click(*w, u"SBKapat"_s);
    });
    main.findChild<QAction*>(u"KimlikTanit1"_s)->trigger();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
}

TEST_F(CardTemplateWindowTest, KaydetThenLoadInANewWindowGivesBackListAndImages)
{
    {
        CardTemplateWindow w;
        w.show();
        formName(w)->setText(u"Türk Kartı"_s);
        list(w)->item(5, 1)->setText(u"Soyadı: ŞİĞÜÖÇ ışğ"_s);
        w.frontView()->setImage(plain(qRgb(220, 20, 20), 60, 40));
        w.backView()->setImage(plain(qRgb(20, 20, 220), 50, 30));
        click(w, u"SBKaydet"_s); // the question answered "İptal"
        EXPECT_TRUE(configFiles().isEmpty());
        dialogs.queueAnswer(UserDialogs::Answer::Yes);
        click(w, u"SBKaydet"_s);
        EXPECT_EQ(dialogs.questions.last(), u"Ayarları Kaydetmek İstiyor musunuz ?");
    }
    EXPECT_EQ(configFiles(),
              (QStringList{u"Türk Kartı.tnm"_s, u"Türk Kartı_ARKA.jpg"_s, u"Türk Kartı_ON.jpg"_s}));

    CardTemplateWindow w;
    w.show();
    dialogs.queueFile(home.file(u"Config/Türk Kartı.tnm"_s));
    click(w, u"SBLoad"_s);
    EXPECT_EQ(dialogs.fileFolders,
              QStringList{home.path() + u"/Config/ Kart şablonları (*.tnm)"_s});
    ASSERT_EQ(list(w)->rowCount(), kFieldCount + 1);
    EXPECT_EQ(list(w)->item(0, 0)->text(), QString()) << "the empty row was saved and read back";
    EXPECT_EQ(list(w)->item(5, 1)->text(), u"Soyadı: ŞİĞÜÖÇ ışğ");
    EXPECT_EQ(w.frontView()->image().size(), QSize(60, 40));
    EXPECT_EQ(w.backView()->image().size(), QSize(50, 30));
    EXPECT_TRUE(formName(w)->text().isEmpty()) << "loading leaves the form name alone";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();

    // A capital ending has no base: the list is taken, the images are named.
    QFile::copy(home.file(u"Config/Türk Kartı.tnm"_s), home.file(u"Config/ESKI.TNM"_s));
    list(w)->item(5, 1)->setText(QString());
    dialogs.queueFile(home.file(u"Config/ESKI.TNM"_s));
    click(w, u"SBLoad"_s);
    EXPECT_EQ(list(w)->item(5, 1)->text(), u"Soyadı: ŞİĞÜÖÇ ışğ");
    EXPECT_FALSE(w.frontView()->hasImage());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], u"Resim dosyası bulunamadı: _ON.jpg\n"
                                   u"Resim dosyası bulunamadı: _ARKA.jpg");
}

TEST_F(CardTemplateWindowTest, TemizleEmptiesTheListOnlyAfterYes)
{
    CardTemplateWindow w;
    w.show();
    QTest::keyClicks(formName(w), u"Kart"_s);
    list(w)->item(1, 1)->setText(u"x"_s);
    w.frontView()->setImage(plain(qRgb(1, 2, 3), 8, 8));
    click(w, u"SBTemizle"_s);
    EXPECT_EQ(dialogs.questions.last(), u" Form Tanımlarınız Silinecektir ; Emin misiniz ?");
    EXPECT_EQ(list(w)->item(1, 1)->text(), u"x");
    dialogs.queueAnswer(UserDialogs::Answer::Yes);
    click(w, u"SBTemizle"_s);
    ASSERT_EQ(list(w)->rowCount(), kFieldCount) << "the empty row is gone";
    EXPECT_EQ(list(w)->item(0, 0)->text(), u"TCNO");
    EXPECT_EQ(list(w)->item(0, 1)->text(), QString());
    EXPECT_EQ(formName(w)->text(), u"Kart");
    EXPECT_TRUE(w.frontView()->hasImage());
}

TEST_F(CardTemplateWindowTest, KaydetRefusesWhatCannotBeWrittenAndWritesNothing)
{
    struct Case {
        const char* name;
        QString formName;
        bool lockConfig;
        QString message; // start of the error shown
    };
    const Case cases[] = {
        {"empty name", QString(), false, u"Önce Form Adını Giriniz !"_s},
        {"a slash", u"Otel/Kart"_s, false, u"Form Adı \"/\" karakterini içeremez"_s},
        {"Config cannot be written", u"Kart"_s, true, u"Kart şablonu \"Kart.tnm\" yazılamadı"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        dialogs.questions.clear();
        const QString config = home.file(u"Config"_s);
        if (c.lockConfig)
            test::makeUnwritableFolder(config);
        CardTemplateWindow w;
        w.show();
        formName(w)->setText(c.formName);
        w.frontView()->setImage(plain(qRgb(1, 2, 3), 8, 8));
        dialogs.queueAnswer(UserDialogs::Answer::Yes);
        click(w, u"SBKaydet"_s);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].startsWith(c.message)) << dialogs.messages[0].toStdString();
        EXPECT_EQ(dialogs.questions.size(), c.lockConfig ? 1 : 0) << "asked only when writable";
        if (c.lockConfig) {
            test::restoreWritableFolder(config);
            QDir().mkpath(config);
        }
        EXPECT_TRUE(configFiles().isEmpty()) << configFiles().join(u'|').toStdString();
        dialogs.answers.clear();
    }
}

TEST_F(CardTemplateWindowTest, PicturesGoIntoTheViewOfTheActiveTab)
{
    const QString picture = home.file(u"kart.jpg"_s);
    saveJpeg(plain(qRgb(0, 200, 0), 30, 20), picture);
    AyarYaz(keys::ResimKlasoru, home.path());

    FakeScanner fake;
    setScanner(&fake);
    fake.addSource(u"S"_s, {300});
    AyarYaz(keys::DefaultScanner, u"S"_s);
    programState().scanResolution = 42;
    QImage card = plain(qRgb(255, 255, 255), 80, 60);
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 70; ++x)
            card.setPixel(x, y, qRgb(90, 60, 30));
    fake.queueImage(card);

    CardTemplateWindow w;
    w.show();
    pages(w)->setCurrentIndex(1);
    dialogs.queueFile(picture);
    click(w, u"SBDosyadanYukle"_s);
    EXPECT_EQ(dialogs.imageFolders, QStringList{home.path()});
    EXPECT_FALSE(w.frontView()->hasImage());
    EXPECT_EQ(w.backView()->image().size(), QSize(30, 20));

    pages(w)->setCurrentIndex(0);
    click(w, u"SBTara"_s);
    setScanner(nullptr);
    EXPECT_TRUE(w.frontView()->hasImage());
    EXPECT_EQ(w.backView()->image().size(), QSize(30, 20));
    EXPECT_EQ(programState().scanResolution, 42) << "the main window's resolution stays";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();

    // A cancelled dialog and a name that is no file change nothing.
    dialogs.queueFile(home.file(u"yok.jpg"_s));
    click(w, u"SBDosyadanYukle"_s);
    click(w, u"SBDosyadanYukle"_s);
    EXPECT_EQ(w.backView()->image().size(), QSize(30, 20));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}
