// SPDX-License-Identifier: Apache-2.0
// Defining a target form by drops on a real program's window and sending a
// reading into it: the Qt Widgets guest form and the GTK one, on the test
// desktop, through AT-SPI and XTest; what arrived is read back through AT-SPI.
#include "DesktopTargets.h"
#include "Printers.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "app/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "transfer/FormDefinition.h"
#include "transfer/TargetFormFile.h"
#include "transfer/TargetFormSend.h"
#include "transfer/TargetFormTyping.h"
#include "windows/TargetFormSending.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

using namespace vesikon;
using vesikon::test::TargetProgram;
using namespace Qt::StringLiterals;

namespace {

struct Expected {
    Field field;
    QString control; // accessible name, or the role for the combo box
    QString shown;   // what the control must hold after the send
};

// The reading of the tests and where each field goes in the Qt form.
const std::vector<Expected>& qtForm()
{
    static const std::vector<Expected> fields{
        {Field::EDIT_SOYADI, u"Soyadı"_s, u"ÖZTüRK"_s},
        {Field::EDIT_ADI, u"Adı"_s, u"ÇAğRı"_s},
        {Field::EDIT_PASS_NO, u"Belge No"_s, u"U1234567"_s},
        {Field::EDIT_TCNO, u"Kimlik No"_s, u"12345678901"_s},
        {Field::EDIT_BABAADI, u"Baba Adı"_s, u"ALI"_s},
        {Field::EDIT_ANAADI, u"Ana Adı"_s, u"AYşE"_s},
        {Field::EDIT_DOGUMYERI, u"Doğum Yeri"_s, u"ŞİŞLİ"_s},
        {Field::EDIT_NKO_IL, u"İl"_s, u"İĞDIR"_s},
        // Item positions are on and TUR has none (-1): nothing goes there.
        {Field::EDIT_PASS_UYRUK, u"Uyruk"_s, QString()},
        {Field::Edit_ODANO, u"Oda No"_s, u"101"_s},
        {Field::EDIT_TELEFON, u"Telefon"_s, u"0212 555 12 34"_s},
        {Field::EDIT_PASS_CINSIYET, u"combo box"_s, u"Kadın"_s},
        {Field::EDIT_DOGUMTARIHI, u"Doğum Tarihi"_s, u"01.02.1980"_s},
        {Field::EDIT_ADRES, u"Adres"_s, u"BAğDAT CAD. NO:5/3"_s},
        {Field::EDIT_EMAIL, u"E-posta"_s, u"CAGRI@EXAMPLE.COM"_s},
    };
    return fields;
}

const std::vector<Expected>& gtkForm()
{
    static const std::vector<Expected> fields{
        {Field::EDIT_SOYADI, u"Soyadı"_s, u"ÖZTüRK"_s},
        {Field::EDIT_ADI, u"Adı"_s, u"ÇAğRı"_s},
        {Field::EDIT_DOGUMYERI, u"Doğum Yeri"_s, u"ŞİŞLİ"_s},
        {Field::EDIT_NKO_IL, u"İl"_s, u"İĞDIR"_s},
        {Field::EDIT_BABAADI, u"Baba Adı"_s, u"ALI"_s},
        {Field::EDIT_PASS_CINSIYET, u"combo box"_s, u"Kadın"_s},
    };
    return fields;
}

void fillReading(Reading& reading)
{
    reading.setText(Field::EDIT_SOYADI, u"Öztürk"_s);
    reading.setText(Field::EDIT_ADI, u"Çağrı"_s);
    reading.setText(Field::EDIT_PASS_NO, u"U1234567"_s);
    reading.setText(Field::EDIT_TCNO, u"12345678901"_s);
    reading.setText(Field::EDIT_BABAADI, u"Ali"_s);
    reading.setText(Field::EDIT_ANAADI, u"Ayşe"_s);
    reading.setText(Field::EDIT_DOGUMYERI, u"ŞİŞLİ"_s);
    reading.setText(Field::EDIT_NKO_IL, u"İĞDIR"_s);
    reading.setText(Field::EDIT_PASS_UYRUK, u"TUR"_s);
    reading.setText(Field::Edit_ODANO, u"101"_s);
    reading.setText(Field::EDIT_TELEFON, u"0212 555 12 34"_s);
    reading.setText(Field::EDIT_PASS_CINSIYET, u"K"_s);
    reading.setText(Field::EDIT_DOGUMTARIHI, u"01.02.1980"_s);
    reading.setText(Field::EDIT_ADRES, u"Bağdat Cad. No:5/3"_s);
    reading.setText(Field::EDIT_EMAIL, u"cagri@example.com"_s);
}

// The first control in the tree with this accessible name (or role).
std::unique_ptr<OtherControl> findControl(OtherControl& node, const QString& nameOrRole,
                                          int depth = 0)
{
    const int n = node.childCount();
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<OtherControl> child = node.child(i);
        if (!child)
            continue;
        const QString role = child->roleName();
        if (role != u"label" && (child->name() == nameOrRole || role == nameOrRole))
            return child;
        if (depth < 6) {
            if (auto found = findControl(*child, nameOrRole, depth + 1))
                return found;
        }
    }
    return nullptr;
}

