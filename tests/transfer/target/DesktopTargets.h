// SPDX-License-Identifier: Apache-2.0
#pragma once

// The real target programs of the desktop tests: the Qt Widgets guest form
// of tests/transfer and the GTK one in Python, each started for one test on
// the test desktop and ended by its process id when the test ends.

#include "transfer/DesktopThread.h"
#include "transfer/OtherWindows.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>
#include <signal.h>

namespace vesikon::test {

// Skips a desktop test where no display is given; under CI, where the test
// script always starts one, its absence is a failure.
#define VESIKON_NEED_DESKTOP()                                                                     \
    do {                                                                                           \
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {                                              \
            if (!qEnvironmentVariableIsEmpty("CI"))                                                \
                FAIL() << "no test desktop: scripts/test starts one (scripts/start-desktop)";      \
            GTEST_SKIP() << "no DISPLAY: start one with scripts/start-desktop";                    \
        }                                                                                          \
    } while (false)

class TargetProgram {
public:
    enum class Kind { Qt, Gtk };

    TargetProgram(Kind kind, const QString& title) : title_(title)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
        // The titles and texts of the forms are Turkish: a UTF-8 locale,
        // whatever the test run has.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        // Sanitizer settings of the test run are not the target's business.
        env.remove(QStringLiteral("LD_PRELOAD"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (kind == Kind::Qt)
            process_.start(QStringLiteral(VESIKON_QT_TARGET_FORM), {title});
        else
            process_.start(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral(VESIKON_GTK_TARGET_FORM), title});
    }
    ~TargetProgram()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), SIGCONT);
        process_.kill();
        process_.waitForFinished(5000);
    }
    TargetProgram(const TargetProgram&) = delete;
    TargetProgram& operator=(const TargetProgram&) = delete;

    qint64 pid() const { return process_.processId(); }
    const QString& title() const { return title_; }

    // Waits until the window is on the screen and its controls are in the
    // accessibility tree.
    std::optional<OtherWindow> waitForWindow(DesktopThread& desktop, int timeoutMs = 20000)
    {
        if (!process_.waitForStarted(5000))
            return std::nullopt;
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            auto found = desktop.run([&](OtherWindows& w) -> std::optional<OtherWindow> {
                auto window = w.findWindow(title_, QString());
                if (!window)
                    return std::nullopt;
                auto root = w.rootOf(*window);
                if (!root || root->childCount() == 0)
                    return std::nullopt;
                return window;
            });
            if (found)
                return found;
            QThread::msleep(100);
        }
        return std::nullopt;
    }

    // Kills the program (SIGKILL, as a crash) as soon as it tells on stdout
    // that this control got its first character (the Qt form: "filled
    // LABEL").
    void killWhenFilled(const QString& label)
    {
        const QByteArray line = "filled " + label.toUtf8() + '\n';
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_, [this, line] {
            told_ += process_.readAllStandardOutput();
            if (told_.contains(line))
                ::kill(pid_t(process_.processId()), SIGKILL);
        });
    }

    void stop() { ::kill(pid_t(process_.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(process_.processId()), SIGCONT); }

private:
    QString title_;
    QProcess process_;
    QByteArray told_;
};

} // namespace vesikon::test
