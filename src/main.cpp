// SPDX-License-Identifier: Apache-2.0
#include "app/InstanceLink.h"
#include "app/Leftovers.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "windows/Application.h"
#include "windows/MainWindow.h"
#include "windows/QtDialogs.h"

#include <QDir>
#include <cstdio>
#include <cstring>

namespace {

using namespace Qt::StringLiterals;

enum class Request { Run, Help, Version };

// Only the first argument counts, as it always has: the path of an image to
// read. "--help" and "--version" print and end before anything is created,
// started or handed off; "--" makes the argument after it a path even when
// it starts with a dash.
Request parseArguments(int argc, char** argv, std::optional<QString>& argument)
{
    if (argc < 2)
        return Request::Run;
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0)
        return Request::Help;
    if (std::strcmp(first, "--version") == 0)
        return Request::Version;
    if (std::strcmp(first, "--") == 0) {
        if (argc > 2)
            argument = QString::fromLocal8Bit(argv[2]);
        return Request::Run;
    }
    argument = QString::fromLocal8Bit(first);
    return Request::Run;
}

QString helpText()
{
    return u"Kullanım: vesikon [RESİM]\n"
           "          vesikon --help | --version\n"
           "\n"
           "Vesikon, otel resepsiyonunda pasaport ve kimlik kartlarını tarayıcıdan ya da\n"
           "resim dosyasından okur, okunanı kimlik veritabanına kaydeder ve otel programına\n"
           "aktarır.\n"
           "\n"
           "  RESİM        okunacak resim dosyası; program zaten açıksa resim açık pencereye\n"
           "               verilir ve orada okunur\n"
           "  -h, --help   bu yardımı yazar ve çıkar\n"
           "  --version    sürümü yazar ve çıkar\n"
           "  --           ardından gelen, '-' ile başlasa da resim yoludur\n"
           "\n"
           "Ayarlar (Vesikon.Ini), kimlik veritabanı (db/) ve arşiv (Archive/) program\n"
           "klasöründedir: VESIKON_HOME ortam değişkeninin gösterdiği klasör; yoksa kurulu\n"
           "programda ~/.local/share/vesikon, kurulmamış programda programın kendi klasörü.\n"
           "\n"
           "Kullanım kılavuzu: "_s +
           vesikon::manualFile() + u'\n';
}

void print(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace vesikon;
    std::optional<QString> argument;
    switch (parseArguments(argc, argv, argument)) {
    case Request::Help:
        print(helpText());
        return 0;
    case Request::Version:
        print(u"vesikon "_s + QStringLiteral(VESIKON_VERSION) + u" ("_s +
              kApplicationTitle.toString() + u")\n"_s);
        return 0;
    case Request::Run:
        break;
    }
    ensureOmpThreadLimit(argv);

    // The program folder exists before anything is written below it (an
    // installed program's folder in the user's data folder is made here).
    QDir().mkpath(programFolder());

    // 1. The date separator, first of all: this also creates the settings
    //    file when it is missing.
    programState().dateSeparator = AyarOku(keys::TarihAyiraci);

    // 2-3. A running instance takes our first argument and carries out the
    //      whole read command before we end.
    QString handOffArgument = argument.value_or(QString());
    if (!handOffArgument.isEmpty() && QDir::isRelativePath(handOffArgument))
        handOffArgument = QDir::current().absoluteFilePath(handOffArgument);
    if (handOffToRunningInstance(handOffArgument) != HandOffResult::NoInstance)
        return 0;

    // 4. A full instance of our own. What an earlier run that crashed left
    //    of its working files goes first.
    removeProgramLeftovers(AyarOku(keys::ArchivePath));
    Application app(argc, argv);
    QtDialogs qtDialogs;
    setDialogs(&qtDialogs);
    if (argument && QDir::isRelativePath(*argument))
        argument = QDir::current().absoluteFilePath(*argument);
    int result = 0;
    {
        MainWindow window(argument);
        qtDialogs.setParentWindow(&window);
        window.listenForHandOffs();
        window.show();
        result = app.exec();
        qtDialogs.setParentWindow(nullptr);
    }
    setDialogs(nullptr);
    return result;
}
