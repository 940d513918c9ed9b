// SPDX-License-Identifier: Apache-2.0
// The register list panel driven by object name on a real SQLite register.
#include "windows/RegisterListPanel.h"

#include "app/Messages.h"
#include "app/Settings.h"
#include "options/RegisterSettings.h"
#include "register/Database.h"
#include "register/Register.h"
#include "register/RegisterSetup.h"
#include "register/Retention.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "windows/RegisterListModel.h"

#include <QBrush>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

using Answer = UserDialogs::Answer;

class RegisterListPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AyarYaz(keys::ConnectionString, composeDefaultKimlikConnectionString());
        reg.setClock([] { return QDateTime(QDate(2024, 5, 13), QTime(10, 0)); });
        reg.clearSearch();
    }

    qint64 add(const QString& surname, int removed = 0, int transfers = 1)
    {
        Database& db = reg.database();
        QSqlQuery q = db.selectNative(
            u"INSERT INTO KIMLIK (SOYADI, ADI, TARIH, SAAT, SILINDI, AKTARILDI) VALUES (?,?,?,?,?,?) RETURNING KIMLIKID"_s,
            {surname, u"AD"_s, db.toDbDateTime(QDateTime(QDate(2024, 5, 13), QTime(0, 0))),
             db.toDbDateTime(QDateTime(QDate(1899, 12, 30), QTime(9, 5, 7))), removed, transfers});
        EXPECT_TRUE(q.next());
        return q.value(0).toLongLong();
    }

    template <typename T> T* find(const char* name)
    {
        return panel.findChild<T*>(QString::fromLatin1(name));
    }
    QBrush background(int row)
    {
        return panel.model().data(panel.model().index(row, 0), Qt::BackgroundRole).value<QBrush>();
    }
    QString cell(int row, const QString& column)
    {
        RegisterListModel& m = panel.model();
        for (int c = 0; c < m.columnCount(); ++c) {
            if (m.headerData(c, Qt::Horizontal).toString() == column)
                return m.data(m.index(row, c)).toString();
        }
        return u"<no column>"_s;
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    Register reg;
    Reading reading;
    RegisterListPanel panel{reg, reading};
};