class DesktopSendTest : public ::testing::Test, public SendHost {
protected:
    void SetUp() override
    {
        VESIKON_NEED_DESKTOP();
        setStatusSink([this](const QString& text) { status = text; });
        QDir().mkpath(home.file(u"Config"_s));
        programState().targetFormFile = home.file(u"Config/PostInfo2.cfg"_s);
        programState().nationalityIntoBirthplace = true;
        fillReading(reading_);
        // Item positions for the sex, Home and two presses down: "Kadın".
        AyarYaz(keys::ComboSiraNoGonder, u"1"_s);
        AyarYaz(kSettingsStem.toString(), u"EDIT_PASS_CINSIYET"_s, u"K SiraNosu"_s, u"2"_s);
    }
    void TearDown() override
    {
        setStatusSink({});
        programState().targetFormFile.clear();
    }

    OtherWindow start(TargetProgram& program)
    {
        std::optional<OtherWindow> window = program.waitForWindow(desktop);
        if (!window)
            ADD_FAILURE() << "the target program did not come up: "
                          << program.title().toStdString();
        return window.value_or(OtherWindow{});
    }

    // The clerk's drops, simulated: each field's row is selected and the
    // symbol let go over the middle of its control; then "Kaydet".
    void defineByDrops(const OtherWindow& window, const std::vector<Expected>& fields)
    {
        FormDefinition definition(AyarOku(keys::AktarilacakFormAdi),
                                  AyarOku(keys::AktarilacakFormClass),
                                  programState().targetFormFile);
        for (const Expected& e : fields) {
            const QString key = fieldKey(e.field);
            int row = -1;
            for (size_t i = 0; i < definition.rows().size(); ++i) {
                if (definition.rows()[i].key == key)
                    row = int(i);
            }
            ASSERT_GE(row, 0) << key.toStdString();
            const QPoint centre = desktop.run([&](OtherWindows& w) {
                auto root = w.rootOf(window);
                auto control = root ? findControl(*root, e.control) : nullptr;
                return control ? control->frame().center() : QPoint(-1, -1);
            });
            ASSERT_NE(centre, QPoint(-1, -1)) << e.control.toStdString();
            definition.selectRow(row);
            const auto hit = desktop.run([&](OtherWindows& w) { return w.controlAt(centre); });
            ASSERT_EQ(definition.drop(hit), FormDefinition::Drop::Stored)
                << e.control.toStdString();
        }
        AyarYaz(keys::AktarilacakFormAdi, definition.title());
        AyarYaz(keys::AktarilacakFormClass, definition.windowClass());
        definition.save();
        // What the main window's copy holds after the definition window.
        rows = readTargetFormFile(programState().targetFormFile).value().rows;
    }

    QString targetOf(Field field) const
    {
        const TargetFormRow* row = findRow(rows, fieldKey(field));
        return row ? row->target : QString();
    }

    // Every control holds exactly what was sent.
    void expectArrived(const OtherWindow& window, const std::vector<Expected>& fields)
    {
        for (const Expected& e : fields) {
            const QString shown = desktop.run([&](OtherWindows& w) {
                auto root = w.rootOf(window);
                auto control =
                    root ? YoldanPencereBul(*root, targetPath(targetOf(e.field))) : nullptr;
                return control ? control->text() : u"<no control>"_s;
            });
            EXPECT_EQ(shown, e.shown) << e.control.toStdString();
        }
    }

    // SendHost
    Reading& reading() override { return reading_; }
    TargetFormRows definition() override { return rows; }
    void openHotelWindow() override { ++hotelWindows; }
    void countTransfer() override { ++counted; }
    TypedMemory& typedMemory() override { return memory; }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    DesktopThread& desktop = desktopThread();
    Reading reading_;
    TargetFormRows rows;
    QString status;
    int counted = 0;
    TypedMemory memory;
    int hotelWindows = 0;
};

