// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "templates/CardTemplate.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QTabWidget;
class QTableWidget;

namespace vesikon {

class ImageView;

// TFKimlikTanit: the card template window. A list of the reading fields with
// a free text each, and a sample image of the front and the back of a card,
// kept under a form name in the configuration folder. Opened from "Kimlik
// Tanit", modal, made anew each time.
class CardTemplateWindow : public QDialog {
    Q_OBJECT
public:
    // `openSettings` opens the settings window when no scanner is chosen yet.
    explicit CardTemplateWindow(std::function<void()> openSettings = {}, QWidget* parent = nullptr);

    TemplateRows rows() const;
    void setRows(const TemplateRows& rows);
    ImageView* frontView() const { return front_; }
    ImageView* backView() const { return back_; }

    // The buttons; errors go to the program's error message.
    void TemizleClick();
    void KaydetClick();
    void TaraClick();
    void DosyadanYukleClick();
    void SBLoadClick();

private:
    ImageView* activeView() const;
    void fitBoth();
    template <typename Work> void guarded(Work&& work);

    std::function<void()> openSettings_;
    QLineEdit* formName_ = nullptr;
    QTableWidget* list_ = nullptr;
    QTabWidget* pages_ = nullptr;
    ImageView* front_ = nullptr;
    ImageView* back_ = nullptr;
};

} // namespace vesikon
