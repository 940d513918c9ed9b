// SPDX-License-Identifier: Apache-2.0
// The SANE scanner against SANE's own `test` backend, with a configuration
// folder of its own so that no network backend is probed.
#include "acquire/SaneScanner.h"

#include "SaneTestConfig.h"
#include "acquire/ImageOps.h"
#include "acquire/Scanner.h"
#include "app/Errors.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace vesikon;

namespace {

const QString& kFirst = test::kSaneTestFirst;
const QString& kSecond = test::kSaneTestSecond;

void useTestBackend()
{
    test::useSaneTestBackend();
}

// The test backend keeps option values from one open to the next, unlike
// real drivers: every scanner here starts from a normal device.
std::vector<std::pair<QString, QString>>
normalDevice(std::vector<std::pair<QString, QString>> extra = {})
{
    std::vector<std::pair<QString, QString>> options{
        {u"read-return-value"_s, u"Default"_s},
        {u"read-limit"_s, u"false"_s},
        {u"read-delay"_s, u"false"_s},
        {u"hand-scanner"_s, u"false"_s},
        {u"three-pass"_s, u"false"_s},
        {u"test-picture"_s, u"Grid"_s},
        {u"br-x"_s, u"20"_s},
        {u"br-y"_s, u"30"_s},
    };
    options.insert(options.end(), extra.begin(), extra.end());
    return options;
}

bool isBlack(QRgb p)
{
    return qRed(p) < 30 && qGreen(p) < 30 && qBlue(p) < 30;
}

bool isWhite(QRgb p)
{
    return qRed(p) > 225 && qGreen(p) > 225 && qBlue(p) > 225;
}

SaneScanner::Limits quickLimits()
{
    SaneScanner::Limits limits;
    limits.stall = std::chrono::milliseconds(1500);
    limits.scan = std::chrono::milliseconds(2500);
    limits.cancelGrace = std::chrono::milliseconds(3000);
    return limits;
}

// A device that takes minutes: the test backend waits 0.2 s before each
// 64 KiB of a 200 x 200 mm colour page at 600 dpi (67 MB).
const std::vector<std::pair<QString, QString>> kHangingDevice{
    {u"read-return-value"_s, u"Default"_s},
    {u"test-picture"_s, u"Solid black"_s},
    {u"br-x"_s, u"200"_s},
    {u"br-y"_s, u"200"_s},
    {u"read-delay"_s, u"true"_s},
    {u"read-delay-duration"_s, u"200000"_s},
};

} // namespace

TEST(SaneScanner, ListsDevicesByVendorAndModelMadeUnique)
{
    useTestBackend();
    SaneScanner sane;
    EXPECT_EQ(sane.sourceNames(), (QStringList{kFirst, kSecond}));
    // The same names every time.
    EXPECT_EQ(sane.sourceNames(), (QStringList{kFirst, kSecond}));
}

TEST(SaneScanner, ResolutionsFromTheRange)
{
    useTestBackend();
    SaneScanner sane;
    ASSERT_EQ(sane.sourceNames().size(), 2);
    const auto device = sane.open(1);
    EXPECT_EQ(device->supportedResolutions(), (std::vector<double>{100, 200, 300, 400, 500, 600}));
}

TEST(SaneScanner, ScanArrivesCroppedAndTurned)
{
    useTestBackend();
    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    SaneScanner sane;
    sane.setExtraOptions(normalDevice());
    QStringList status;
    setStatusSink([&](const QString& text) { status << text; });
    AyarYaz(keys::DefaultScanner, kSecond);
    AyarYaz(keys::DefaultResolution, u"250"_s);

    QImage image;
    int waits = 0;
    ScanOptions options;
    options.scannerName = kSecond;
    options.resolution = 250;
    options.showStatus = [](const QString& text) { StatuYaz(text); };
    options.tell = [](const QString& text) { ShowMessage(text); };
    options.whileWaiting = [&] { ++waits; };
    const bool scanned = TaraIsle(image, options, sane);
    setStatusSink({});

    ASSERT_TRUE(scanned) << dialogs.messages.join(u' ').toStdString();
    EXPECT_NEAR(vesikon::image::dotsPerInch(image), 300, 0.1);
    EXPECT_EQ(status, QStringList{u"Kimlik Taranıyor..."_s});
    // 20 x 30 mm at 300 dpi is 236 x 354, in colour, with 118-pixel grid
    // squares, white at the top left. Turned a quarter counter-clockwise it
    // lies 354 x 236: the white corner at the bottom left, the black square
    // right of it at the top left, the black one below it bottom middle.
    ASSERT_EQ(image.size(), QSize(354, 236));
    EXPECT_NE(image.format(), QImage::Format_Grayscale8);
    EXPECT_TRUE(isWhite(image.pixel(5, 230)));
    EXPECT_TRUE(isBlack(image.pixel(5, 5)));
    EXPECT_TRUE(isBlack(image.pixel(140, 230)));
    EXPECT_TRUE(isWhite(image.pixel(140, 5)));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST(SaneScanner, ImageFormsOfTheBackend)
{
    useTestBackend();
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> options;
    };
    const Case cases[] = {
        {"colour 8 bit", {}},
        {"colour 16 bit", {{u"depth"_s, u"16"_s}}},
        {"colour three-pass", {{u"three-pass"_s, u"true"_s}}},
        {"grey 8 bit", {{u"mode"_s, u"Gray"_s}}},
        {"grey 16 bit", {{u"mode"_s, u"Gray"_s}, {u"depth"_s, u"16"_s}}},
        {"line art", {{u"mode"_s, u"Gray"_s}, {u"depth"_s, u"1"_s}}},
        {"hand scanner, height unknown", {{u"hand-scanner"_s, u"true"_s}}},
    };
    for (const Case& c : cases) {
        SaneScanner sane;
        sane.setExtraOptions(normalDevice(c.options));
        ASSERT_EQ(sane.sourceNames().size(), 2);
        const auto device = sane.open(0);
        const Acquisition scan = device->acquire(100);
        ASSERT_EQ(scan.status, Acquisition::Status::Acquired) << c.name;
        // At 100 dpi a grid square is 39 pixels: white at the top left,
        // black to its right and below it.
        ASSERT_GE(scan.image.width(), 70) << c.name;
        ASSERT_GE(scan.image.height(), 70) << c.name;
        EXPECT_TRUE(isWhite(scan.image.pixel(5, 5))) << c.name;
        EXPECT_TRUE(isBlack(scan.image.pixel(50, 5))) << c.name;
        EXPECT_TRUE(isBlack(scan.image.pixel(5, 50))) << c.name;
        EXPECT_TRUE(isWhite(scan.image.pixel(50, 50))) << c.name;
    }
}