QString uniqueTitle(const char* kind)
{
    return u"Misafir Kaydı %1 %2"_s.arg(QLatin1String(kind))
        .arg(QCoreApplication::applicationPid());
}

TEST_F(DesktopSendTest, QtFormDefinedByDropsReceivesAFullReading)
{
    TargetProgram program(TargetProgram::Kind::Qt, uniqueTitle("Qt"));
    const OtherWindow window = start(program);
    ASSERT_FALSE(window.title.isEmpty());
    defineByDrops(window, qtForm());
    EXPECT_EQ(AyarOku(keys::AktarilacakFormAdi), program.title());
    EXPECT_EQ(AyarOku(keys::AktarilacakFormClass), window.windowClass);
    EXPECT_FALSE(window.windowClass.isEmpty());
    EXPECT_EQ(targetPath(targetOf(Field::EDIT_SOYADI)).count(u';'), 0) << "on the window itself";
    EXPECT_EQ(targetPath(targetOf(Field::EDIT_DOGUMYERI)).count(u';'), 2) << "two panels down";
    EXPECT_TRUE(targetOf(Field::EDIT_PASS_CINSIYET).startsWith(u"combo_box "_s));

    sendToTargetForm(*this, desktop);
    EXPECT_EQ(status, u"Çağrı Öztürk a ait kayıt %1:%2 formuna  gönderildi."_s.arg(
                          program.title(), window.windowClass));
    EXPECT_EQ(counted, 1);
    expectArrived(window, qtForm());
}

TEST_F(DesktopSendTest, TenSendsInARowGiveTheSameForm)
{
    TargetProgram program(TargetProgram::Kind::Qt, uniqueTitle("Qt"));
    const OtherWindow window = start(program);
    ASSERT_FALSE(window.title.isEmpty());
    defineByDrops(window, qtForm());
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        sendToTargetForm(*this, desktop);
        EXPECT_TRUE(status.endsWith(u"formuna  gönderildi."_s)) << status.toStdString();
        expectArrived(window, qtForm());
    }
    EXPECT_EQ(counted, 10);
}

TEST_F(DesktopSendTest, ItemPositionSelectsTheItem)
{
    TargetProgram program(TargetProgram::Kind::Qt, uniqueTitle("Qt"));
    const OtherWindow window = start(program);
    ASSERT_FALSE(window.title.isEmpty());
    const std::vector<Expected> sex{{Field::EDIT_PASS_CINSIYET, u"combo box"_s, u"Kadın"_s}};
    defineByDrops(window, sex);
    sendToTargetForm(*this, desktop);
    expectArrived(window, sex);
    reading_.setText(Field::EDIT_PASS_CINSIYET, u"E"_s);
    AyarYaz(kSettingsStem.toString(), u"EDIT_PASS_CINSIYET"_s, u"E SiraNosu"_s, u"1"_s);
    sendToTargetForm(*this, desktop);
    expectArrived(window, {{Field::EDIT_PASS_CINSIYET, u"combo box"_s, u"Erkek"_s}});
}

TEST_F(DesktopSendTest, ALetterTypedIntoAComboBoxPicksItsItem)
{
    // Item positions off: the sex goes as its letter, and the list takes the
    // item that begins with it.
    AyarYaz(keys::ComboSiraNoGonder, u"0"_s);
    TargetProgram program(TargetProgram::Kind::Qt, uniqueTitle("Qt"));
    const OtherWindow window = start(program);
    ASSERT_FALSE(window.title.isEmpty());
    const std::vector<Expected> fields{{Field::EDIT_SOYADI, u"Soyadı"_s, u"ÖZTüRK"_s},
                                       {Field::EDIT_PASS_CINSIYET, u"combo box"_s, u"Kadın"_s},
                                       {Field::EDIT_DOGUMYERI, u"Doğum Yeri"_s, u"ŞİŞLİ"_s}};
    defineByDrops(window, fields);
    sendToTargetForm(*this, desktop);
    EXPECT_TRUE(status.endsWith(u"formuna  gönderildi."_s)) << status.toStdString();
    expectArrived(window, fields);
}

