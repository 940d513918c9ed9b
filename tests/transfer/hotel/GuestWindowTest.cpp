// SPDX-License-Identifier: Apache-2.0
#include "HotelFixture.h"

#include "app/Errors.h"
#include "windows/CardDesigner.h"
#include "windows/CardPreview.h"
#include "windows/GuestWindow.h"
#include "windows/HotelConnectionDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QWindow>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <sys/stat.h>

using namespace vesikon;
using namespace vesikon::test;
using namespace Qt::StringLiterals;

namespace {

using Answer = UserDialogs::Answer;

// The guest window over a demo hotel on an SQLite file, arrivals today.
class GuestWindowTest : public HotelTest {
protected:
    GuestWindowTest() { day = QDate::currentDate(); }

    void SetUp() override
    {
        HotelTest::SetUp();
        fillDemoHotel(*hotel, day);
        openDesk();
        window = std::make_unique<GuestWindow>(*desk, registerWithEntry({{u"ADI"_s, u"SEAN"_s},
                                                                          {u"SOYADI"_s, u"KEANE"_s},
                                                                          {u"PASS_NO"_s, u"P1"_s}}));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        HotelTest::TearDown();
    }

    template <typename T> T* child(const char* name)
    {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { QTest::mouseClick(child<QToolButton>(name), Qt::LeftButton); }
    QTableView* grid() { return child<QTableView>("dbg"); }
    QString cell(int row, int column)
    {
        return grid()->model()->index(row, column).data().toString();
    }
    int currentRow() { return grid()->currentIndex().row(); }
    QStringList column(int c)
    {
        QStringList out;
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            out << cell(r, c);
        return out;
    }

    // Clicks "Yazdır" and tells what opened: "preview" (handed to `look`
    // before it is closed) or "designer" (closed unchanged), or "" when
    // nothing did.
    QString yazdir(const std::function<void(CardPreview&)>& look = {})
    {
        QString opened;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* preview = qobject_cast<CardPreview*>(modal)) {
                poll.stop();
                opened = u"preview"_s;
                if (look)
                    look(*preview);
                preview->reject();
            } else if (auto* designer = qobject_cast<CardDesigner*>(modal)) {
                poll.stop();
                opened = u"designer"_s;
                designer->reject();
            }
        });
        poll.start();
        click("SBYaz");
        return opened;
    }

    std::unique_ptr<GuestWindow> window;
};

} // namespace

TEST_P(GuestWindowTest, OpensOnTodaysReservations)
{
    EXPECT_EQ(window->objectName(), u"TFAktar"_s);
    EXPECT_EQ(window->windowTitle(), u"Profile Aktar"_s);
    EXPECT_EQ(window->size(), QSize(715, 452));
    EXPECT_EQ(child<QDateEdit>("GelisD")->date(), QDate::currentDate());
    EXPECT_EQ(child<QComboBox>("EDURUMU")->currentText(), u"R"_s);
    EXPECT_TRUE(child<QComboBox>("EDURUMU")->isEditable());
    EXPECT_EQ(child<QComboBox>("EDURUMU")->count(), 2);
    EXPECT_EQ(child<QToolButton>("SBOku")->text(), u"&Listele"_s);
    EXPECT_EQ(child<QToolButton>("SBAktar")->toolTip(), u"Taranan Bilgilieri Misafir Kartına Aktar"_s);
    EXPECT_EQ(child<QToolButton>("SBYaz")->toolTip(), u"Dizayn Etmek İçin Önce Ctrl Basınız"_s);
    EXPECT_EQ(child<QToolButton>("SBCIn")->text(), u"CheckIn Yap"_s);
    EXPECT_EQ(child<QToolButton>("SBCIn")->toolTip(), u"Rezervasyon Kaydını CheckIn Yap"_s);
    EXPECT_EQ(child<QToolButton>("SBKapat")->text(), u"Kapat"_s);

    // The grid: captions, widths, title colours, row colours.
    QAbstractItemModel* m = grid()->model();
    QStringList captions;
    for (int c = 0; c < m->columnCount(); ++c) {
        captions << m->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(grid()->columnWidth(c), GuestWindow::columnWidth(c));
        EXPECT_EQ(m->headerData(c, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(),
                  QColor(0, 0, 128));
        EXPECT_EQ(m->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(),
                  c != m->columnCount() - 1);
    }
    EXPECT_EQ(captions, QStringList({u"Oda No"_s, u"Sıra"_s, u"Adı"_s, u"Soyadı"_s, u"Geliş"_s,
                                     u"Durumu"_s, u"Ayrılış"_s, u"KNO"_s, u"MID"_s}));
    const std::vector<int> widths{61, 32, 121, 119, 91, 64, 105, 45, 37};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(grid()->columnWidth(c), widths[size_t(c)]);
    EXPECT_EQ(m->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
              QGuiApplication::palette().color(QPalette::Base));
    EXPECT_EQ(m->index(1, 3).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 196, 196));
    EXPECT_EQ(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid()->selectionBehavior(), QAbstractItemView::SelectRows);

    EXPECT_EQ(column(0), QStringList({u""_s, u"10"_s, u"101"_s, u"101"_s, u"102"_s, u"103"_s}));
    EXPECT_EQ(cell(2, 2), u"AHMET"_s);
    EXPECT_EQ(cell(2, 4), day.toString(u"dd.MM.yyyy"_s));
    EXPECT_EQ(cell(5, 8), u"2"_s);
    EXPECT_EQ(currentRow(), 0);
    EXPECT_EQ(m->headerData(0, Qt::Vertical).toString(), u"▶"_s);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
}

