// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "SendRules.h"
#include "TargetFormFile.h"
#include "TargetFormTyping.h"
#include "app/IniDocument.h"

#include <optional>
#include <vector>

namespace vesikon {

class DesktopThread;

// What the last send typed into the controls of one target window. It holds
// a guest's data: it is kept in memory only, and a send into another window
// (the target closed and opened again is another) starts without it.
struct TypedMemory {
    OtherWindow window;
    TypedTexts texts;
};

// The settings a send uses, read by the window when the send begins.
struct SendOptions {
    QString hotelConnection; // "Kavanta Otel" / "ConnectionStr"
    QString title;           // "Aktarim" / "Aktarilacak Form Adi"
    QString windowClass;     // "Aktarim" / "Aktarilacak Form Class"
    SendSwitches switches;
    // "Pasaportta Uyrugu Dogum Yerine de Yaz", as read at start-up.
    bool nationalityIntoBirthplace = false;
    // The settings file as it stood when the send began: the translation
    // tables, the item positions and "Dogum Tarihinde . veya / gönderme"
    // are looked up here, only as the rows that are sent need them.
    IniDocument stored;
    // What the last send typed, so that an empty field empties a control
    // that still holds the previous guest's text.
    TypedMemory previous;
};

// A key a send looked up and did not find: the window writes it with its
// default, so that the tables grow by themselves.
struct SettingDefault {
    QString section;
    QString key;
    QString value;

    friend bool operator==(const SettingDefault&, const SettingDefault&) = default;
};

// The lookups of a send over the stored settings; every key met for the
// first time is listed once, in the order it was met.
class StoredSendLookups final : public SendLookups {
public:
    explicit StoredSendLookups(const IniDocument& stored) : stored_(stored) {}

    bool dateWithoutSeparators() override;
    QString translation(Field field, const QString& value) override;
    QString itemPosition(Field field, const QString& value) override;
    // The nationality's translation for an empty place of birth.
    QString nationality(const QString& value);

    const std::vector<SettingDefault>& firstMet() const { return firstMet_; }

private:
    QString lookUp(const QString& section, const QString& key, const QString& fallback);

    const IniDocument& stored_;
    std::vector<SettingDefault> firstMet_;
};

struct SendResult {
    enum class Outcome {
        Sent,            // the status says so; the transfer is counted
        NotSent,         // the status says why; nothing is counted
        OpenHotelWindow, // no target window, a hotel connection is set
    };
    Outcome outcome = Outcome::NotSent;
    // What the status line says (empty for the hotel window).
    QString status;
    // The nationality for an empty place of birth, to be kept in the reading.
    std::optional<QString> birthplace;
    // Keys of the translation tables met for the first time.
    std::vector<SettingDefault> firstMet;
    // Rows whose control did not show what was typed.
    std::vector<int> unconfirmedRows;
    // Rows whose control held the last send's text and was emptied.
    std::vector<int> clearedRows;
    // What to remember for the next send: this send's texts, the previous
    // memory where no window was typed into, nothing after a failed send.
    TypedMemory memory;
};

// BilgilieriFormaGnder1Click without the window: finds the target window by
// title and class (then by class alone) and types the reading into the
// controls of the definition list. No target window: the hotel window when a
// hotel connection string is set, else a status that says what is missing.
// A target program that does not answer, cannot be reached or closes during
// the send ends it with a status that says so; such a send is not "Sent".
// Touches no settings file and no status line; the caller's events go on
// meanwhile.
SendResult sendReading(const ReadingValues& values, const TargetFormRows& rows,
                       const SendOptions& options, DesktopThread& desktop,
                       const TypingBounds& bounds = {});

inline constexpr QStringView kNotDefinedStatus =
    u"Aktarılamadı ; Form veya Veritabanı Tanımlanmamış !";

// The target form is defined but its window is not open.
QString targetClosedStatus(const QString& title, const QString& windowClass);

} // namespace vesikon
