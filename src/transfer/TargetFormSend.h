#pragma once

#include "SendRules.h"
#include "TargetFormFile.h"
#include "TargetFormTyping.h"

namespace vesikon {

class DesktopThread;
class Reading;

// What sending needs from the program around it.
class SendHost {
public:
    virtual ~SendHost() = default;
    virtual Reading& reading() = 0;
    // The main window's copy of the definition list.
    virtual TargetFormRows definition() = 0;
    // No target window is open but a hotel connection string is set.
    virtual void openHotelWindow() = 0;
    // One more transfer of the register's current entry (AKTARILDI + 1).
    virtual void countTransfer() = 0;
};

// The settings lookups of a send, in the settings file.
class SettingsSendLookups final : public SendLookups {
public:
    bool dateWithoutSeparators() override;
    QString translation(Field field, const QString& value) override;
    QString itemPosition(Field field, const QString& value) override;
};

// The four switches of section "Aktarim", read now.
SendSwitches readSendSwitches();

// BilgilieriFormaGnder1Click: finds the target window by title and class
// (then by class alone), and types the reading into the controls of the
// definition list; reports in the status line and counts the transfer. No
// target window: the hotel window when a hotel connection string is set,
// else "Aktarılamadı ; Form veya Veritabanı Tanımlanmamış !". A target
// program that does not answer ends the send with a message in the status
// line; nothing is counted then. The window keeps painting meanwhile.
void sendToTargetForm(SendHost& host, DesktopThread& desktop, const TypingBounds& bounds = {});

inline constexpr QStringView kNotDefinedStatus =
    u"Aktarılamadı ; Form veya Veritabanı Tanımlanmamış !";

} // namespace vesikon