TEST_F(DesktopSendTest, ARegionDroppedOnAnEditReplacesItsWholeText)
{
    TargetProgram program(TargetProgram::Kind::Qt, uniqueTitle("Qt"));
    const OtherWindow window = start(program);
    ASSERT_FALSE(window.title.isEmpty());
    auto centreOf = [&](const QString& name) {
        return desktop.run([&](OtherWindows& w) {
            auto root = w.rootOf(window);
            auto control = root ? findControl(*root, name) : nullptr;
            return control ? control->frame().center() : QPoint(-1, -1);
        });
    };
    const QPoint onIl = centreOf(u"İl"_s);
    const auto edit = desktop.run([&](OtherWindows& w) { return w.controlAt(onIl); });
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->singleLineEdit);
    for (const QString& text : {u"eski metin"_s, u"İĞDIR Ğ ş"_s}) {
        EXPECT_TRUE(desktop.run([&](OtherWindows& w) { return replaceControlText(w, *edit, text); }));
        const QString shown = desktop.run([&](OtherWindows& w) {
            auto root = w.rootOf(window);
            auto control = root ? YoldanPencereBul(*root, controlPathText(edit->path)) : nullptr;
            return control ? control->text() : QString();
        });
        EXPECT_EQ(shown, text);
    }
    for (const QString& other : {u"combo box"_s, u"Doğum Tarihi"_s}) {
        const QPoint centre = centreOf(other);
        const auto hit = desktop.run([&](OtherWindows& w) { return w.controlAt(centre); });
        ASSERT_TRUE(hit);
        EXPECT_FALSE(hit->singleLineEdit) << other.toStdString() << " takes no region";
    }
}

TEST_F(DesktopSendTest, GtkFormReceivesTheReading)
{
    TargetProgram program(TargetProgram::Kind::Gtk, uniqueTitle("GTK"));
    const OtherWindow window = start(program);
    ASSERT_FALSE(window.title.isEmpty());
    defineByDrops(window, gtkForm());
    EXPECT_EQ(targetPath(targetOf(Field::EDIT_DOGUMYERI)).count(u';'), 3)
        << "GTK puts the window's box in between";
    sendToTargetForm(*this, desktop);
    EXPECT_TRUE(status.endsWith(u"formuna  gönderildi."_s)) << status.toStdString();
    expectArrived(window, gtkForm());
    sendToTargetForm(*this, desktop);
    expectArrived(window, gtkForm());
}

TEST_F(DesktopSendTest, AStoppedProgramCostsABoundedWaitAndTheWindowGoesOn)
{
    TargetProgram program(TargetProgram::Kind::Qt, uniqueTitle("Qt"));
    const OtherWindow window = start(program);
    ASSERT_FALSE(window.title.isEmpty());
    defineByDrops(window, qtForm());
    program.stop();
    int ticks = 0;
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, [&] { ++ticks; });
    painter.start(50);
    QElapsedTimer timer;
    timer.start();
    sendToTargetForm(*this, desktop);
    const qint64 took = timer.elapsed();
    program.resume();
    EXPECT_LT(took, 8000) << "a bounded wait";
    EXPECT_GT(ticks, took / 50 / 4) << "the caller's events went on meanwhile";
    EXPECT_TRUE(status.startsWith(u"Aktarılamadı ; "_s)) << status.toStdString();
    EXPECT_TRUE(status.contains(u"yanıt vermiyor"_s)) << status.toStdString();
    EXPECT_EQ(counted, 0);
}

// What a control of the target holds now, or a text typed into it by hand
// (through its editable text, as the clerk would type).
QString shownIn(DesktopThread& desktop, const OtherWindow& window, const QString& name)
{
    return desktop.run([&](OtherWindows& w) {
        auto root = w.rootOf(window);
        auto control = root ? findControl(*root, name) : nullptr;
        return control ? control->text() : u"<no control>"_s;
    });
}

void typeByHand(DesktopThread& desktop, const OtherWindow& window, const QString& name,
                const QString& text)
{
    const bool set = desktop.run([&](OtherWindows& w) {
        auto root = w.rootOf(window);
        auto control = root ? findControl(*root, name) : nullptr;
        return control && control->setText(text);
    });
    ASSERT_TRUE(set) << name.toStdString();
    for (int i = 0; i < 100 && shownIn(desktop, window, name) != text; ++i)
        QThread::msleep(20);
}

