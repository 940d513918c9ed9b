#include "RegisterSettings.h"

#include "app/Messages.h"
#include "app/Settings.h"
#include "register/RegisterSetup.h"

namespace vesikon {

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
