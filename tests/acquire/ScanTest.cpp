// SPDX-License-Identifier: Apache-2.0
#include "support/FakeScanner.h"
#include "acquire/ImageOps.h"
#include "acquire/Scanner.h"
#include "app/Errors.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vesikon;

TEST(ScanResolution, RuleOverTheSourcesList)
{
    const std::vector<double> list{100, 200, 300, 600};
    struct Case {
        double configured;
        std::vector<double> supported;
        double expected;
    };
    const Case cases[] = {
        {300, list, 300},       {250, list, 300}, {1200, list, 600}, {50, list, 100},
        {300, {}, 300},         {0, {}, 150},     {0, list, 100},    {-20, {}, 150},
        {300, {600, 200}, 600}, // the source's order, not sorted
        {700, {600, 0}, 150},   // the last listed value, and 0 becomes 150
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseScanResolution(c.configured, c.supported), c.expected) << c.configured;
}

namespace {

// A scan of a card lying on the glass: a white frame round a dark card
// 6 wide and 4 high, with a red mark in its top-left corner.
QImage cardOnGlass()
{
    QImage image(10, 8, QImage::Format_RGB888);
    image.fill(Qt::white);
    for (int y = 2; y < 6; ++y)
        for (int x = 3; x < 9; ++x)
            image.setPixel(x, y, qRgb(40, 40, 40));
    image.setPixel(3, 2, qRgb(255, 0, 0));
    return image;
}

// The options as the window fills them from the settings.
ScanOptions settingsOptions()
{
    ScanOptions options;
    options.scannerName = AyarOku(keys::DefaultScanner);
    options.resolution = toIntOr(AyarOku(keys::DefaultResolution), 300);
    options.showStatus = [](const QString& text) { StatuYaz(text); };
    options.tell = [](const QString& text) { ShowMessage(text); };
    return options;
}

class Scan : public ::testing::Test {
protected:
    void SetUp() override
    {
        setStatusSink([this](const QString& text) { status << text; });
        previous = QImage(3, 3, QImage::Format_RGB32);
        previous.fill(Qt::green);
        image = previous;
    }
    void TearDown() override { setStatusSink({}); }

