// SPDX-License-Identifier: Apache-2.0
// A web page as the target form: Debian's Chromium and Firefox ESR show a
// guest form of plain HTML (text fields, a select and a date field) on the
// test desktop, accessibility on; the form is defined by drops on the
// controls, a Turkish reading is sent, and what the page's own code holds
// afterwards is read back from the page.
#include "DesktopTargets.h"
#include "Printers.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "app/Settings.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"
#include "transfer/FormDefinition.h"
#include "transfer/TargetFormFile.h"
#include "transfer/TargetFormSend.h"
#include "windows/TargetFormSending.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <unistd.h>

using namespace vesikon;
using namespace Qt::StringLiterals;

namespace {

enum class Browser { Chromium, Firefox };

std::string browserName(const ::testing::TestParamInfo<Browser>& info)
{
    return info.param == Browser::Chromium ? "Chromium" : "Firefox";
}

// A browser showing the test page in a window of its own, with a fresh
// profile; ended by its process id.
class BrowserProgram {
public:
    BrowserProgram(Browser browser, const QString& pageTitle) : pageTitle_(pageTitle)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LD_PRELOAD"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        const QString page = QUrl::fromLocalFile(QStringLiteral(VESIKON_BROWSER_TARGET_FORM))
                                 .toString(QUrl::FullyEncoded) +
                             u'#' + QString::fromLatin1(QUrl::toPercentEncoding(pageTitle));
        QStringList args;
        if (browser == Browser::Chromium) {
            // Chromium joins the accessibility bus only when told so, and
            // shows its pages (the date field's order too) in the language
            // the environment names.
            env.insert(QStringLiteral("ACCESSIBILITY_ENABLED"), QStringLiteral("1"));
            env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("tr"));
            program_ = QStringLiteral("/usr/bin/chromium");
            args << u"--force-renderer-accessibility"_s << u"--no-first-run"_s
                 << u"--no-default-browser-check"_s << u"--disable-features=Translate"_s
                 << u"--lang=tr"_s << u"--password-store=basic"_s
                 << u"--user-data-dir="_s + profile_.path() << u"--window-size=900,700"_s;
            if (::geteuid() == 0)
                args << u"--no-sandbox"_s;
            args << page;
        } else {
            program_ = QStringLiteral("/usr/bin/firefox-esr");
            env.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
            env.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
            QFile prefs(profile_.filePath(u"user.js"_s));
            if (prefs.open(QIODevice::WriteOnly)) {
                // The page's date field in Turkish order, nothing opened
                // beside the page.
                prefs.write("user_pref(\"intl.locale.requested\", \"tr\");\n"
                            "user_pref(\"intl.regional_prefs.use_os_locales\", false);\n"
                            "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                            "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                            "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                            "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                            "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n");
            }
            args << u"-profile"_s << profile_.path() << u"-no-remote"_s << u"-new-window"_s << page;
        }
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(program_, args);
    }
    ~BrowserProgram()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(5000);
    }
    BrowserProgram(const BrowserProgram&) = delete;
    BrowserProgram& operator=(const BrowserProgram&) = delete;

    bool installed() const { return QFile::exists(program_); }
    QString name() const { return QFileInfo(program_).fileName(); }
    const QString& pageTitle() const { return pageTitle_; }

    // The browser's window once it shows the page and the page's form is in
    // the accessibility tree.
    std::optional<OtherWindow> waitForForm(DesktopThread& desktop, int timeoutMs = 30000);

private:
    QString pageTitle_;
    QString program_;
    QTemporaryDir profile_;
    QProcess process_;
};

// The element of the page with this HTML id.
std::unique_ptr<OtherControl> findNamed(OtherControl& node, const QString& id, int depth = 0)
{
    const int n = node.childCount();
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<OtherControl> child = node.child(i);
        if (!child)
            continue;
        if (child->attribute(u"id"_s) == id)
            return child;
        if (depth < 24) {
            if (auto found = findNamed(*child, id, depth + 1))
                return found;
        }
    }
    return nullptr;
}