TEST_P(GuestWindowTest, FiltersListAndEnterLocates)
{
    // Every status.
    child<QComboBox>("EDURUMU")->setEditText(QString());
    click("SBOku");
    EXPECT_EQ(column(0).size(), 7);
    EXPECT_EQ(column(0).last(), u"201"_s);

    // Enter in the room field moves to room 10 without a new query.
    addReservation(*hotel, {3001, u"100"_s, u"R"_s, at(0), at(1), {{u"A"_s, u"B"_s, {}}}});
    QLineEdit* room = child<QLineEdit>("EOdaNO");
    room->setFocus();
    QTest::keyClicks(room, u"10"_s);
    QTest::keyClick(room, Qt::Key_Return);
    EXPECT_EQ(cell(currentRow(), 0), u"10"_s);
    EXPECT_EQ(grid()->model()->rowCount(), 7);
    EXPECT_TRUE(window->isVisible()) << "Enter does not press a button";

    QLineEdit* surname = child<QLineEdit>("ESOYAD");
    QTest::keyClicks(surname, u"o'b"_s);
    QTest::keyClick(surname, Qt::Key_Enter);
    EXPECT_EQ(cell(currentRow(), 3), u"O'BRIEN"_s);
    EXPECT_EQ(grid()->model()->headerData(currentRow(), Qt::Vertical).toString(), u"▶"_s);

    // "&Listele" reads the filters.
    surname->clear();
    click("SBOku");
    EXPECT_EQ(column(0),
              QStringList({u"10"_s, u"100"_s, u"101"_s, u"101"_s, u"102"_s, u"103"_s}));
    QTest::keyClicks(surname, u"o'b"_s);
    click("SBOku");
    EXPECT_EQ(column(0), QStringList({u"102"_s}));
}

