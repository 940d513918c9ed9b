// SPDX-License-Identifier: Apache-2.0
// vesikon-bench-target: times sending a reading into another program's form.
//
//   vesikon-bench-target [--sends N] [--program PATH | --gtk SCRIPT]
//
// Needs a desktop with the accessibility bus (scripts/start-desktop). Starts
// the guest form (by default the Qt one built with the tests; --gtk runs the
// GTK one, tests/transfer/target/gtk_target_form.py), defines its text
// fields (twelve in the Qt form) by drops at their middles, sends a Turkish reading N
// times and prints the median, fastest and slowest send. Each send is the
// whole command: finding the window, the controls, typing and checking every
// field.
#include "ToolCommandLine.h"
#include "app/ProgramFolder.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "transfer/DesktopThread.h"
#include "transfer/FormDefinition.h"
#include "transfer/TargetFormSend.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vesikon;

namespace {

struct Place {
    Field field;
    const char16_t* value;
    const char16_t* control; // the control's accessible name
};

const Place places[] = {
    {Field::EDIT_SOYADI, u"Öztürk", u"Soyadı"},
    {Field::EDIT_ADI, u"Çağrı", u"Adı"},
    {Field::EDIT_PASS_NO, u"U1234567", u"Belge No"},
    {Field::EDIT_TCNO, u"12345678901", u"Kimlik No"},
    {Field::EDIT_BABAADI, u"Ali", u"Baba Adı"},
    {Field::EDIT_ANAADI, u"Ayşe", u"Ana Adı"},
    {Field::EDIT_DOGUMYERI, u"ŞİŞLİ", u"Doğum Yeri"},
    {Field::EDIT_NKO_IL, u"İĞDIR", u"İl"},
    {Field::Edit_ODANO, u"101", u"Oda No"},
    {Field::EDIT_TELEFON, u"0212 555 12 34", u"Telefon"},
    {Field::EDIT_ADRES, u"Bağdat Cad. No:5/3", u"Adres"},
    {Field::EDIT_EMAIL, u"cagri@example.com", u"E-posta"},
};

std::unique_ptr<OtherControl> findByName(OtherControl& node, const QString& name, int depth = 0)
{
    for (int i = 0; i < node.childCount(); ++i) {
        auto child = node.child(i);
        if (!child)
            continue;
        if (child->roleName() != u"label" && child->name() == name)
            return child;
        if (depth < 6) {
            if (auto found = findByName(*child, name, depth + 1))
                return found;
        }
    }
    return nullptr;
}

// What is sent: the reading, the definition list and the target window.
struct BenchSend {
    Reading values;
    TargetFormRows rows;
    SendOptions options;
};

int fail(const char* message)
{
    std::fprintf(stderr, "vesikon-bench-target: %s\n", message);
    return 1;
}

struct Options {
    int sends = 20;
    QString program; // the guest form, or the interpreter of a script
    QStringList programArgs;
};

Options parseOptions(const QStringList& args)
{
    Options o;
#ifdef VESIKON_QT_TARGET_FORM
    o.program = QStringLiteral(VESIKON_QT_TARGET_FORM);
#endif
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--sends") {
            o.sends = std::max(1, args[++i].toInt());
        } else if (args[i] == u"--program") {
            o.program = args[++i];
        } else if (args[i] == u"--gtk") {
            // The GTK guest form of the tests: a Python script.
            o.program = QStringLiteral("/usr/bin/python3");
            o.programArgs = {args[++i]};
        }
    }
    return o;
}

// Starts the guest form and waits until its window's controls are in the
// accessibility tree (at most 20 s).
std::optional<OtherWindow> startTarget(QProcess& target, const Options& o, const QString& title,
                                       DesktopThread& desktop)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    target.setProcessEnvironment(env);
    target.start(o.program, o.programArgs + QStringList{title});
    if (!target.waitForStarted(5000))
        return std::nullopt;
    for (int i = 0; i < 200; ++i) {
        auto window = desktop.run([&](OtherWindows& w) -> std::optional<OtherWindow> {
            auto found = w.findWindow(title, QString());
            auto root = found ? w.rootOf(*found) : nullptr;
            return root && root->childCount() > 0 ? found : std::nullopt;
        });
        if (window)
            return window;
        QThread::msleep(100);
    }
    return std::nullopt;
}

