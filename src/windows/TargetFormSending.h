// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "transfer/TargetFormSend.h"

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
    // What the last send typed into the target form: the program's one
    // memory of it, in memory only.
    virtual TypedMemory& typedMemory();
};

// The settings of a send, read now: the connection, the target window's
// title and class and the switches of section "Aktarim" (a missing key is
// written with its default), the nationality switch of start-up, and the
// whole settings file for the tables.
SendOptions readSendOptions();

// What a send leaves behind: the place of birth in the reading, the keys of
// the translation tables met for the first time written with their
// defaults, the status line, the count of the current entry, or the hotel
// window.
void applySendResult(SendHost& host, const SendResult& result);

// BilgilieriFormaGnder1Click: reads the settings, sends the reading
// (sendReading) and applies the result.
void sendToTargetForm(SendHost& host, DesktopThread& desktop, const TypingBounds& bounds = {});

} // namespace vesikon
