// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "OtherWindows.h"
#include "TargetFormFile.h"

#include <QString>

namespace vesikon {

// The state of the definition window "Form Ayarla", without the window: the
// target window's title and class as shown, the definition list, its
// selected row and the message line; what a drop, "Temizle" and "Kaydet" do
// to them.
class FormDefinition {
public:
    // Starts from the stored title and class (the settings "Aktarilacak Form
    // Adi" and "Aktarilacak Form Class", read by the window) and the
    // definition file `file` when there is one, and adds a row for every
    // reading field that has none.
    FormDefinition(const QString& title, const QString& windowClass, const QString& file);

    const QString& title() const { return title_; }
    const QString& windowClass() const { return windowClass_; }
    const TargetFormRows& rows() const { return definition_.rows; }
    int selectedRow() const { return selected_; }
    // The message line.
    const QString& message() const { return message_; }

    // Selects a row and says so in the message line.
    void selectRow(int row);

    enum class Drop { Stored, NoControl, Unreachable, OtherWindow };
    // A drop on a control of another program: the first drop names the
    // target window; the selected row's target becomes the control's class
    // and path, and the selection moves on (from the last row to the first).
    // A control of a window of another class (OtherWindow: "Farklı pencere
    // seçtiniz.") or no control (nullopt, a window's bare background, a
    // program out of the accessibility tree) changes nothing.
    Drop drop(const std::optional<ControlHit>& hit);

    // "Temizle" after its question: both captions and the whole list emptied,
    // then one row per reading field.
    void clear();
    // "Kaydet" after its question, once the window has stored the title and
    // class: the list into the definition file. Throws EException when the
    // file cannot be written.
    void save();

    static QString initialMessage();
    static QString otherWindowMessage();
    static QString saveQuestion();
    static QString clearQuestion();

private:
    QString title_;
    QString windowClass_;
    QString file_;
    TargetFormDefinition definition_;
    int selected_ = 0;
    QString message_;
};

} // namespace vesikon
