// SPDX-License-Identifier: Apache-2.0
// Finding, loading, starting and releasing the engine: the messages the
// clerk sees and the order in which things are let go.
#include "ocr/EngineHost.h"

#include "FakeLibrary.h"
#include "app/Settings.h"
#include "ocr/Ocr.h"
#include "ocr/TesseractEngine.h"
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
    QString library;
    test::LibraryScript script;
    test::LibraryLog log;
};

TEST_F(EngineHostTest, WithoutASettingTheFirstPresentLocationIsTaken)
{
    const QString absent1 = home.file(u"a/libtesseract.so.5"_s);
    const QString absent2 = home.file(u"b/libtesseract.so.5"_s);
    const QString present = home.file(u"c/libtesseract.so.5"_s);
    touch(present);
    EXPECT_EQ(defaultOcrLibraryPath({absent1, present}), present);
    // When none exists, the first one.
    EXPECT_EQ(defaultOcrLibraryPath({absent1, absent2}), absent1);
    EXPECT_TRUE(standardOcrLibraryLocations().first().endsWith(u"/libtesseract.so.5"_s));

    // A host given no path loads from the usual locations.
    OcrEngineHost host(test::scriptedLoader(script, log));
    EXPECT_EQ(host.libraryPath(), defaultOcrLibraryPath());
    host.setLibraryPath(present);
    EXPECT_EQ(host.libraryPath(), present);
}

TEST_F(EngineHostTest, PathWithoutFileIsShownAndTheProgramGoesOnWithoutEngine)
{
    // A path to nothing, and a path to a folder.
    for (const QString& path : {home.file(u"yok/libtesseract.so.5"_s), home.path()}) {
        OcrEngineHost host(test::scriptedLoader(script, log));
        host.setLibraryPath(path);
        EXPECT_EQ(host.start(), path + u" Geçersiz Yol #13#10 Lütfen Tesseract Kurunuz veya Dosya "
                                       u"Yolunu Düzeltiniz."_s);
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
    host.setLibraryPath(library);
    EXPECT_EQ(host.start(), std::nullopt);
    ASSERT_NE(host.engine(), nullptr);
    EXPECT_EQ(log.loadedPaths, QStringList{library});

    // A second load neither loads the library again nor asks for a second
    // object; a second start does not configure again.
    host.LoadOcrEngine();
    host.start();
    EXPECT_EQ(log.loadedPaths.size(), 1);
    EXPECT_EQ(log.engineObjects, 1);

    EXPECT_EQ(host.release(), std::nullopt);
    EXPECT_EQ(log.events, (QStringList{u"sets created"_s, u"sets released"_s, u"object released"_s,
                                       u"unloaded"_s}));
    EXPECT_EQ(log.deinits, 1);
    EXPECT_FALSE(host.libraryLoaded());
    EXPECT_EQ(host.engine(), nullptr);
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
        OcrEngineHost host(test::scriptedLoader(script, log));
        host.setLibraryPath(library);
        EXPECT_EQ(host.start(), u"OCR motoru başlatılamadı; resimler okunamayacak.\n"_s + c.reason)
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
        host.setLibraryPath(library);
        host.LoadOcrEngine();
        EXPECT_EQ(errorOf([&] { host.UnloadOcrEngine(); }),
                  u"Can't obtain address of deinitialization procedure"_s);
        EXPECT_TRUE(host.libraryLoaded());
        EXPECT_FALSE(host.engineObjectExists());
    }
    {
        script.deinitStatus = 1;
        OcrEngineHost host(test::scriptedLoader(script, log));
        host.setLibraryPath(library);
        host.start();
        EXPECT_EQ(host.release(), u"Engine deinitialization failed"_s);
        EXPECT_TRUE(host.libraryLoaded());
        EXPECT_EQ(host.engine(), nullptr);
    }
}

TEST_F(EngineHostTest, RealLoaderRefusesWhatIsNotTesseract)
{
    // A file that is no library at all.
    OcrEngineHost host;
    host.setLibraryPath(library);
    EXPECT_EQ(errorOf([&] { host.LoadOcrEngine(); }), u"Can't load "_s + library);
    EXPECT_FALSE(host.libraryLoaded());

    // A library without Tesseract's entry points. Without the shutdown entry
    // either, it stays loaded: only the shutdown may let it go.
    host.setLibraryPath(QStringLiteral(VESIKON_NOT_TESSERACT_LIBRARY));
    EXPECT_EQ(errorOf([&] { host.LoadOcrEngine(); }), u"Can't obtain Engine object"_s);
    EXPECT_TRUE(host.libraryLoaded());
    EXPECT_FALSE(host.engineObjectExists());

    EXPECT_EQ(host.start(),
              u"OCR motoru başlatılamadı; resimler okunamayacak.\nCan't obtain Engine object"_s);
    EXPECT_EQ(host.engine(), nullptr);
}

} // namespace
