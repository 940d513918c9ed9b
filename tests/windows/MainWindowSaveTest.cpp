// SPDX-License-Identifier: Apache-2.0
// "&Kaydet" in the real window: what the clerk typed or corrected reaches
// the register entry of the reading on the screen.
#include "app/Settings.h"
#include "register/Register.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "options/RegisterSettings.h"
#include "windows/MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

using Answer = UserDialogs::Answer;

class MainWindowSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        AyarYaz(keys::OtomatikYedekleme, u"0"_s);
        window = std::make_unique<MainWindow>();
        window->show();
    }
    void TearDown() override { window.reset(); }

    // Replaces the text of the edit named `name` as the clerk does: select
    // all, then type (an empty text deletes).
    void type(const char* name, const QString& text)
    {
        auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Key by key, Turkish letters included (keyClicks knows ASCII only).
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    void click(const char* name)
    {
        auto* button = window->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString shown(Field field) const { return window->reading().text(field); }
    qint64 shownId() const { return shown(Field::EDIT_KIMLIKID).toLongLong(); }

    // A column of an entry as it stands in the database.
    QString stored(qint64 id, const char* column)
    {
        QSqlQuery q = window->identityRegister().database().selectNative(
            u"SELECT %1 FROM KIMLIK WHERE KIMLIKID = ?"_s.arg(QLatin1String(column)), {id});
        return q.next() ? q.value(0).toString() : u"<no entry>"_s;
    }
    qint64 entryCount()
    {
        QSqlQuery q = window->identityRegister().database().selectNative(
            u"SELECT count(*) FROM KIMLIK"_s);
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowSave, CorrectionsReachTheEntryAndAnEmptiedFieldKeepsItsValue)
{
    type("EDIT_SOYADI", u"ÖZTÜRK"_s);
    type("EDIT_ADI", u"AYŞE"_s);
    type("EDIT_KANGRUBU", u"0 RH+"_s);
    type("Edit_ODANO", u"214"_s);
    click("SBKaydet");
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    const qint64 id = shownId();
    ASSERT_GT(id, 0) << "the new entry's number is shown";
    EXPECT_EQ(window->findChild<QLabel*>(u"LStatu"_s)->text(), u"Kaydedildi ...");
    EXPECT_EQ(stored(id, "SOYADI"), u"ÖZTÜRK");
    EXPECT_EQ(stored(id, "ODANO"), u"214");

    // A misread blood group corrected, the room number emptied.
    type("EDIT_KANGRUBU", u"A RH+"_s);
    type("Edit_ODANO", QString());
    click("SBKaydet");
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    EXPECT_EQ(shownId(), id) << "the same entry";
    EXPECT_EQ(entryCount(), 1);
    EXPECT_EQ(stored(id, "KANGRUBU"), u"A RH+");
    EXPECT_EQ(stored(id, "ODANO"), u"214") << "an emptied field keeps its stored value";
    EXPECT_EQ(stored(id, "ADI"), u"AYŞE");

    // "&Temizle" starts a new reading: the next save makes a new entry.
    click("SBTemizle");
    type("EDIT_SOYADI", u"KAYA"_s);
    click("SBKaydet");
    EXPECT_NE(shownId(), id);
    EXPECT_EQ(entryCount(), 2);
    EXPECT_EQ(stored(id, "SOYADI"), u"ÖZTÜRK");
}

TEST_F(MainWindowSave, AnEmptyReadingIsNotStored)
{
    click("SBKaydet");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.first(), u"Kaydedilecek bilgi yok.");
    EXPECT_EQ(entryCount(), 0);
    EXPECT_TRUE(shown(Field::EDIT_KIMLIKID).isEmpty());
}

TEST_F(MainWindowSave, DuplicateQuestionUpdatesOnYesAndAddsOnNo)
{
    AyarYaz(keys::AyniKimlikNoUyar, u"1"_s);
    window->identityRegister().setOptions(registerOptionsFromSettings());
    type("EDIT_PASS_NO", u"U12345678"_s);
    type("EDIT_SOYADI", u"ERIKSSON"_s);
    type("Edit_ODANO", u"101"_s);
    click("SBKaydet");
    const qint64 first = shownId();
    ASSERT_GT(first, 0);
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "no entry with that number yet";

    // The same guest again: Yes updates the stored entry.
    const QString question = u"Bu TCKimlik Nosunda Bir Kayıt Zaten Var Güncellensin mi ?"_s;
    click("SBTemizle");
    type("EDIT_PASS_NO", u"U12345678"_s);
    type("Edit_ODANO", u"305"_s);
    dialogs.queueAnswer(Answer::Yes);
    click("SBKaydet");
    EXPECT_EQ(dialogs.questions.count(question), 1);
    EXPECT_EQ(shownId(), first);
    EXPECT_EQ(entryCount(), 1);
    EXPECT_EQ(stored(first, "ODANO"), u"305") << "what was typed wins";
    EXPECT_EQ(shown(Field::EDIT_SOYADI), u"ERIKSSON") << "the stored values fill the rest";

    // No: a new entry of its own.
    click("SBTemizle");
    type("EDIT_PASS_NO", u"U12345678"_s);
    type("EDIT_SOYADI", u"LINDQVIST"_s);
    dialogs.queueAnswer(Answer::No);
    click("SBKaydet");
    EXPECT_EQ(dialogs.questions.count(question), 2);
    EXPECT_NE(shownId(), first);
    EXPECT_EQ(entryCount(), 2);
    EXPECT_EQ(stored(first, "SOYADI"), u"ERIKSSON");
}

} // namespace