TEST_P(GuestWindowTest, TransfersAndChecksInTheSelectedGuest)
{
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                      grid()->visualRect(grid()->model()->index(4, 2)).center());
    ASSERT_EQ(cell(currentRow(), 3), u"O'BRIEN"_s);

    dialogs.queueAnswer(Answer::Yes);
    click("SBAktar");
    EXPECT_EQ(dialogs.questions,
              QStringList{u"Rezervasyon: SEAN O'BRIEN — Belge: SEAN KEANE. Bu misafire aktarılsın "
                          u"mı?"_s});
    EXPECT_EQ(dialogs.messages, QStringList{u"Profil Bilgileri Aktarıldı"_s});
    // The list was read again; it stands on the same guest, now linked.
    EXPECT_EQ(cell(currentRow(), 3), u"KEANE"_s);
    EXPECT_EQ(cell(currentRow(), 8), u"3"_s);
    EXPECT_EQ(profileValue(3, u"KIMLIKNO"_s), u"P1"_s);

    dialogs.messages.clear();
    click("SBCIn");
    EXPECT_EQ(dialogs.messages, QStringList{u"Oda CheckIn Yapıldı"_s});
    EXPECT_EQ(scalar(u"SELECT DURUM FROM RES WHERE KNO = 1002"_s), u"I"_s);

    // The refusals of the read-only list.
    dialogs.messages.clear();
    QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(grid(), Qt::Key_F2);
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[0], u"Silinemez"_s);
    EXPECT_EQ(dialogs.messages[1], u"Değiştirilemez"_s);

    click("SBKapat");
    EXPECT_FALSE(window->isVisible());
}

// Ctrl held just before "Yazdır" opens the designer, once; any other key
// in between, or Ctrl with another modifier, the preview.
TEST_P(GuestWindowTest, CtrlRuleChoosesDesignerOrPreview)
{
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers held;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
        const char16_t* first;
        const char16_t* second;
    };
    const Case cases[] = {
        {"nothing", {}, u"preview", u"preview"},
        {"Ctrl alone", {{Qt::Key_Control, Qt::ControlModifier}}, u"designer", u"preview"},
        {"Ctrl alone, its press without its flag", {{Qt::Key_Control, Qt::NoModifier}},
         u"designer", u"preview"},
        {"Ctrl then a letter",
         {{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_A, Qt::NoModifier}},
         u"preview", u"preview"},
        {"Ctrl held for a letter",
         {{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_P, Qt::ControlModifier}},
         u"designer", u"preview"},
        {"Ctrl with Shift",
         {{Qt::Key_Control, Qt::ControlModifier | Qt::ShiftModifier}}, u"preview", u"preview"},
        {"Ctrl then Shift",
         {{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_Shift, Qt::ShiftModifier}},
         u"preview", u"preview"},
    };
    // Keys come as the desktop's do, through the window to its focus widget.
    QWindow* desktop = window->windowHandle();
    ASSERT_NE(desktop, nullptr);
    child<QLineEdit>("ESOYAD")->setFocus();
    for (const Case& c : cases) {
        for (const Press& p : c.presses) {
            QTest::keyPress(desktop, p.key, p.held);
            QTest::keyRelease(desktop, p.key, p.held);
        }
        EXPECT_EQ(yazdir().toStdString(), QString::fromUtf16(c.first).toStdString()) << c.name;
        EXPECT_FALSE(window->ctrlFlag()) << c.name;
        EXPECT_EQ(yazdir().toStdString(), QString::fromUtf16(c.second).toStdString()) << c.name;
    }
}

// The first "Yazdır" of an installation writes the built-in card and shows
// it filled with the selected guest; "PDF Olarak Kaydet" writes that card.
TEST_P(GuestWindowTest, PrintsTheSelectedGuestsCard)
{
    const QString cardFile = home.file(u"Forms/RegCard.frx"_s);
    ASSERT_FALSE(QFile::exists(cardFile));
    grid()->setCurrentIndex(grid()->model()->index(5, 0)); // MEHMET ÖZTÜRK, profile 2
    const QString pdf = home.file(u"kart.pdf"_s);
    QString title;
    EXPECT_EQ(yazdir([&](CardPreview& preview) {
                  title = preview.windowTitle();
                  dialogs.queueFile(pdf);
                  QAction* save = preview.findChild<QAction*>(u"PdfKaydet"_s);
                  ASSERT_NE(save, nullptr);
                  EXPECT_EQ(save->text(), u"PDF Olarak Kaydet"_s);
                  save->trigger();
              }),
              u"preview"_s);
    EXPECT_EQ(title, u"Kayıt Kartı"_s);
    EXPECT_TRUE(QFile::exists(cardFile));
    ASSERT_TRUE(QFile::exists(pdf));

    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    EXPECT_TRUE(printed.contains(u"KIMLIKTURU NUFUS CUZDANI"_s)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(u"SOYADI ÖZTÜRK ADI MEHMET"_s)) << printed.toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
}

