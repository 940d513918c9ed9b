// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QTableView;
class QToolButton;

namespace vesikon {

class Reading;
class Register;
class RegisterListModel;

// The list panel PGrid of the main window: the search criteria above the
// register grid DBG. It drives the register (its list and current entry) and
// shows entries in the reading; the window loads their images when the
// register emits entryShown().
class RegisterListPanel : public QWidget {
    Q_OBJECT
public:
    RegisterListPanel(Register& reg, Reading& reading, QWidget* parent = nullptr);

    RegisterListModel& model() { return *model_; }
    QTableView* grid() const { return grid_; }

    // The "Aktarılacaklar Renkli" switch of the list header.
    void setColourToTransfer(bool on);

    // SBAraClick: the typed criteria, then the list reloaded.
    void SBAraClick();
    // SBEditClick / DBGDblClick: the current entry into the reading fields.
    void SBGosterClick();

    // "Misafir Verisini Sil": asks, then erases the current entry's guest
    // for good; a shown entry leaves the reading fields.
    void eraseGuest();

signals:
    // The entry shown in the reading was erased: its pictures are gone.
    void guestErased(qint64 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildCriteria();
    QTableView* buildGrid();
    void showCriteria();
    void takeCriteria();
    void selectCurrentRow();
    void fetchOlderAtTop();
    void announceCount(qint64 count);
    template <typename Work> void guarded(Work&& work);
    void startRetention();
    void runRetention();

    Register& reg_;
    Reading& reading_;
    RegisterListModel* model_ = nullptr;
    QDateEdit* first_ = nullptr;
    QDateEdit* last_ = nullptr;
    QLineEdit* ad_ = nullptr;
    QLineEdit* soyad_ = nullptr;
    QLineEdit* tcNo_ = nullptr;
    QLineEdit* passNo_ = nullptr;
    QLineEdit* odaNo_ = nullptr;
    QCheckBox* onlyToTransfer_ = nullptr;
    QCheckBox* showRemoved_ = nullptr;
    QTableView* grid_ = nullptr;
    QDate retentionDay_; // the day the retention last ran
    bool syncing_ = false;
    // The search's count goes to the status line when it follows the rows.
    bool countPending_ = false;
};

} // namespace vesikon
