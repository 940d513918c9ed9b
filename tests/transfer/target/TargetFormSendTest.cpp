// SPDX-License-Identifier: Apache-2.0
#include "transfer/TargetFormSend.h"

#include "FakeTargetForm.h"
#include "Printers.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "app/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "transfer/DesktopThread.h"
#include "windows/TargetFormSending.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

constexpr TypingBounds kQuick{50, 20, 50, 5, 1};

// The fake desktop lives on the desktop thread, as the real one does; the
// test looks at it only between sends.
class TargetFormSendTest : public ::testing::Test, public SendHost {
protected:
    TargetFormSendTest()
    {
        setStatusSink([this](const QString& text) { status = text; });
        programState().nationalityIntoBirthplace = true;
        reading_.setText(Field::EDIT_ADI, u"Çağrı"_s);
        reading_.setText(Field::EDIT_SOYADI, u"Öztürk"_s);
        reading_.setText(Field::EDIT_DOGUMYERI, u"ŞİŞLİ"_s);
        reading_.setText(Field::EDIT_PASS_UYRUK, u"TUR"_s);
        reading_.setText(Field::EDIT_PASS_CINSIYET, u"K"_s);
        rows = {{u"SOYADI"_s, u"text 1"_s},
                {u"ADI"_s, u"text 2"_s},
                {u"DOGUMYERI"_s, u"text 3;2;1"_s},
                {u"PASS_CINSIYET"_s, u"combo_box 4"_s}};
    }
    ~TargetFormSendTest() override { setStatusSink({}); }

    void define(const QString& title, const QString& windowClass)
    {
        AyarYaz(keys::AktarilacakFormAdi, title);
        AyarYaz(keys::AktarilacakFormClass, windowClass);
    }
    void send() { sendToTargetForm(*this, thread, kQuick); }

    // SendHost
    Reading& reading() override { return reading_; }
    TargetFormRows definition() override { return rows; }
    void openHotelWindow() override { ++hotelWindows; }
    void countTransfer() override { ++counted; }
    TypedMemory& typedMemory() override { return memory; }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    FakeOtherWindows* desktop = nullptr;
    std::unique_ptr<test::FakeTargetForm> form;
    DesktopThread thread{[this] {
        auto fake = std::make_unique<FakeOtherWindows>();
        desktop = fake.get();
        form = std::make_unique<test::FakeTargetForm>(*fake);
        return fake;
    }};
    Reading reading_;
    TargetFormRows rows;
    QString status;
    int hotelWindows = 0;
    int counted = 0;
    TypedMemory memory;
};

TEST_F(TargetFormSendTest, AReadingArrivesAndIsCounted)
{
    define(u"Misafir Kaydı"_s, u"OtelProgrami"_s);
    AyarYaz(kSettingsStem.toString(), u"EDIT_PASS_CINSIYET Aktariminda Degistir"_s, u"K"_s,
            u"Kadın"_s);
    send();
    EXPECT_EQ(status,
              u"Çağrı Öztürk a ait kayıt Misafir Kaydı:OtelProgrami formuna  gönderildi."_s);
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(form->soyadi->text, u"ÖZTüRK"_s);
    EXPECT_EQ(form->adi->text, u"ÇAğRı"_s);
    EXPECT_EQ(form->dogumyeri->text, u"ŞİŞLİ"_s);
    EXPECT_EQ(form->cinsiyet->text, u"Seçiniz"_s) << "typed text does not pick an item";
    EXPECT_EQ(desktop->keyLog.last(), u"type:KADıN"_s);
}

TEST_F(TargetFormSendTest, TenSendsInARowGiveTheSameForm)
{
    define(u"Misafir Kaydı"_s, u"OtelProgrami"_s);
    AyarYaz(keys::ComboSiraNoGonder, u"1"_s);
    AyarYaz(kSettingsStem.toString(), u"EDIT_PASS_CINSIYET"_s, u"K SiraNosu"_s, u"2"_s);
    for (int i = 0; i < 10; ++i) {
        send();
        EXPECT_EQ(form->soyadi->text, u"ÖZTüRK"_s);
        EXPECT_EQ(form->dogumyeri->text, u"ŞİŞLİ"_s);
        EXPECT_EQ(form->cinsiyet->text, u"Kadın"_s);
    }
    EXPECT_EQ(counted, 10);
}

TEST_F(TargetFormSendTest, AChangedTitleStillFindsTheWindowByItsClass)
{
    define(u"Misafir Kaydı - eski belge"_s, u"OtelProgrami"_s);
    send();
    EXPECT_EQ(status, u"Çağrı Öztürk a ait kayıt OtelProgrami formuna  gönderildi."_s);
    EXPECT_EQ(counted, 1);
}