std::optional<OtherWindow> BrowserProgram::waitForForm(DesktopThread& desktop, int timeoutMs)
{
    if (!process_.waitForStarted(5000))
        return std::nullopt;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // A browser that is starting may keep an answer waiting.
        auto found = [&]() -> std::optional<OtherWindow> {
            try {
                return desktop.run([&](OtherWindows& w) -> std::optional<OtherWindow> {
                    for (const QString& suffix :
                         {u" - Chromium"_s, u" — Mozilla Firefox"_s, u" - Mozilla Firefox"_s}) {
                        auto window = w.findWindow(pageTitle_ + suffix, QString());
                        if (!window)
                            continue;
                        // In the tree, and laid out on the screen.
                        auto root = w.rootOf(*window);
                        auto values = root ? findNamed(*root, u"degerler"_s) : nullptr;
                        if (values && values->frame().width() > 0 && values->frame().left() >= 0)
                            return window;
                    }
                    return std::nullopt;
                });
            } catch (const OtherProgramError&) {
                return std::nullopt;
            }
        }();
        if (found)
            return found;
        QThread::msleep(200);
    }
    return std::nullopt;
}

// The tests' own questions to the browser (finding a control, reading the
// page back), asked again when one answer came too late: a browser that has
// just started keeps an answer waiting now and then (Chromium for 1.5 s).
template <typename Ask> auto askAgain(Ask ask) -> decltype(ask())
{
    for (int attempt = 0;; ++attempt) {
        try {
            return ask();
        } catch (const OtherProgramError&) {
            if (attempt == 2)
                throw;
        }
    }
}

struct WebField {
    Field field;
    QString label; // the control's accessible name (its HTML label)
    QString id;    // the control's HTML id, the page's key for its value
    QString value; // what the page's code must hold after the send
};

const std::vector<WebField>& webForm()
{
    static const std::vector<WebField> fields{
        {Field::EDIT_SOYADI, u"Soyadı"_s, u"soyadi"_s, u"ÖZTüRK"_s},
        {Field::EDIT_ADI, u"Adı"_s, u"adi"_s, u"ÇAğRı İğNECI"_s},
        {Field::EDIT_DOGUMYERI, u"Doğum Yeri"_s, u"dogumyeri"_s, u"ŞİŞLİ"_s},
        {Field::EDIT_PASS_UYRUK, u"Uyruk"_s, u"uyruk"_s, u"TUR"_s},
        {Field::EDIT_DOGUMTARIHI, u"Doğum Tarihi"_s, u"dogumtarihi"_s, u"1980-02-01"_s},
    };
    return fields;
}

class BrowserSendTest : public ::testing::TestWithParam<Browser>, public SendHost {
protected:
    void SetUp() override
    {
        VESIKON_NEED_DESKTOP();
        setStatusSink([this](const QString& text) { status = text; });
        QDir().mkpath(home.file(u"Config"_s));
        programState().targetFormFile = home.file(u"Config/PostInfo2.cfg"_s);
        reading_.setText(Field::EDIT_SOYADI, u"Öztürk"_s);
        reading_.setText(Field::EDIT_ADI, u"Çağrı İğneci"_s);
        reading_.setText(Field::EDIT_DOGUMYERI, u"ŞİŞLİ"_s);
        reading_.setText(Field::EDIT_PASS_UYRUK, u"TUR"_s);
        reading_.setText(Field::EDIT_DOGUMTARIHI, u"01.02.1980"_s);
        // The page's list shows the country's name: the nationality goes as
        // its translation and is typed, the way a clerk picks it.
        AyarYaz(kSettingsStem.toString(), u"EDIT_PASS_UYRUK Aktariminda Degistir"_s, u"TUR"_s,
                u"Türkiye"_s);
    }
    void TearDown() override
    {
        setStatusSink({});
        programState().targetFormFile.clear();
    }

