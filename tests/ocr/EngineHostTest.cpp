// Finding, loading, starting and releasing the engine: the messages the
// clerk sees and the order in which things are let go.
#include "ocr/EngineHost.h"

#include "FakeLibrary.h"
#include "app/Settings.h"
#include "ocr/Ocr.h"
#include "ocr/TesseractEngine.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include "app/ProgramState.h"
#include <QFile>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

class EngineHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = home.file(u"lib/libtesseract.so.5"_s);
        touch(library);
        AyarYaz(keys::OcrEnginePath, library);
    }

    static void touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not really a library");
    }

    static QString errorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const EException& e) {
            return e.message();
        }
        return u"(no error)"_s;
    }

    test::TempProgramFolder home;
    test::ScriptedDialogs dialogs;
    QString library;
    test::LibraryScript script;
    test::LibraryLog log;
};

TEST_F(EngineHostTest, LibraryPathComesFromTheSettingsOrTheFirstPresentLocation)
{
    const QString absent1 = home.file(u"a/libtesseract.so.5"_s);
    const QString absent2 = home.file(u"b/libtesseract.so.5"_s);
    const QString present = home.file(u"c/libtesseract.so.5"_s);
    touch(present);

    // A stored value is used unchanged, whether its file exists or not.
    AyarYaz(keys::OcrEnginePath, absent2);
    EXPECT_EQ(OcrEngineLibraryPath({present}), absent2);
    AyarYaz(keys::OcrEnginePath, library);
    EXPECT_EQ(OcrEngineLibraryPath({present}), library);

    // Without the key: the first location that exists is written and used...
    QFile::remove(home.file(u"Vesikon.Ini"_s));
    EXPECT_EQ(OcrEngineLibraryPath({absent1, present}), present);
    EXPECT_EQ(AyarOku(keys::OcrEnginePath, u"?"_s), present);
    // ...and when none exists, the first one.
    QFile::remove(home.file(u"Vesikon.Ini"_s));
    EXPECT_EQ(OcrEngineLibraryPath({absent1, absent2}), absent1);
    EXPECT_EQ(AyarOku(keys::OcrEnginePath, u"?"_s), absent1);

    EXPECT_TRUE(standardOcrLibraryLocations().first().endsWith(u"/libtesseract.so.5"_s));
}

TEST_F(EngineHostTest, PathWithoutFileIsShownAndTheProgramGoesOnWithoutEngine)
{
    // A path to nothing, and a path to a folder.
    for (const QString& path : {home.file(u"yok/libtesseract.so.5"_s), home.path()}) {
        dialogs.messages.clear();
        AyarYaz(keys::OcrEnginePath, path);
        OcrEngineHost host(test::scriptedLoader(script, log));
        host.start();
        EXPECT_EQ(dialogs.messages,
                  QStringList{path + u" Geçersiz Yol #13#10 Lütfen Tesseract Kurunuz veya Dosya "
                                     u"Yolunu Düzeltiniz."_s});
        EXPECT_TRUE(log.loadedPaths.isEmpty());
        EXPECT_EQ(host.engine(), nullptr);

        SWords phrases;
        QString listing;
        EXPECT_EQ(errorOf([&] { OcrImageFile(host.engine(), u"x.tiff"_s, programState().scanResolution, phrases, listing); }),
                  ocrNotAvailableMessage());
    }
}