    bool scan(ScanCaller caller = ScanCaller::ReadCommand)
    {
        ScanOptions options = settingsOptions();
        options.caller = caller;
        options.openSettings = [this] { ++settingsOpened; };
        return TaraIsle(image, options, fake);
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    FakeScanner fake;
    QStringList status;
    int settingsOpened = 0;
    QImage previous;
    QImage image;
};

} // namespace

TEST_F(Scan, NoScannerChosenAsksForOneAndOpensTheSettings)
{
    fake.addSource(u"Canon LiDE"_s);
    EXPECT_FALSE(scan());
    EXPECT_EQ(status, (QStringList{u"Kimlik Taranıyor..."_s, u"Lütfen Önce Tarayıcıyı Seçiniz"_s}));
    EXPECT_EQ(dialogs.messages, QStringList{u"Lütfen Önce Tarayıcıyı Seçiniz"_s});
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(fake.listings, 0);
    EXPECT_EQ(image, previous);

    // The card template window: the message box only.
    status.clear();
    EXPECT_FALSE(scan(ScanCaller::CardTemplate));
    EXPECT_TRUE(status.isEmpty());
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(settingsOpened, 2);
}

TEST_F(Scan, NoSourceAtAllIsAProgramError)
{
    AyarYaz(keys::DefaultScanner, u"Canon LiDE"_s);
    try {
        scan();
        FAIL() << "no error";
    } catch (const EException& e) {
        EXPECT_EQ(e.message(), u"Bağlı Tarayıcı Bulunamadı!"_s);
    }
    EXPECT_EQ(status, QStringList{u"Kimlik Taranıyor..."_s});
    EXPECT_EQ(image, previous);
}

TEST_F(Scan, ChosenNameMustMatchExactly)
{
    fake.addSource(u"Canon LiDE 220"_s);
    fake.addSource(u"canon lide"_s);
    fake.addSource(u"Canon LiDE "_s);
    AyarYaz(keys::DefaultScanner, u"Canon LiDE"_s);
    EXPECT_FALSE(scan());
    EXPECT_EQ(dialogs.messages,
              QStringList{u"Canon LiDE Adlı Tarayıcı Yüklü Değil ! Lütfen Önce Yükleyiniz."_s});
    EXPECT_TRUE(fake.openedIndexes.isEmpty());
    EXPECT_EQ(settingsOpened, 0);
    EXPECT_EQ(image, previous);
}

TEST_F(Scan, LastOfEqualNamesIsUsed)
{
    fake.addSource(u"HP Scanjet"_s);
    fake.addSource(u"Epson V39"_s);
    fake.addSource(u"HP Scanjet"_s);
    fake.addSource(u"Brother"_s);
    fake.queueImage(cardOnGlass());
    AyarYaz(keys::DefaultScanner, u"HP Scanjet"_s);
    EXPECT_TRUE(scan());
    EXPECT_EQ(fake.openedIndexes, QList<int>{2});
}

TEST_F(Scan, ScanArrivesCroppedAndTurned)
{
    fake.addSource(u"Canon LiDE"_s, {100, 200, 300, 600});
    fake.queueImage(cardOnGlass());
    AyarYaz(keys::DefaultScanner, u"Canon LiDE"_s);
    AyarYaz(keys::DefaultResolution, u"250"_s);

    EXPECT_TRUE(scan());
    EXPECT_EQ(fake.requestedResolutions, QList<double>{300});
    // The 6 x 4 card, a quarter turn counter-clockwise: 4 x 6, with the red
    // top-left corner now at the bottom left.
    ASSERT_EQ(image.size(), QSize(4, 6));
    EXPECT_EQ(image.pixel(0, 5), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(3, 0), qRgb(40, 40, 40));
    EXPECT_NEAR(image::dotsPerInch(image), 300, 0.1);
    // The status line waits for the read command's next message.
    EXPECT_EQ(status, QStringList{u"Kimlik Taranıyor..."_s});
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(Scan, ResolutionSettingsAndTheCardTemplateVariant)
{
    struct Case {
        QString setting;
        std::vector<double> supported;
        ScanCaller caller;
        double requested;
    };
    const Case cases[] = {
        {u"300"_s, {100, 200, 300, 600}, ScanCaller::ReadCommand, 300},
        {u"1200"_s, {100, 200, 300, 600}, ScanCaller::ReadCommand, 600},
        {u"0"_s, {}, ScanCaller::ReadCommand, 150},
        {u"abc"_s, {}, ScanCaller::ReadCommand, 300},
        {u"250"_s, {100, 200, 300, 600}, ScanCaller::CardTemplate, 300},
    };
    for (const Case& c : cases) {
        FakeScanner device;
        device.addSource(u"S"_s, c.supported);
        device.queueImage(cardOnGlass());
        AyarYaz(keys::DefaultScanner, u"S"_s);
        AyarYaz(keys::DefaultResolution, c.setting);
        ScanOptions options = settingsOptions();
        options.caller = c.caller;
        EXPECT_TRUE(TaraIsle(image, options, device)) << c.setting.toStdString();
        EXPECT_EQ(device.requestedResolutions, QList<double>{c.requested})
            << c.setting.toStdString();
        EXPECT_NEAR(image::dotsPerInch(image), c.requested, 0.1);
    }
}

TEST_F(Scan, FailedOrCancelledScansLeaveTheImage)
{
    fake.addSource(u"S"_s);
    AyarYaz(keys::DefaultScanner, u"S"_s);
    fake.queueOutcome(Acquisition::Status::Cancelled);
    fake.queueOutcome(Acquisition::Status::Failed, u"Tarayıcıda kağıt sıkıştı."_s);
    fake.queueOutcome(Acquisition::Status::TimedOut, u"Tarayıcı yanıt vermiyor."_s);
    EXPECT_FALSE(scan());
    EXPECT_TRUE(dialogs.messages.isEmpty()); // the clerk cancelled: nothing to say
    EXPECT_FALSE(scan());
    EXPECT_FALSE(scan());
    EXPECT_EQ(dialogs.messages,
              (QStringList{u"Tarayıcıda kağıt sıkıştı."_s, u"Tarayıcı yanıt vermiyor."_s}));
    EXPECT_EQ(image, previous);
}

TEST_F(Scan, ProcessWideScannerCanBeReplaced)
{
    setScanner(&fake);
    EXPECT_EQ(&scanner(), &fake);
    setScanner(nullptr);
    EXPECT_NE(&scanner(), &fake);
}