TEST_F(TargetFormSendTest, NoTargetAndNoHotelSaysSoAndCountsNothing)
{
    send();
    EXPECT_EQ(status, kNotDefinedStatus);
    define(u"Misafir Kaydı"_s, u"BaskaProgram"_s);
    send();
    EXPECT_EQ(status, u"Aktarılamadı ; gönderilecek form (\"Misafir Kaydı\") açık değil. Formun "
                      u"bulunduğu programı açıp formu ekrana getirdikten sonra tekrar Aktar'a "
                      u"basınız."_s)
        << "defined, but not open: what to do";
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(hotelWindows, 0);
    EXPECT_EQ(reading_.text(Field::EDIT_DOGUMYERI), u"ŞİŞLİ"_s);
}

TEST_F(TargetFormSendTest, NoTargetWithAHotelOpensTheHotelWindow)
{
    AyarYaz(keys::OtelConnectionStr, u"Provider=SQLOLEDB;Data Source=otel"_s);
    reading_.setText(Field::EDIT_DOGUMYERI, QString());
    send();
    EXPECT_EQ(hotelWindows, 1);
    EXPECT_EQ(counted, 0);
    // The nationality went into the empty birthplace before, and stays.
    EXPECT_EQ(reading_.text(Field::EDIT_DOGUMYERI), u"TUR"_s);
}

TEST_F(TargetFormSendTest, NationalityGoesIntoAnEmptyBirthplaceThroughItsTranslation)
{
    define(u"Misafir Kaydı"_s, u"OtelProgrami"_s);
    AyarYaz(kSettingsStem.toString(), keys::UyrukCeviri.toString(), u"TUR"_s, u"TÜRKİYE"_s);
    reading_.setText(Field::EDIT_DOGUMYERI, QString());
    send();
    EXPECT_EQ(reading_.text(Field::EDIT_DOGUMYERI), u"TÜRKİYE"_s);
    EXPECT_EQ(form->dogumyeri->text, u"TÜRKİYE"_s);
}

TEST_F(TargetFormSendTest, TheTablesGrowFromTheSendsResult)
{
    define(u"Misafir Kaydı"_s, u"OtelProgrami"_s);
    AyarYaz(keys::ComboSiraNoGonder, u"1"_s);
    reading_.setText(Field::EDIT_PASS_UYRUK, u"DEU"_s);
    rows.push_back({u"PASS_UYRUK"_s, u"combo_box 4"_s});
    send();
    EXPECT_EQ(counted, 1);
    QFile ini(home.file(u"Vesikon.Ini"_s));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains(u"[EDIT_PASS_UYRUK Aktariminda Degistir]\nDEU=DEU"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"[EDIT_PASS_UYRUK]\nDEU SiraNosu=-1"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"K SiraNosu=-1"_s)) << "the sex's position, met first";

    // A second send finds them and writes nothing.
    ini.close();
    const QByteArray before = [&] {
        QFile f(home.file(u"Vesikon.Ini"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    send();
    QFile after(home.file(u"Vesikon.Ini"_s));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(TargetFormSendTest, AnEmptyFieldLeavesItsControlAlone)
{
    define(u"Misafir Kaydı"_s, u"OtelProgrami"_s);
    reading_.setText(Field::EDIT_SOYADI, QString());
    send();
    EXPECT_EQ(form->soyadi->text, u"eski"_s);
    EXPECT_EQ(counted, 1);
}

TEST_F(TargetFormSendTest, AProgramThatDoesNotAnswerCostsABoundedWaitAndAMessage)
{
    define(u"Misafir Kaydı"_s, u"OtelProgrami"_s);
    thread.run([](OtherWindows& w) {
        static_cast<FakeOtherWindows&>(w).hung = true;
        return 0;
    });
    send();
    EXPECT_TRUE(status.startsWith(u"Aktarılamadı ; Misafir Kaydı:OtelProgrami"_s))
        << status.toStdString();
    EXPECT_TRUE(status.contains(u"yanıt vermiyor"_s));
    EXPECT_EQ(counted, 0);
}

TEST_F(TargetFormSendTest, ADesktopThatCannotBeOpenedIsNamed)
{
    DesktopThread broken([]() -> std::unique_ptr<OtherWindows> {
        throw OtherProgramError(OtherProgramError::Kind::Unavailable,
                                u"Masaüstüne (X11) bağlanılamadı"_s);
    });
    define(u"Misafir Kaydı"_s, u"OtelProgrami"_s);
    sendToTargetForm(*this, broken, kQuick);
    EXPECT_EQ(status, u"Aktarılamadı ; Masaüstüne (X11) bağlanılamadı"_s);
    EXPECT_EQ(counted, 0);
}

} // namespace