TEST(SaneScanner, DeviceFailuresGiveClearMessages)
{
    useTestBackend();
    struct Case {
        const char* status;
        Acquisition::Status expected;
        QString message;
    };
    const Case cases[] = {
        {"SANE_STATUS_JAMMED", Acquisition::Status::Failed, u"Tarayıcıda kağıt sıkıştı."_s},
        {"SANE_STATUS_NO_DOCS", Acquisition::Status::Failed, u"Tarayıcıda belge yok."_s},
        {"SANE_STATUS_COVER_OPEN", Acquisition::Status::Failed, u"Tarayıcının kapağı açık."_s},
        {"SANE_STATUS_IO_ERROR", Acquisition::Status::Failed,
         u"Tarayıcı ile iletişim kurulamadı. Tarayıcının açık ve bağlı olduğunu kontrol ediniz."_s},
        {"SANE_STATUS_INVAL", Acquisition::Status::Failed, u"Tarama yapılamadı."_s},
        {"SANE_STATUS_CANCELLED", Acquisition::Status::Cancelled, QString()},
    };
    for (const Case& c : cases) {
        SaneScanner sane;
        sane.setExtraOptions(
            normalDevice({{u"read-return-value"_s, QString::fromLatin1(c.status)}}));
        ASSERT_EQ(sane.sourceNames().size(), 2);
        const Acquisition scan = sane.open(0)->acquire(100);
        EXPECT_EQ(scan.status, c.expected) << c.status;
        EXPECT_EQ(scan.message, c.message) << c.status;
        EXPECT_TRUE(scan.image.isNull()) << c.status;
    }
}

TEST(SaneScanner, HangingDeviceIsReportedInBoundedTime)
{
    useTestBackend();
    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    SaneScanner sane(quickLimits());
    sane.setExtraOptions(kHangingDevice);
    ScanOptions options;
    options.scannerName = kFirst;
    options.resolution = 600;
    options.tell = [](const QString& text) { ShowMessage(text); };
    QImage image(5, 5, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QImage before = image;

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(TaraIsle(image, options, sane));
    EXPECT_LT(timer.elapsed(), 8000);
    EXPECT_EQ(dialogs.messages,
              QStringList{u"Tarayıcı yanıt vermiyor. Tarayıcının açık ve bağlı olduğunu kontrol "
                          u"ediniz."_s});
    EXPECT_EQ(image, before);

    // The device is usable again afterwards.
    SaneScanner healthy;
    healthy.setExtraOptions(normalDevice());
    ASSERT_EQ(healthy.sourceNames().size(), 2);
    EXPECT_EQ(healthy.open(0)->acquire(100).status, Acquisition::Status::Acquired);
}

TEST(SaneScanner, ClerkCancelsAScan)
{
    useTestBackend();
    SaneScanner sane(quickLimits());
    sane.setExtraOptions(kHangingDevice);
    ASSERT_EQ(sane.sourceNames().size(), 2);
    const auto device = sane.open(0);
    int waits = 0;
    const Acquisition scan = device->acquire(600, [&] {
        if (++waits == 3)
            device->cancel();
    });
    EXPECT_EQ(scan.status, Acquisition::Status::Cancelled);
    EXPECT_TRUE(scan.message.isEmpty());
}
