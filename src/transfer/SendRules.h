// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "TargetFormFile.h"
#include "app/Fields.h"
#include "app/Reading.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace vesikon {

// The rules by which a reading becomes what is typed into the target form:
// which rows are sent, the name and date rules, letter replacement, the
// translation tables and item positions. No window is touched here.

// The switches of section "Aktarim" read at the start of every send.
struct SendSwitches {
    bool itemPositions = false;          // "Comboboxlara SiraNo Gonder"
    bool tabAfterItem = false;           // "SiraNodan Sonra Tab Gonder"
    bool enterAfterItem = false;         // "SiraNodan Sonra Enter Gonder"
    bool replaceTurkishCapitals = false; // "ÜÇÖİŞĞ ile UCOSIG ile degistir"
};

// The settings a send looks up while it goes; each lookup of a value met for
// the first time writes its default, so the tables grow by themselves.
class SendLookups {
public:
    virtual ~SendLookups() = default;
    // "Dogum Tarihinde . veya / gönderme", read when the birth date is sent.
    virtual bool dateWithoutSeparators() = 0;
    // Section "<field> Aktariminda Degistir", key and default `value`.
    virtual QString translation(Field field, const QString& value) = 0;
    // Section "<field>", key "<value> SiraNosu", default "-1".
    virtual QString itemPosition(Field field, const QString& value) = 0;
};

// What the last send typed, by control path: the text each control showed
// once it had taken it.
using TypedTexts = QHash<QString, QString>;

// What goes to one control of the target form.
struct SendStep {
    // Clear: the row's field is empty now, and the control got a text from
    // the last send; it is emptied while it still shows exactly that text.
    enum class Kind { Type, PickItem, Clear };
    Kind kind = Kind::Type;
    int row = 0;  // the definition row it comes from
    QString path; // control path
    Field field = Field::EDIT_NULL;
    QString text;  // Type: the characters as they are typed; Clear: what the
                   // control showed after the last send
    int downs = 0; // PickItem: down-arrow presses
    bool tab = false;
    bool enter = false;

    friend bool operator==(const SendStep&, const SendStep&) = default;
};

// Every "Ü", "Ö", "Ş", "Ç", "İ" and "Ğ" replaced by its Latin capital, in
// that order; small letters stay.
QString replaceTurkishCapitals(QString text);
// Without any "." or "/".
QString withoutDateSeparators(QString text);
// The characters as the keyboard sends them: a to z as capitals, every
// other character as it is (small Turkish letters too).
QString typedCharacters(const QString& text);
// An item position as read from the settings; a text that is no integer
// counts as -1 (nothing is sent).
int itemPositionValue(const QString& text);
// EDIT_BELGETIPI, EDIT_PASS_UYRUK and EDIT_PASS_CINSIYET go through the
// translation tables.
bool isTranslatedField(Field field);

// The nationality written into an empty place of birth before sending, when
// the switch asks for it: the nationality's translation (or the nationality
// itself), or nothing when the rule does not apply.
std::optional<QString>
birthplaceFromNationality(const ReadingValues& values, bool nationalityIntoBirthplace,
                          const std::function<QString(const QString&)>& translate);

// The steps of a send, row by row in list order. `controlFound` tells
// whether a row's path leads to a control of the target window; rows whose
// path is empty, whose control is missing, whose key names no field, or
// whose text is empty give no step, nor does an item position of -1. The
// lookups happen in row order and only for rows that are sent. A row whose
// text is empty, on a control that `previous` (the last send into this
// window) typed into and that no other row of this send types into, gives a
// Clear step.
std::vector<SendStep> planSend(const TargetFormRows& rows, const ReadingValues& values,
                               const SendSwitches& switches, SendLookups& lookups,
                               const std::function<bool(const QString& path)>& controlFound,
                               const TypedTexts& previous = {});

// Every character that the steps type.
QString charactersToType(const std::vector<SendStep>& steps);

// "<ADI> <SOYADI> a ait kayıt <target> formuna  gönderildi."
QString sentStatus(const ReadingValues& values, const QString& targetName);

} // namespace vesikon
