// SPDX-License-Identifier: Apache-2.0
#include "RegisterSettings.h"

#include "app/Errors.h"
#include "app/Leftovers.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "register/RegisterSetup.h"

#include <QLoggingCategory>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcRetentionEdge, "vesikon.retention")

// A read's working and region files live a minute at most: older ones
// belong to no read any more, here or at another desk on the folder.
constexpr qint64 kLiveFileSeconds = 10 * 60;

} // namespace

RegisterOptions registerOptionsFromSettings()
{
    RegisterOptions options;
    if (settingLineUnreadable(keys::ConnectionString))
        options.connectionProblem = unreadableSettingMessage(keys::ConnectionString);
    else
        options.connectionString =
            AyarOku(keys::ConnectionString, composeDefaultKimlikConnectionString());
    options.askWhenNumberStored = isOn(AyarOku(keys::AyniKimlikNoUyar));
    return options;
}

void runOneOffColumnChange(Register& reg)
{
    if (AyarOku(keys::VeritabaniGuncellemeleri) != u"0")
        return;
    reg.changeTransferCountColumn();
    AyarYaz(keys::VeritabaniGuncellemeleri, QStringLiteral("1"));
}

SaveResult saveAskingTheClerk(Register& reg, Reading& reading)
{
    SaveResult result = reg.save(reading);
    if (result.needsAnswer())
        result = reg.save(reading, SoruSor(result.question) ? StoredNumberAnswer::UpdateStored
                                                            : StoredNumberAnswer::AddNew);
    return result;
}

bool removeOrRestoreAskingTheClerk(Register& reg)
{
    const std::optional<RemovalRequest> request = reg.removalOfCurrent();
    if (!request || !SoruSor(request->question))
        return false;
    if (request->removed)
        reg.restore(request->id);
    else
        reg.remove(request->id);
    return true;
}

BackupOptions backupOptionsFromSettings()
{
    BackupOptions options;
    options.onShow = isOn(AyarOku(keys::OtomatikYedekleme));
    options.folder = AyarOku(keys::OtomatikYedeklemeDizini, defaultBackupFolder());
    return options;
}

RetentionOptions retentionOptionsFromSettings()
{
    RetentionOptions options;
    bool ok = false;
    const int days = AyarOku(keys::SaklamaSuresi).trimmed().toInt(&ok);
    options.days = ok && days > 0 ? days : 0;
    options.backupFolder = AyarOku(keys::OtomatikYedeklemeDizini, defaultBackupFolder());
    return options;
}

RemovalLog programRemovalLog()
{
    return RemovalLog(programPath(kRemovalLogName.toString()));
}

ErasureResult applyRetention(Register& reg, const RetentionOptions& options,
                             const RemovePicture& removePicture, const QDateTime& now)
{
    ErasureResult result;
    if (options.days <= 0)
        return result;
    const RemovalLog log = programRemovalLog();
    try {
        result = eraseExpiredEntries(reg.database(), options.days, removePicture, log, now);
        if (!result.entries.empty() && reg.isOpen())
            reg.reload();
    } catch (const std::exception& e) {
        qCWarning(lcRetentionEdge) << "retention of entries failed:" << e.what();
    }
    try {
        removeExpiredBackups(options.backupFolder, options.days, log, now);
    } catch (const std::exception& e) {
        qCWarning(lcRetentionEdge) << "retention of backups failed:" << e.what();
    }
    return result;
}

bool eraseCurrentGuestAskingTheClerk(Register& reg, const RemovePicture& removePicture,
                                     const QDateTime& now)
{
    const std::optional<qint64> id = reg.currentId();
    if (!id || !SoruSor(kEraseGuestQuestion.toString()))
        return false;
    const ErasureResult result =
        eraseEntry(reg.database(), *id, removePicture, programRemovalLog(), now);
    const QString archive = programState().archiveFolder;
    removeLeftovers(
        programLeftoverPlaces(programFolder(), archive.isEmpty() ? programFolder() : archive),
        now.addSecs(-kLiveFileSeconds));
    reg.reload();
    if (!result.failures.isEmpty()) {
        ShowMessage(kErasePictureFailed.toString() + result.failures.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

bool DialogsBackupClerk::confirm(const QString& question)
{
    return SoruSor(question);
}

void DialogsBackupClerk::status(const QString& text)
{
    StatuYaz(text);
}

void DialogsBackupClerk::failed(const QString& message)
{
    ShowMessage(message);
}

void DialogsBackupClerk::busy(bool on)
{
    if (busy_)
        busy_(on);
}

} // namespace vesikon
