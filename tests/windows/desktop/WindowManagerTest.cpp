// SPDX-License-Identifier: Apache-2.0
// Our windows on the tests' desktop (Xvfb with a window manager, openbox) as
// a clerk sees them: on the xcb platform, stacked, focused and placed by the
// window manager; the desktop's own opener (xdg-open) for the manual.
#include "app/Messages.h"
#include "app/Support.h"
#include "support/TempProgramFolder.h"
#include "transfer/DesktopThread.h"
#include "windows/Application.h"
#include "windows/DesktopOpener.h"
#include "windows/FormDefinitionWindow.h"
#include "windows/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

#define NEED_DESKTOP()                                                                             \
    do {                                                                                           \
        if (QGuiApplication::platformName() != u"xcb") {                                           \
            if (!qEnvironmentVariableIsEmpty("CI"))                                                \
                FAIL() << "no test desktop: scripts/test starts one (scripts/start-desktop)";      \
            GTEST_SKIP() << "no DISPLAY: start one with scripts/start-desktop";                    \
        }                                                                                          \
    } while (false)

// The client windows of the desktop, bottom first, as the window manager
// stacks them.
QList<quint64> stacking()
{
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-root"_s, u"_NET_CLIENT_LIST_STACKING"_s});
    xprop.waitForFinished(5000);
    QList<quint64> ids;
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    for (const auto& m : QRegularExpression(u"0x[0-9a-fA-F]+"_s).globalMatch(out))
        ids << m.captured().toULongLong(nullptr, 16);
    return ids;
}

// A picture of the screen for the one who looks at the windows, when the
// run names a folder for it (VESIKON_SCREENSHOT_DIR).
void screenshot(const QString& name)
{
    const QString dir = qEnvironmentVariable("VESIKON_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QProcess::execute(u"import"_s, {u"-window"_s, u"root"_s, dir + u'/' + name + u".png"_s});
}

// The title the window manager shows for a window.
QString shownTitle(quint64 id)
{
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-id"_s, QString::number(id), u"_NET_WM_NAME"_s});
    xprop.waitForFinished(5000);
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype quote = out.indexOf(u'"');
    return quote < 0 ? out : out.mid(quote + 1).chopped(1);
}

bool waitUntil(int ms, const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

TEST(WindowManagerTest, TheQuestionOfKaydetOpensAboveFormAyarla)
{
    NEED_DESKTOP();
    test::TempProgramFolder home;
    QWidget main;
    main.setWindowTitle(u"Vesikon V1.5"_s);
    main.resize(781, 591);
    main.show();
    QtDialogs dialogs;
    dialogs.setParentWindow(&main);
    setDialogs(&dialogs);

    QList<quint64> stack;
    quint64 definitionId = 0, questionId = 0;
    QString definitionTitle, questionTitle;
    bool answered = false;
    QTimer::singleShot(0, [&] {
        FormDefinitionWindow* definition = nullptr;
        if (!waitUntil(10000, [&] {
                definition = qobject_cast<FormDefinitionWindow*>(QApplication::activeModalWidget());
                return definition && definition->isVisible();
            }))
            return;
        definitionId = definition->winId();
        QTest::qWait(300); // the window manager has placed it
        definitionTitle = shownTitle(definitionId);
        // The question's own event loop runs inside saveClicked(); it is
        // looked at and answered from there.
        QTimer::singleShot(0, [&] {
            QMessageBox* box = nullptr;
            waitUntil(10000, [&] {
                box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box && box->isVisible();
            });
            if (!box)
                return;
            questionId = box->winId();
            QTest::qWait(500);
            questionTitle = shownTitle(questionId);
            stack = stacking();
            screenshot(u"form-ayarla-kaydet"_s);
            box->button(QMessageBox::No)->click();
            answered = true;
        });
        definition->saveClicked();
        definition->reject();
    });
    openFormDefinition(&main, desktopThread());
    setDialogs(nullptr);

    ASSERT_TRUE(answered) << "the question did not open";
    ASSERT_NE(definitionId, 0u);
    const qsizetype definitionAt = stack.indexOf(definitionId);
    const qsizetype questionAt = stack.indexOf(questionId);
    ASSERT_GE(definitionAt, 0);
    ASSERT_GE(questionAt, 0) << "the question is not a window of the desktop";
    EXPECT_GT(questionAt, definitionAt) << "the question is behind the definition window";
    EXPECT_EQ(definitionTitle, u"Form Ayarla"_s);
    EXPECT_EQ(questionTitle, u"Vesikon V1.5"_s);
}

// A desktop whose programs for documents and pages the test sets: an empty
// one, or one with a PDF viewer that notes what it was given.
class DesktopOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NEED_DESKTOP();
        setStatusSink([this](const QString& text) { status = text; });
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME",
                                 "XDG_CONFIG_DIRS", "BROWSER", "XDG_CURRENT_DESKTOP",
                                 "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID"})
            qunsetenv(name);
        QDir(desktop.path()).mkpath(u"data/applications"_s);
        QDir(desktop.path()).mkpath(u"config"_s);
        qputenv("XDG_DATA_HOME", desktop.filePath(u"data"_s).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", desktop.filePath(u"data"_s).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", desktop.filePath(u"config"_s).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", desktop.filePath(u"config"_s).toLocal8Bit());
        // No web browser either: xdg-open falls back to one for any file.
        qputenv("BROWSER", "vesikon-test-no-browser");
        QDir().mkpath(home.file(u"Klavuz"_s));
        QFile manual(home.file(u"Klavuz/Klavuz.PDF"_s));
        ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
        manual.write("%PDF-1.4\n%%EOF\n");
    }
    void TearDown() override
    {
        setStatusSink({});
        for (const auto& [name, value, set] : saved) {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };
    QList<Saved> saved;
    test::TempProgramFolder home;
    QTemporaryDir desktop;
    QString status = u"..."_s;
};