// A card that cannot be read is named with its line; nothing is shown and
// the file stays as it was.
TEST_P(GuestWindowTest, BrokenCardIsNotPrinted)
{
    QDir().mkpath(home.file(u"Forms"_s));
    QFile card(home.file(u"Forms/RegCard.frx"_s));
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    card.write("<report version=\"1\">\n<page>\n");
    card.close();
    EXPECT_EQ(yazdir(), QString());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(
        u"Kayıt kartı okunamadı: %1, satır 3: XML hatası"_s.arg(card.fileName())))
        << dialogs.messages[0].toStdString();
    ASSERT_TRUE(card.open(QIODevice::ReadOnly));
    EXPECT_EQ(card.readAll(), QByteArray("<report version=\"1\">\n<page>\n"));
}

// A card whose picture lies outside the program folder, or is a pipe, is
// not shown: the clerk reads what to do at once, and "Yazdır" works again.
TEST_P(GuestWindowTest, CardPictureOutsideTheProgramFolderOrAPipeIsRefusedAtOnce)
{
    QDir().mkpath(home.file(u"Forms"_s));
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.file(u"Forms/pipe.png"_s)).constData(), 0600), 0);
    const QString card = home.file(u"Forms/RegCard.frx"_s);
    const struct {
        QString picture;
        QString told;
    } cases[] = {
        {u"/etc/passwd"_s, u"Kayıt kartının resmi program klasörünün dışında: /etc/passwd"_s},
        {u"../../../../etc/passwd"_s,
         u"Kayıt kartının resmi program klasörünün dışında: ../../../../etc/passwd"_s},
        {u"Forms/pipe.png"_s, u"Kayıt kartının resmi bir dosya değil: Forms/pipe.png"_s},
    };
    for (const auto& c : cases) {
        QFile file(card);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"(<report version="1"><page><band name="B" top="0" height="60">)"
                   R"(<image name="Picture1" x="0" y="0" width="40" height="30" file=")" +
                   c.picture.toUtf8() + R"("/></band></page></report>)");
        file.close();
        dialogs.messages.clear();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(yazdir(), QString()) << c.picture.toStdString();
        EXPECT_LT(clock.elapsed(), 5000);
        ASSERT_EQ(dialogs.messages.size(), 1) << c.picture.toStdString();
        EXPECT_TRUE(dialogs.messages[0].startsWith(c.told)) << dialogs.messages[0].toStdString();
    }
    ASSERT_TRUE(QFile::remove(card));
    EXPECT_EQ(yazdir(), u"preview"_s);
}

TEST_P(GuestWindowTest, CheckInRefusalsAreShown)
{
    // Room 201 is checked in already.
    child<QComboBox>("EDURUMU")->setEditText(QString());
    click("SBOku");
    grid()->setCurrentIndex(grid()->model()->index(6, 0));
    click("SBCIn");
    EXPECT_EQ(dialogs.messages, QStringList{u"Rezervasyon Durumu R Olmadan CheckIn Yapılamaz  !"_s});
}

TEST_P(GuestWindowTest, OpensFromTheSettingsAndNotWithoutAHotel)
{
    window.reset();
    // A reachable hotel: the window opens modally and closes with "Kapat".
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        EXPECT_EQ(modal->objectName(), u"TFAktar"_s);
        auto* g = modal->findChild<QTableView*>(u"dbg"_s);
        seen = g && g->model()->rowCount() == 6;
        QTest::mouseClick(modal->findChild<QToolButton*>(u"SBKapat"_s), Qt::LeftButton);
    });
    openGuestWindow(nullptr, *reg);
    EXPECT_TRUE(seen);

    // A wrong connection string: the error, and no window.
    AyarYaz(keys::OtelConnectionStr,
            u"Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Initial Catalog=x;User ID=u;"
            "Password=cok-gizli"_s);
    try {
        openGuestWindow(nullptr, *reg);
        FAIL() << "opened";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().startsWith(u"Otel veritabanına bağlanılamadı."_s));
        EXPECT_FALSE(e.message().contains(u"cok-gizli"_s));
    }

    // A setting whose line cannot be read names no hotel: not even the one
    // the line seems to name is tried.
    QFile ini(home.file(u"Vesikon.Ini"_s));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Kavanta Otel]\nConnectionStr=" + hotelConnectionString.toUtf8().left(20) +
              QByteArray(1, '\0') + hotelConnectionString.toUtf8().mid(20) + "\n");
    ini.close();
    try {
        openGuestWindow(nullptr, *reg);
        FAIL() << "opened";
    } catch (const EException& e) {
        EXPECT_TRUE(e.message().contains(u"[Kavanta Otel] bölümünün \"ConnectionStr\" ayarı okunamıyor"_s))
            << e.message().toStdString();
    }
}

