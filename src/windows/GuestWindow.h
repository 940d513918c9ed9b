// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTableView;
class QToolButton;

namespace vesikon {

class GuestDesk;
class GuestListModel;
class Register;
enum class GuestColumn;

// TFAktar, "Profile Aktar": the guests arriving on a day in the hotel
// database, filtered and located, and the commands on the selected guest:
// "Aktar" writes the register's current entry into the guest's profile,
// "CheckIn Yap" checks the reservation in. The window only wires widgets to
// the desk; every command that fails shows its message and the window goes
// on.
class GuestWindow : public QDialog {
    Q_OBJECT
public:
    GuestWindow(GuestDesk& desk, Register& identityRegister, QWidget* parent = nullptr);
    ~GuestWindow() override;

    // "&Listele" (SBOkuClick).
    void SBOkuClick();
    // "Aktar" (SBAktarClick).
    void SBAktarClick();
    // "Yazdır" (SBYazClick): the selected guest's registration card in the
    // preview, or in the designer when Ctrl alone was pressed just before.
    void SBYazClick();
    // The Ctrl flag: set by a key press with Ctrl alone held, cleared by any
    // other key press and by "Yazdır".
    bool ctrlFlag() const { return ctrl_; }
    // "CheckIn Yap" (SBCInClick).
    void SBCInClick();

    // The widths of the grid's columns as the window sets them.
    static int columnWidth(int column);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename Work> void guarded(Work&& work);
    QWidget* buildFilterPanel();
    QTableView* buildGrid();
    QWidget* buildCommandPanel();
    void FormShow();
    void showRows();
    void showCurrent();
    void locate(QLineEdit* field, GuestColumn column);

    GuestDesk& desk_;
    Register& register_;
    GuestListModel* model_ = nullptr;
    QLineEdit* room_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* surname_ = nullptr;
    QDateEdit* day_ = nullptr;
    QComboBox* status_ = nullptr;
    QTableView* grid_ = nullptr;
    bool shown_ = false;
    bool ctrl_ = false;
    class KeyWatch;
    std::unique_ptr<KeyWatch> keys_;
};

// Opens "Profile Aktar" modally over the hotel database named by the
// settings ("Kavanta Otel" / "ConnectionStr", read now) and closes the
// connection when the window closes. "Aktar" transfers the current entry of
// `identityRegister`. Throws EException when the hotel database cannot be
// reached: the window then does not open. The send command calls this when
// no target window is open and a hotel connection string is set.
void openGuestWindow(QWidget* parent, Register& identityRegister);

} // namespace vesikon
