// SPDX-License-Identifier: Apache-2.0
#include "DesktopOpener.h"

#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "app/Support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcOpener, "vesikon.windows.opener")

DesktopOpener& installed()
{
    static DesktopOpener opener;
    return opener;
}

// What xdg-open says about a target it cannot open is kept for the log;
// a few lines are all it writes.
constexpr qint64 kMaxOutput = 4096;

// The desktop's own program for a target, through xdg-open, without waiting
// for it. xdg-open starts the program and, on a desktop without a session of
// its own, waits for it; when it finds none it ends at once with an error
// ("no method available"). It is watched while it runs: its failure, whenever
// it comes, is said in the status line. When the program ends first, the
// xdg-open still running is ended with it; the document's program is not.
bool launchOnDesktop(const QUrl& target)
{
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments(
        {target.isLocalFile() ? target.toLocalFile() : QString::fromLatin1(target.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::MergedChannels);
    auto output = std::make_shared<QByteArray>();
    QObject::connect(process, &QProcess::readyRead, process, [process, output] {
        const QByteArray more = process->readAll();
        if (output->size() < kMaxOutput)
            output->append(more.left(kMaxOutput - output->size()));
    });
    auto failed = [target, output](const QString& why) {
        qCWarning(lcOpener) << "xdg-open" << target.toString() << why
                            << QString::fromLocal8Bit(*output).trimmed();
        StatuYaz(cannotOpenMessage(target));
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             failed(QStringLiteral("ended with %1").arg(exitCode));
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         failed(QStringLiteral("could not be started"));
                         process->deleteLater();
                     });
    process->start();
    return true;
}

} // namespace

void setDesktopOpener(DesktopOpener opener)
{
    installed() = std::move(opener);
}

bool openOnDesktop(const QUrl& target)
{
    const bool opened = installed() ? installed()(target) : launchOnDesktop(target);
    if (!opened)
        StatuYaz(cannotOpenMessage(target));
    return opened;
}

bool openManual()
{
    const QString path = manualFile();
    if (!QFileInfo(path).isFile()) {
        StatuYaz(manualMissingMessage(path));
        return false;
    }
    return openOnDesktop(QUrl::fromLocalFile(path));
}

} // namespace vesikon
