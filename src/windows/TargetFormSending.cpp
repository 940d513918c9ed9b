// SPDX-License-Identifier: Apache-2.0
#include "TargetFormSending.h"

#include "app/Messages.h"
#include "app/ProgramState.h"
#include "app/Reading.h"
#include "app/Settings.h"

#include <QFile>

namespace vesikon {
namespace {

// The tables are small; a settings file beyond this is not read for them.
constexpr qint64 kMaxSettingsBytes = 16 << 20;

IniDocument storedSettings()
{
    QFile file(settingsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return IniDocument::parse(file.read(kMaxSettingsBytes));
}

} // namespace

TypedMemory& SendHost::typedMemory()
{
    static TypedMemory memory;
    return memory;
}

SendOptions readSendOptions()
{
    SendOptions options;
    options.hotelConnection = AyarOku(keys::OtelConnectionStr);
    options.title = AyarOku(keys::AktarilacakFormAdi);
    options.windowClass = AyarOku(keys::AktarilacakFormClass);
    options.switches.itemPositions = isOn(AyarOku(keys::ComboSiraNoGonder));
    options.switches.tabAfterItem = isOn(AyarOku(keys::SiraNoSonraTab));
    options.switches.enterAfterItem = isOn(AyarOku(keys::SiraNoSonraEnter));
    options.switches.replaceTurkishCapitals = isOn(AyarOku(keys::TurkceHarfDegistir));
    options.nationalityIntoBirthplace = programState().nationalityIntoBirthplace;
    options.stored = storedSettings();
    return options;
}

void applySendResult(SendHost& host, const SendResult& result)
{
    if (result.birthplace)
        host.reading().setText(Field::EDIT_DOGUMYERI, *result.birthplace);
    host.typedMemory() = result.memory;
    // AyarOku writes a key that is still missing with its default, and keeps
    // one the clerk has written meanwhile.
    for (const SettingDefault& entry : result.firstMet)
        AyarOku(kSettingsStem.toString(), entry.section, entry.key, entry.value);
    switch (result.outcome) {
    case SendResult::Outcome::OpenHotelWindow:
        host.openHotelWindow();
        return;
    case SendResult::Outcome::Sent:
        StatuYaz(result.status);
        host.countTransfer();
        return;
    case SendResult::Outcome::NotSent:
        StatuYaz(result.status);
        return;
    }
}

void sendToTargetForm(SendHost& host, DesktopThread& desktop, const TypingBounds& bounds)
{
    SendOptions options = readSendOptions();
    options.previous = host.typedMemory();
    const TargetFormRows rows = host.definition();
    const SendResult result = sendReading(host.reading().values(), rows, options, desktop, bounds);
    applySendResult(host, result);
}

} // namespace vesikon