TEST_F(DesktopSendTest, TheNextGuestKeepsNothingOfThePreviousOne)
{
    TargetProgram program(TargetProgram::Kind::Qt, uniqueTitle("Qt"));
    const OtherWindow window = start(program);
    ASSERT_FALSE(window.title.isEmpty());
    std::vector<Expected> fields;
    for (const Expected& e : qtForm()) {
        if (e.field != Field::EDIT_EMAIL) // defined later
            fields.push_back(e);
    }
    fields.push_back({Field::EDIT_PASS_EXPIRE, u"Geçerlilik Tarihi"_s, u"20.11.2031"_s});
    reading_.setText(Field::EDIT_PASS_EXPIRE, u"20.11.2031"_s);
    defineByDrops(window, fields);
    sendToTargetForm(*this, desktop);
    expectArrived(window, fields);

    // Between the guests the clerk writes over the father's name, and
    // defines the e-mail row on a control that holds an address.
    typeByHand(desktop, window, u"Baba Adı"_s, u"ELLE YAZILDI"_s);
    typeByHand(desktop, window, u"E-posta"_s, u"CAGRI@EXAMPLE.COM"_s);
    defineByDrops(window, {{Field::EDIT_EMAIL, u"E-posta"_s, QString()}});

    // The next guest's card has no sex, no expiry, no father's name and no
    // e-mail.
    for (const Field f : {Field::EDIT_PASS_CINSIYET, Field::EDIT_PASS_EXPIRE, Field::EDIT_BABAADI,
                          Field::EDIT_EMAIL})
        reading_.setText(f, QString());
    reading_.setText(Field::EDIT_SOYADI, u"Schmidt"_s);
    sendToTargetForm(*this, desktop);
    EXPECT_TRUE(
        status.endsWith(u"formuna  gönderildi; boş bırakılan: Cinsiyet, Geçerlilik Tarihi"_s))
        << status.toStdString();
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(shownIn(desktop, window, u"Geçerlilik Tarihi"_s), QString());
    EXPECT_EQ(shownIn(desktop, window, u"combo box"_s), u"Seçiniz"_s) << "the list's empty choice";
    EXPECT_EQ(shownIn(desktop, window, u"Baba Adı"_s), u"ELLE YAZILDI"_s) << "the clerk's text";
    EXPECT_EQ(shownIn(desktop, window, u"E-posta"_s), u"CAGRI@EXAMPLE.COM"_s)
        << "a row defined after the first send";
    EXPECT_EQ(shownIn(desktop, window, u"Soyadı"_s), u"SCHMIDT"_s);
    EXPECT_EQ(shownIn(desktop, window, u"Adı"_s), u"ÇAğRı"_s) << "the name is sent again";
}

TEST_F(DesktopSendTest, TheNextGuestKeepsNothingOfThePreviousOneInTheGtkForm)
{
    TargetProgram program(TargetProgram::Kind::Gtk, uniqueTitle("GTK"));
    const OtherWindow window = start(program);
    ASSERT_FALSE(window.title.isEmpty());
    defineByDrops(window, gtkForm());
    sendToTargetForm(*this, desktop);
    expectArrived(window, gtkForm());
    typeByHand(desktop, window, u"İl"_s, u"ELLE"_s);
    for (const Field f : {Field::EDIT_PASS_CINSIYET, Field::EDIT_BABAADI, Field::EDIT_NKO_IL})
        reading_.setText(f, QString());
    sendToTargetForm(*this, desktop);
    EXPECT_TRUE(status.endsWith(u"formuna  gönderildi; boş bırakılan: Cinsiyet, Baba Adı"_s))
        << status.toStdString();
    EXPECT_EQ(shownIn(desktop, window, u"Baba Adı"_s), QString());
    EXPECT_EQ(shownIn(desktop, window, u"combo box"_s), u"Seçiniz"_s);
    EXPECT_EQ(shownIn(desktop, window, u"İl"_s), u"ELLE"_s) << "the clerk's text";
}

TEST_F(DesktopSendTest, AReopenedFormIsNotClearedOfTextLikeTheLastSend)
{
    const QString title = uniqueTitle("Qt");
    std::vector<Expected> fields{{Field::EDIT_SOYADI, u"Soyadı"_s, u"ÖZTüRK"_s},
                                 {Field::EDIT_BABAADI, u"Baba Adı"_s, u"ALI"_s}};
    {
        TargetProgram first(TargetProgram::Kind::Qt, title);
        const OtherWindow window = start(first);
        ASSERT_FALSE(window.title.isEmpty());
        defineByDrops(window, fields);
        sendToTargetForm(*this, desktop);
        expectArrived(window, fields);
    }
    // The program closed and opened again; its own text there is the same
    // as the one the last send typed into the window that is gone.
    TargetProgram again(TargetProgram::Kind::Qt, title);
    const OtherWindow window = start(again);
    ASSERT_FALSE(window.title.isEmpty());
    typeByHand(desktop, window, u"Baba Adı"_s, u"ALI"_s);
    reading_.setText(Field::EDIT_BABAADI, QString());
    sendToTargetForm(*this, desktop);
    EXPECT_TRUE(status.endsWith(u"formuna  gönderildi."_s)) << status.toStdString();
    EXPECT_EQ(shownIn(desktop, window, u"Baba Adı"_s), u"ALI"_s);
}