TEST_F(DesktopOpenerTest, PdfKlavuzWithNoViewerSaysSoInTheStatusLine)
{
    EXPECT_TRUE(openManual()) << "handed to the desktop";
    const QString expected = cannotOpenMessage(QUrl::fromLocalFile(manualFile()));
    EXPECT_TRUE(waitUntil(10000, [&] { return status == expected; })) << status.toStdString();
}

TEST_F(DesktopOpenerTest, PdfKlavuzOpensInTheDesktopsViewer)
{
    const QString marker = desktop.filePath(u"opened.txt"_s);
    const QString viewer = desktop.filePath(u"viewer.sh"_s);
    QFile script(viewer);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write((u"#!/bin/sh\nprintf '%s' \"$1\" > '"_s + marker + u"'\n"_s).toLocal8Bit());
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    QFile entry(desktop.filePath(u"data/applications/vesikon-test-viewer.desktop"_s));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write((u"[Desktop Entry]\nType=Application\nName=Viewer\nExec="_s + viewer +
                 u" %f\nMimeType=application/pdf;\n"_s)
                    .toLocal8Bit());
    entry.close();
    QFile apps(desktop.filePath(u"config/mimeapps.list"_s));
    ASSERT_TRUE(apps.open(QIODevice::WriteOnly));
    apps.write("[Default Applications]\napplication/pdf=vesikon-test-viewer.desktop\n");
    apps.close();

    EXPECT_TRUE(openManual());
    ASSERT_TRUE(waitUntil(10000, [&] { return QFile::exists(marker); })) << status.toStdString();
    QFile opened(marker);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(opened.readAll()), manualFile());
    QTest::qWait(300); // xdg-open has ended meanwhile
    EXPECT_EQ(status, u"..."_s) << "nothing to say";
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The real platform where there is a desktop; otherwise the tests skip.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    if (qEnvironmentVariableIsEmpty("OMP_THREAD_LIMIT"))
        qputenv("OMP_THREAD_LIMIT", "1");
    Application app(argc, argv);
    return RUN_ALL_TESTS();
}