TEST_P(GuestWindowTest, ConnectionEditorMasksTestsAndStores)
{
    window.reset();
    const QString before = AyarOku(keys::OtelConnectionStr);
    {
        HotelConnectionDialog d;
        d.show();
        auto* edit = d.findChild<QLineEdit*>(u"EConnectionString"_s);
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->text().isEmpty()) << "no starting value";
        edit->setFocus();
        QTest::keyClicks(edit, u"Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Password=s3cr3t;"_s);
        QTest::keyClicks(edit, u"User ID=u"_s);
        EXPECT_FALSE(edit->text().contains(u"s3cr3t"_s)) << edit->text().toStdString();
        EXPECT_TRUE(edit->text().contains(u"Password=********;"_s)) << edit->text().toStdString();
        EXPECT_EQ(edit->text().right(9), u"User ID=u"_s) << "typing goes on where it was";
        EXPECT_EQ(d.connectionString(),
                  u"Provider=PostgreSQL;Data Source=127.0.0.1;Port=1;Password=s3cr3t;User ID=u"_s);

        QSignalSpy finished(&d, &HotelConnectionDialog::testFinished);
        QTest::mouseClick(d.findChild<QPushButton*>(u"TestBtn"_s), Qt::LeftButton);
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_FALSE(finished[0][0].toBool());
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].startsWith(u"Otel veritabanına bağlanılamadı."_s));
        EXPECT_FALSE(dialogs.messages[0].contains(u"s3cr3t"_s));

        edit->clear();
        QTest::keyClicks(edit, hotelConnectionString);
        QTest::mouseClick(d.findChild<QPushButton*>(u"TestBtn"_s), Qt::LeftButton);
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_TRUE(finished[1][0].toBool()) << dialogs.messages.last().toStdString();
        EXPECT_EQ(dialogs.messages.last(), u"Bağlantı başarılı."_s);
    }

    // Through the menu command: Cancel and an empty OK keep the stored string.
    auto answer = [](const QString& text, bool ok) {
        QTimer::singleShot(0, [text, ok] {
            auto* d = qobject_cast<HotelConnectionDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            auto* edit = d->findChild<QLineEdit*>(u"EConnectionString"_s);
            QTest::keyClicks(edit, text);
            QTest::mouseClick(d->findChild<QPushButton*>(ok ? u"OKBtn"_s : u"CancelBtn"_s),
                              Qt::LeftButton);
        });
    };
    answer(u"Provider=SQLOLEDB.1;Data Source=x;Password=p"_s, false);
    EXPECT_FALSE(editHotelConnection(nullptr));
    EXPECT_EQ(AyarOku(keys::OtelConnectionStr), before);
    answer(QString(), true);
    EXPECT_FALSE(editHotelConnection(nullptr));
    EXPECT_EQ(AyarOku(keys::OtelConnectionStr), before);
    answer(u"Provider=SQLOLEDB.1;Data Source=otel;Password=p"_s, true);
    EXPECT_TRUE(editHotelConnection(nullptr));
    EXPECT_EQ(AyarOku(keys::OtelConnectionStr), u"Provider=SQLOLEDB.1;Data Source=otel;Password=p"_s)
        << "the password as typed, never the mask";
}

INSTANTIATE_TEST_SUITE_P(Window, GuestWindowTest, ::testing::Values(Backend::SQLite), backendName);