TEST_F(RegisterListPanelTest, GridColumnsTitlesWidthsAndRowColours)
{
    RegisterListModel& m = panel.model();
    ASSERT_EQ(m.columnCount(), kKimlikColumnCount);
    const QStringList firstTitles{u"ID"_s,        u"Tarih"_s,      u"Saat"_s,       u"Soyadı"_s,
                                  u"Adı"_s,       u"Belge Tipi"_s, u"Pass No"_s,    u"TC No"_s,
                                  u"D. Tarihi"_s, u"Uyruk"_s,      u"Doğum Yeri"_s, u"AKTARILDI"_s,
                                  u"Baba Adı"_s,  u"Ana Adı"_s,    u"Mhali"_s};
    for (int c = 0; c < firstTitles.size(); ++c)
        EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), firstTitles[c]);
    EXPECT_EQ(m.headerData(m.columnCount() - 1, Qt::Horizontal).toString(), u"PASS_IDNO"_s);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(),
              QColor(128, 0, 0));
    EXPECT_TRUE(m.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    QTableView* grid = find<QTableView>("DBG");
    EXPECT_EQ(grid->columnWidth(1), 81);
    EXPECT_EQ(grid->columnWidth(5), 113);
    EXPECT_EQ(grid->columnWidth(13), 105);

    add(u"SENT1"_s);
    add(u"SENT2"_s);
    add(u"WAITING"_s, 0, 0);
    add(u"REMOVED"_s, 1, 0);
    find<QCheckBox>("CBEKSIK")->click();
    ASSERT_EQ(m.rowCount(), 4);
    EXPECT_EQ(cell(0, u"Tarih"_s), u"13.05.2024"_s);
    EXPECT_EQ(cell(0, u"Saat"_s), u"09:05"_s);
    EXPECT_EQ(cell(3, u"SILINDI"_s), u"True"_s);
    EXPECT_EQ(background(0).style(), Qt::NoBrush) << "odd record number: the window colour";
    EXPECT_EQ(background(1).color(), QColor(230, 230, 230));
    EXPECT_EQ(background(2).color(), QColor(208, 248, 199));
    EXPECT_EQ(background(3).color(), QColor(255, 213, 213));
    // A removed entry is grey and struck through as well; the others keep
    // the view's own text.
    EXPECT_EQ(m.data(m.index(3, 3), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(128, 128, 128));
    EXPECT_TRUE(m.data(m.index(3, 3), Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_FALSE(m.data(m.index(2, 3), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(m.data(m.index(2, 3), Qt::FontRole).isValid());
    panel.setColourToTransfer(false);
    EXPECT_EQ(background(2).style(), Qt::NoBrush) << "striped like the others";
    EXPECT_EQ(background(3).color(), QColor(255, 213, 213)) << "removed stays removed";
}

TEST_F(RegisterListPanelTest, SearchResetShowAndRemoveByTheControls)
{
    const qint64 yilmaz = add(u"YILMAZ"_s);
    const qint64 sahin = add(u"ŞAHİN"_s);
    find<QLineEdit>("AraEditSoyad")->insert(u"şah"_s); // QTest types ASCII only
    find<QToolButton>("SBAra")->click();
    ASSERT_EQ(reg.rowCount(), 1);
    EXPECT_EQ(reg.currentId(), sahin);

    find<QToolButton>("SBAraTemizle")->click();
    EXPECT_TRUE(find<QLineEdit>("AraEditSoyad")->text().isEmpty());
    EXPECT_EQ(find<QDateEdit>("dtp1")->date(), QDate(2024, 5, 13));
    find<QToolButton>("SBAra")->click();
    ASSERT_EQ(reg.rowCount(), 2);
    EXPECT_EQ(reg.currentId(), sahin) << "the list stands on its last row";

    // A click on the first row makes it the current entry; a double click shows it.
    QTableView* grid = find<QTableView>("DBG");
    grid->selectRow(0);
    EXPECT_EQ(reg.currentId(), yilmaz);
    EXPECT_EQ(panel.model().headerData(0, Qt::Vertical).toString(), u"▶"_s);
    int shown = 0;
    QObject::connect(&reg, &Register::entryShown, [&] { ++shown; });
    emit grid->doubleClicked(panel.model().index(0, 3));
    EXPECT_EQ(reading.text(Field::EDIT_SOYADI), u"YILMAZ"_s);
    EXPECT_EQ(reading.text(Field::EDIT_KIMLIKID), QString::number(yilmaz));
    EXPECT_EQ(shown, 1);

    // "Kimlik Sil" asks; Yes hides the entry; "Silinenleri Göster" brings it back.
    dialogs.queueAnswer(Answer::Yes);
    find<QToolButton>("SBKayitSil")->click();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].contains(u" Silmek "_s));
    EXPECT_EQ(reg.rowCount(), 1);
    find<QCheckBox>("CBEKSIK")->click();
    EXPECT_EQ(reg.rowCount(), 2);
    // The grid's own deletion key asks the same question and only marks.
    grid->setFocus();
    grid->selectRow(0);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(dialogs.questions.size(), 2);
    EXPECT_TRUE(dialogs.questions[1].contains(u" Geri Almak "_s));
    EXPECT_EQ(reg.rowCount(), 2) << "Cancel changes nothing";
}

TEST_F(RegisterListPanelTest, ASavedReadingJoinsTheGridAsItsCurrentRow)
{
    add(u"ESKİ"_s);
    reg.open();
    ASSERT_EQ(panel.model().rowCount(), 1);
    Reading r;
    r.setText(Field::EDIT_SOYADI, u"YENİ"_s);
    saveAskingTheClerk(reg, r);
    EXPECT_EQ(panel.model().rowCount(), 2);
    EXPECT_EQ(find<QTableView>("DBG")->currentIndex().row(), 1);
    EXPECT_EQ(cell(1, u"Soyadı"_s), u"YENİ"_s);
}

TEST_F(RegisterListPanelTest, MisafirVerisiniSilAsksThenErasesTheShownGuest)
{
    const QString picture = home.file(u"Archive/kimlik1.jpg"_s);
    QDir().mkpath(home.file(u"Archive"_s));
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("scan");
    f.close();
    const qint64 kept = add(u"KALAN"_s);
    const qint64 erased = add(u"ÖZTÜRK"_s, 0, 3);
    reg.database().execute(u"UPDATE KIMLIK SET ONYUZ = ?, ODANO = ? WHERE KIMLIKID = ?"_s,
                           {picture, u"204"_s, erased});
    reg.open();
    ASSERT_EQ(reg.currentId(), erased);
    find<QToolButton>("SBEdit")->click();
    ASSERT_EQ(reading.text(Field::EDIT_SOYADI), u"ÖZTÜRK"_s);
    QToolButton* erase = find<QToolButton>("SBMisafirSil");
    ASSERT_NE(erase, nullptr);
    EXPECT_EQ(erase->text(), u"Misafir Verisini Sil"_s);

    dialogs.queueAnswer(Answer::No);
    erase->click();
    EXPECT_EQ(dialogs.questions, QStringList{kEraseGuestQuestion.toString()});
    EXPECT_TRUE(QFile::exists(picture));
    EXPECT_EQ(cell(1, u"Soyadı"_s), u"ÖZTÜRK"_s);

    QSignalSpy erasedSignal(&panel, &RegisterListPanel::guestErased);
    dialogs.queueAnswer(Answer::Yes);
    erase->click();
    EXPECT_FALSE(QFile::exists(picture));
    EXPECT_TRUE(reading.text(Field::EDIT_SOYADI).isEmpty()) << "off the screen as well";
    EXPECT_EQ(erasedSignal.count(), 1);
    ASSERT_EQ(panel.model().rowCount(), 2);
    EXPECT_EQ(cell(1, u"Belge Tipi"_s), kAnonymisedMark.toString());
    EXPECT_EQ(cell(1, u"Soyadı"_s), QString());
    EXPECT_EQ(cell(1, u"Tarih"_s), u"13.05.2024"_s);
    EXPECT_EQ(cell(1, u"AKTARILDI"_s), u"3"_s);
    EXPECT_EQ(cell(0, u"Soyadı"_s), u"KALAN"_s);
    EXPECT_EQ(reg.idAt(0), kept);
    QFile log(programRemovalLog().path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(u"kayıt %1: kişisel"_s.arg(erased)));
}

} // namespace

// A long list shows its newest rows and finds the older ones as the clerk
// scrolls up to them, the rows in view staying in view; the number of all
// of them follows on the status line.
TEST_F(RegisterListPanelTest, ScrollingUpALongListBringsItsOlderRows)
{
    Database& db = reg.database();
    db.executeNative(u"BEGIN"_s);
    std::vector<qint64> ids;
    for (int i = 0; i < 700; ++i)
        ids.push_back(add(u"S%1"_s.arg(i)));
    db.executeNative(u"COMMIT"_s);
    panel.resize(900, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    StatuYaz(QString());
    find<QToolButton>("SBAra")->click();
    RegisterListModel& m = panel.model();
    QTableView* grid = find<QTableView>("DBG");
    const int first = m.rowCount();
    ASSERT_LT(first, 700) << "the newest rows first";
    EXPECT_EQ(reg.currentId(), ids.back());
    EXPECT_EQ(grid->currentIndex().row(), first - 1);
    EXPECT_EQ(cell(first - 1, u"Soyadı"_s), u"S699"_s);
    QTRY_COMPARE(currentStatus(), u"700 kayıt bulundu."_s);

    // The clerk picks a row and scrolls to the top of what is listed.
    grid->selectRow(first - 5);
    const qint64 picked = *reg.currentId();
    grid->scrollToTop();
    const int second = m.rowCount();
    ASSERT_GT(second, first);
    EXPECT_EQ(cell(0, u"Soyadı"_s), u"S%1"_s.arg(700 - second));
    EXPECT_GT(grid->rowAt(0), 0) << "the rows in view stay in view";
    EXPECT_EQ(cell(grid->rowAt(0), u"Soyadı"_s), u"S%1"_s.arg(700 - first));
    EXPECT_EQ(reg.currentId(), picked);
    EXPECT_EQ(grid->currentIndex().row(), second - 5);
    EXPECT_EQ(panel.model().headerData(second - 5, Qt::Vertical).toString(), u"▶"_s);

    // Further up, to the very first entry.
    for (int i = 0; i < 10 && reg.hasOlderRows(); ++i)
        grid->scrollToTop();
    EXPECT_FALSE(reg.hasOlderRows());
    ASSERT_EQ(m.rowCount(), 700);
    EXPECT_EQ(cell(0, u"Soyadı"_s), u"S0"_s);
    EXPECT_EQ(reg.currentId(), picked);
}