// Defines every field whose control the form has by a drop at its middle,
// fills the reading, and returns how many fields were defined.
int defineForm(DesktopThread& desktop, const OtherWindow& window, BenchSend& host)
{
    FormDefinition definition(QString(), QString(), programState().targetFormFile);
    int defined = 0;
    for (const Place& p : places) {
        const auto hit = desktop.run([&](OtherWindows& w) -> std::optional<ControlHit> {
            auto root = w.rootOf(window);
            auto control = root ? findByName(*root, QString::fromUtf16(p.control)) : nullptr;
            return control ? w.controlAt(control->frame().center()) : std::nullopt;
        });
        if (!hit)
            continue; // the form has no such control
        const QString key = fieldKey(p.field);
        for (size_t row = 0; row < definition.rows().size(); ++row) {
            if (definition.rows()[row].key == key)
                definition.selectRow(int(row));
        }
        if (definition.drop(hit) == FormDefinition::Drop::Stored) {
            host.values.setText(p.field, QString::fromUtf16(p.value));
            ++defined;
        }
    }
    definition.save();
    host.rows = definition.rows();
    host.options.title = definition.title();
    host.options.windowClass = definition.windowClass();
    return defined;
}

// Milliseconds of each whole send; a send that does not report success is
// named on stderr.
std::vector<qint64> timeSends(const BenchSend& host, DesktopThread& desktop, int sends)
{
    std::vector<qint64> times;
    for (int i = 0; i < sends; ++i) {
        QElapsedTimer timer;
        timer.start();
        const SendResult result =
            sendReading(host.values.values(), host.rows, host.options, desktop);
        times.push_back(timer.elapsed());
        if (result.outcome != SendResult::Outcome::Sent || !result.unconfirmedRows.empty())
            std::fprintf(stderr, "send %d: %s\n", i + 1, qPrintable(result.status));
    }
    return times;
}

constexpr const char* kUsage =
    "usage: vesikon-bench-target [--sends N] [--program PATH | --gtk SCRIPT]\n";

} // namespace

int main(int argc, char** argv)
{
    if (const auto done = vesikon::tools::answerToolCommandLine(
            argc, argv, {"vesikon-bench-target", kUsage, {"--sends", "--program", "--gtk"}, {}}))
        return *done;
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    if (options.program.isEmpty())
        return fail("no guest form program: --program PATH or --gtk SCRIPT");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return fail("no DISPLAY: start a desktop with scripts/start-desktop");

    QTemporaryDir home;
    setProgramFolderOverride(home.path());
    QDir().mkpath(home.filePath(QStringLiteral("Config")));
    programState().targetFormFile = home.filePath(QStringLiteral("Config/PostInfo2.cfg"));

    const QString title = QStringLiteral("Misafir Kaydı Ölçüm %1").arg(app.applicationPid());
    QProcess target;
    DesktopThread& desktop = desktopThread();
    const std::optional<OtherWindow> window = startTarget(target, options, title, desktop);
    if (!window)
        return fail("the guest form's window did not come up in the accessibility tree");

    BenchSend host;
    const int fields = defineForm(desktop, *window, host);
    if (fields == 0)
        return fail("no field of the guest form could be defined");
    std::vector<qint64> sorted = timeSends(host, desktop, options.sends);
    target.kill();
    target.waitForFinished(5000);

    std::sort(sorted.begin(), sorted.end());
    std::printf("sends of %d fields: %d\n", fields, options.sends);
    std::printf("median %lld ms, fastest %lld ms, slowest %lld ms\n",
                static_cast<long long>(sorted[sorted.size() / 2]),
                static_cast<long long>(sorted.front()), static_cast<long long>(sorted.back()));
    return 0;
}