TEST_F(EngineHostTest, StartLoadsOnceAndConfiguresTheEngine)
{
    OcrEngineHost host(test::scriptedLoader(script, log));
    host.start();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    ASSERT_NE(host.engine(), nullptr);
    EXPECT_EQ(log.loadedPaths, QStringList{library});

    // A second load neither loads the library again nor asks for a second
    // object; a second start does not configure again.
    host.LoadOcrEngine();
    host.start();
    EXPECT_EQ(log.loadedPaths.size(), 1);
    EXPECT_EQ(log.engineObjects, 1);

    host.release();
    EXPECT_EQ(log.events, (QStringList{u"sets created"_s, u"sets released"_s, u"object released"_s,
                                       u"unloaded"_s}));
    EXPECT_EQ(log.deinits, 1);
    EXPECT_FALSE(host.libraryLoaded());
    EXPECT_EQ(host.engine(), nullptr);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

struct StartFailure {
    const char* name;
    test::LibraryScript script;
    QString reason;    // the part of the message box after the first line
    bool libraryStays; // loaded after the failed start
    bool engineObjectStays;
};

TEST_F(EngineHostTest, StartFailuresAreShownAndLeaveNoEngine)
{
    const auto with = [](auto change) {
        test::LibraryScript s;
        change(s);
        return s;
    };
    const StartFailure cases[] = {
        {"library does not load", with([](auto& s) { s.loads = false; }),
         u"Can't load "_s + library, false, false},
        {"no engine object", with([](auto& s) { s.engineObject = false; }),
         u"Can't obtain Engine object"_s, false, false},
        {"engine explains itself", with([](auto& s) {
             s.engineObject = false;
             s.description = u"Tesseract 5 gerekli"_s;
         }),
         u"Tesseract 5 gerekli"_s, false, false},
        {"no engine object and no shutdown entry", with([](auto& s) {
             s.engineObject = false;
             s.deinitStatus = std::nullopt;
         }),
         u"Can't obtain Engine object"_s, true, false},
        {"configuration refused", with([](auto& s) { s.parameterSetsFail = true; }),
         u"Tesseract dil verisi yüklenemedi: \"tur+eng\"."_s, true, true},
    };
    for (const StartFailure& c : cases) {
        script = c.script;
        dialogs.messages.clear();
        OcrEngineHost host(test::scriptedLoader(script, log));
        host.start();
        ASSERT_EQ(dialogs.messages.size(), 1) << c.name;
        EXPECT_EQ(dialogs.messages[0],
                  u"OCR motoru başlatılamadı; resimler okunamayacak.\n"_s + c.reason)
            << c.name;
        EXPECT_EQ(host.libraryLoaded(), c.libraryStays) << c.name;
        EXPECT_EQ(host.engineObjectExists(), c.engineObjectStays) << c.name;
        EXPECT_EQ(host.engine(), nullptr) << c.name;
    }
}

TEST_F(EngineHostTest, ShutdownFailuresKeepTheLibraryLoaded)
{
    {
        script.deinitStatus = std::nullopt;
        OcrEngineHost host(test::scriptedLoader(script, log));
        host.LoadOcrEngine();
        EXPECT_EQ(errorOf([&] { host.UnloadOcrEngine(); }),
                  u"Can't obtain address of deinitialization procedure"_s);
        EXPECT_TRUE(host.libraryLoaded());
        EXPECT_FALSE(host.engineObjectExists());
    }
    {
        script.deinitStatus = 1;
        OcrEngineHost host(test::scriptedLoader(script, log));
        host.start();
        host.release();
        EXPECT_EQ(dialogs.messages, QStringList{u"Engine deinitialization failed"_s});
        EXPECT_TRUE(host.libraryLoaded());
        EXPECT_EQ(host.engine(), nullptr);
    }
}

TEST_F(EngineHostTest, RealLoaderRefusesWhatIsNotTesseract)
{
    // A file that is no library at all.
    OcrEngineHost host;
    EXPECT_EQ(errorOf([&] { host.LoadOcrEngine(); }), u"Can't load "_s + library);
    EXPECT_FALSE(host.libraryLoaded());

    // A library without Tesseract's entry points. Without the shutdown entry
    // either, it stays loaded: only the shutdown may let it go.
    AyarYaz(keys::OcrEnginePath, QStringLiteral(VESIKON_NOT_TESSERACT_LIBRARY));
    EXPECT_EQ(errorOf([&] { host.LoadOcrEngine(); }), u"Can't obtain Engine object"_s);
    EXPECT_TRUE(host.libraryLoaded());
    EXPECT_FALSE(host.engineObjectExists());

    host.start();
    EXPECT_EQ(
        dialogs.messages,
        QStringList{
            u"OCR motoru başlatılamadı; resimler okunamayacak.\nCan't obtain Engine object"_s});
    EXPECT_EQ(host.engine(), nullptr);
}

} // namespace