    // The clerk's drops: each field's row selected, the symbol let go over
    // the middle of its control; then "Kaydet".
    void defineByDrops(const OtherWindow& window)
    {
        FormDefinition definition(AyarOku(keys::AktarilacakFormAdi),
                                  AyarOku(keys::AktarilacakFormClass),
                                  programState().targetFormFile);
        for (const WebField& f : webForm()) {
            int row = -1;
            for (size_t i = 0; i < definition.rows().size(); ++i) {
                if (definition.rows()[i].key == fieldKey(f.field))
                    row = int(i);
            }
            ASSERT_GE(row, 0);
            const QPoint centre = askAgain([&] {
                return desktop.run([&](OtherWindows& w) {
                    auto root = w.rootOf(window);
                    auto control = root ? findNamed(*root, f.id) : nullptr;
                    return control ? control->frame().center() : QPoint(-1, -1);
                });
            });
            ASSERT_NE(centre, QPoint(-1, -1)) << f.label.toStdString();
            definition.selectRow(row);
            const auto hit = askAgain(
                [&] { return desktop.run([&](OtherWindows& w) { return w.controlAt(centre); }); });
            ASSERT_EQ(definition.drop(hit), FormDefinition::Drop::Stored)
                << f.label.toStdString() << " at " << centre.x() << "," << centre.y() << " "
                << (hit ? hit->window.title.toStdString() + " reachable " +
                              std::to_string(hit->reachable) + " path " +
                              controlPathText(hit->path).toStdString()
                        : std::string("no window"));
        }
        AyarYaz(keys::AktarilacakFormAdi, definition.title());
        AyarYaz(keys::AktarilacakFormClass, definition.windowClass());
        definition.save();
        rows = readTargetFormFile(programState().targetFormFile).value().rows;
    }

    // The values as the page's own code holds them, after its input and
    // change events.
    QJsonObject pageValues(const OtherWindow& window)
    {
        const QString shown = askAgain([&] {
            return desktop.run([&](OtherWindows& w) {
                auto root = w.rootOf(window);
                auto values = root ? findNamed(*root, u"degerler"_s) : nullptr;
                return values ? values->text() : QString();
            });
        });
        return QJsonDocument::fromJson(shown.toUtf8()).object();
    }

    Reading& reading() override { return reading_; }
    TargetFormRows definition() override { return rows; }
    void openHotelWindow() override {}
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
};

TEST_P(BrowserSendTest, AWebFormDefinedByDropsReceivesATurkishReading)
{
    BrowserProgram browser(GetParam(),
                           u"Misafir Kaydı Web %1"_s.arg(QCoreApplication::applicationPid()));
    if (!browser.installed())
        GTEST_SKIP() << "browser not installed (scripts/install-deps)";
    const std::optional<OtherWindow> window = browser.waitForForm(desktop);
    ASSERT_TRUE(window) << "the page's form did not appear in the accessibility tree";
    defineByDrops(*window);

    for (int send = 0; send < 2; ++send) {
        SCOPED_TRACE(send);
        sendToTargetForm(*this, desktop);
        EXPECT_TRUE(status.endsWith(u"formuna  gönderildi."_s)) << status.toStdString();
        // VESIKON_BROWSER_SHOT=DIR keeps a picture of the filled page.
        if (const QString shots = qEnvironmentVariable("VESIKON_BROWSER_SHOT"); !shots.isEmpty())
            QProcess::execute(
                u"import"_s,
                {u"-window"_s, u"root"_s, u"%1/%2-%3.png"_s.arg(shots, browser.name()).arg(send)});
        const QJsonObject values = pageValues(*window);
        for (const WebField& f : webForm())
            EXPECT_EQ(values.value(f.id).toString(), f.value) << f.id.toStdString();
    }
    EXPECT_EQ(counted, 2);

    // The next guest has no place of birth, nationality or date of birth:
    // what the last send left there is emptied, the list back at its first
    // item.
    reading_.setText(Field::EDIT_DOGUMYERI, QString());
    reading_.setText(Field::EDIT_PASS_UYRUK, QString());
    reading_.setText(Field::EDIT_DOGUMTARIHI, QString());
    reading_.setText(Field::EDIT_SOYADI, u"Schmidt"_s);
    sendToTargetForm(*this, desktop);
    EXPECT_TRUE(status.contains(u"boş bırakılan: "_s) && status.contains(u"Doğum Yeri"_s) &&
                status.contains(u"Uyruk"_s))
        << status.toStdString();
    const QJsonObject values = pageValues(*window);
    EXPECT_EQ(values.value(u"soyadi"_s).toString(), u"SCHMIDT"_s);
    EXPECT_EQ(values.value(u"dogumyeri"_s).toString(), QString());
    EXPECT_EQ(values.value(u"uyruk"_s).toString(), QString());
    EXPECT_EQ(values.value(u"dogumtarihi"_s).toString(), QString());
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserSendTest,
                         ::testing::Values(Browser::Chromium, Browser::Firefox), browserName);

} // namespace
