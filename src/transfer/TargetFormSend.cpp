#include "TargetFormSend.h"

#include "DesktopThread.h"
#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "app/Settings.h"

#include <QSet>

namespace vesikon {
namespace {

struct FoundTarget {
    OtherWindow window;
    QString name; // "title:class", or the class alone when found by it
};

std::optional<FoundTarget> findTarget(DesktopThread& desktop, const QString& title,
                                      const QString& windowClass)
{
    if (title.isEmpty() && windowClass.isEmpty())
        return std::nullopt;
    return desktop.run([&](OtherWindows& windows) -> std::optional<FoundTarget> {
        if (auto w = windows.findWindow(title, windowClass))
            return FoundTarget{*w, title + u':' + windowClass};
        if (!windowClass.isEmpty()) {
            if (auto w = windows.findWindow(QString(), windowClass))
                return FoundTarget{*w, windowClass};
        }
        return std::nullopt;
    });
}

// The paths of the rows that lead to a control of the window.
QSet<QString> reachablePaths(DesktopThread& desktop, const OtherWindow& window,
                             const TargetFormRows& rows)
{
    QSet<QString> paths;
    for (const TargetFormRow& row : rows) {
        const QString path = targetPath(row.target);
        if (row.separator && !path.isEmpty())
            paths.insert(path);
    }
    return desktop.run([&](OtherWindows& windows) {
        QSet<QString> found;
        std::unique_ptr<OtherControl> root = windows.rootOf(window);
        if (!root)
            throw OtherProgramError(
                OtherProgramError::Kind::Unavailable,
                QStringLiteral("\"%1\" penceresinin denetimlerine ulaşılamıyor ; program "
                               "erişilebilirlik desteğiyle açılmalıdır")
                    .arg(window.title));
        for (const QString& path : paths) {
            if (YoldanPencereBul(*root, path))
                found.insert(path);
        }
        return found;
    });
}

QString labelsOf(const TargetFormRows& rows, const std::vector<int>& rowIndexes)
{
    QStringList labels;
    for (const int i : rowIndexes) {
        const std::optional<Field> field =
            fieldByName(QStringLiteral("EDIT_") + rows[size_t(i)].key);
        if (field) {
            const QString label = fieldInfo(*field).label.toString().trimmed();
            labels << (label.size() > 1 ? label : rows[size_t(i)].key);
        }
    }
    labels.removeDuplicates();
    return labels.join(QStringLiteral(", "));
}

} // namespace

bool SettingsSendLookups::dateWithoutSeparators()
{
    return isOn(AyarOku(keys::DogumTarihiAyiracsiz));
}

QString SettingsSendLookups::translation(Field field, const QString& value)
{
    return AyarOku(kSettingsStem.toString(),
                   fieldInfo(field).name.toString() + QStringLiteral(" Aktariminda Degistir"),
                   value, value);
}

QString SettingsSendLookups::itemPosition(Field field, const QString& value)
{
    return AyarOku(kSettingsStem.toString(), fieldInfo(field).name.toString(),
                   value + QStringLiteral(" SiraNosu"), QStringLiteral("-1"));
}

SendSwitches readSendSwitches()
{
    SendSwitches switches;
    switches.itemPositions = isOn(AyarOku(keys::ComboSiraNoGonder));
    switches.tabAfterItem = isOn(AyarOku(keys::SiraNoSonraTab));
    switches.enterAfterItem = isOn(AyarOku(keys::SiraNoSonraEnter));
    switches.replaceTurkishCapitals = isOn(AyarOku(keys::TurkceHarfDegistir));
    return switches;
}

void sendToTargetForm(SendHost& host, DesktopThread& desktop, const TypingBounds& bounds)
{
    const QString connection = AyarOku(keys::OtelConnectionStr);
    const QString title = AyarOku(keys::AktarilacakFormAdi);
    const QString windowClass = AyarOku(keys::AktarilacakFormClass);

    std::optional<FoundTarget> target;
    try {
        target = findTarget(desktop, title, windowClass);
    } catch (const OtherProgramError& e) {
        // No desktop to look on: the hotel window still serves.
        if (connection.isEmpty()) {
            StatuYaz(QStringLiteral("Aktarılamadı ; ") + e.message());
            return;
        }
    }
    if (!target && connection.isEmpty()) {
        StatuYaz(kNotDefinedStatus.toString());
        return;
    }

    const SendSwitches switches = readSendSwitches();
    Reading& reading = host.reading();
    SettingsSendLookups lookups;
    const std::optional<QString> birthplace = birthplaceFromNationality(
        reading.values(), programState().nationalityIntoBirthplace, [](const QString& nationality) {
            return AyarOku(kSettingsStem.toString(), keys::UyrukCeviri.toString(), nationality,
                           nationality);
        });
    if (birthplace)
        reading.setText(Field::EDIT_DOGUMYERI, *birthplace);

    if (!target) {
        host.openHotelWindow();
        return;
    }

    const TargetFormRows rows = host.definition();
    try {
        const QSet<QString> reachable = reachablePaths(desktop, target->window, rows);
        const std::vector<SendStep> steps =
            planSend(rows, reading.values(), switches, lookups,
                     [&](const QString& path) { return reachable.contains(path); });
        const TypingReport report = desktop.run([&](OtherWindows& windows) {
            return typeIntoWindow(windows, target->window, steps, bounds);
        });
        QString status = sentStatus(reading.values(), target->name);
        if (!report.unconfirmedRows.empty())
            status += QStringLiteral(" ; hedefte doğrulanamayan alanlar: ") +
                      labelsOf(rows, report.unconfirmedRows);
        StatuYaz(status);
    } catch (const OtherProgramError& e) {
        StatuYaz(QStringLiteral("Aktarılamadı ; %1 : %2").arg(target->name, e.message()));
        return;
    }
    host.countTransfer();
}

} // namespace vesikon