TEST_F(DesktopSendTest, AProgramThatEndsDuringTheSendIsNotReportedAsSent)
{
    TargetProgram program(TargetProgram::Kind::Qt, uniqueTitle("Qt"));
    const OtherWindow window = start(program);
    ASSERT_FALSE(window.title.isEmpty());
    defineByDrops(window, qtForm());
    // Killed once the second field has its first letter: what follows goes
    // nowhere.
    program.killWhenFilled(u"Adı"_s);
    sendToTargetForm(*this, desktop);
    EXPECT_TRUE(status.startsWith(u"Aktarılamadı ; "_s)) << status.toStdString();
    EXPECT_TRUE(status.contains(u"aktarım sırasında kapandı"_s)) << status.toStdString();
    EXPECT_FALSE(status.contains(u"gönderildi"_s)) << status.toStdString();
    EXPECT_EQ(counted, 0) << "AKTARILDI stays";
}

// A window of a program without AT-SPI (xmessage), with its locale.
void startPlainWindow(QProcess& plain, const QString& title, const QString& locale)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"LANG"_s);
    env.remove(u"LANGUAGE"_s);
    env.insert(u"LC_ALL"_s, locale);
    env.remove(u"LD_PRELOAD"_s);
    plain.setProcessEnvironment(env);
    plain.start(u"xmessage"_s,
                {u"-title"_s, title, u"-geometry"_s, u"300x100+0+0"_s, u"Misafir"_s});
    ASSERT_TRUE(plain.waitForStarted(5000));
}

std::optional<OtherWindow> waitForTitle(const QString& title)
{
    std::optional<OtherWindow> window;
    for (int i = 0; i < 100 && !window; ++i) {
        window =
            desktopThread().run([&](OtherWindows& w) { return w.findWindow(title, QString()); });
        if (!window)
            QThread::msleep(100);
    }
    return window;
}

TEST_F(DesktopSendTest, ATitleIsFoundWhateverTheLocaleItsProgramWroteItIn)
{
    // In a UTF-8 locale xmessage writes its title as compound text; in the
    // C locale it puts the title's UTF-8 bytes into a Latin-1 WM_NAME, with
    // no _NET_WM_NAME beside it.
    for (const QString& locale : {u"C.UTF-8"_s, u"C"_s}) {
        SCOPED_TRACE(locale.toStdString());
        const QString title = uniqueTitle("X") + u' ' + locale;
        QProcess plain;
        startPlainWindow(plain, title, locale);
        const std::optional<OtherWindow> window = waitForTitle(title);
        EXPECT_TRUE(window);
        if (window)
            EXPECT_EQ(window->title, title);
        plain.kill();
        plain.waitForFinished(5000);
    }
}

TEST_F(DesktopSendTest, AProgramOutsideTheAccessibilityTreeIsNamed)
{
    // A window of a program that does not speak AT-SPI (as a Qt program
    // started without accessibility): its controls cannot be reached.
    const QString title = uniqueTitle("X");
    QProcess plain;
    startPlainWindow(plain, title, u"C.UTF-8"_s);
    const std::optional<OtherWindow> window = waitForTitle(title);
    ASSERT_TRUE(window);
    const auto hit = desktop.run([&](OtherWindows& w) { return w.controlAt({150, 50}); });
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->window.title, title);
    EXPECT_FALSE(hit->reachable);
    FormDefinition definition(QString(), QString(), programState().targetFormFile);
    EXPECT_EQ(definition.drop(hit), FormDefinition::Drop::Unreachable);

    rows = {{u"SOYADI"_s, u"text 1"_s}};
    AyarYaz(keys::AktarilacakFormAdi, title);
    sendToTargetForm(*this, desktop);
    EXPECT_TRUE(status.contains(u"erişilebilirlik"_s)) << status.toStdString();
    EXPECT_EQ(counted, 0);
    plain.kill();
    plain.waitForFinished(5000);
}

} // namespace
