// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Reading.h"

#include <QTabWidget>
#include <array>

class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QToolButton;

namespace vesikon {

class ImageView;

// The reading panel's page control PC_Tarananlar: the front and back sides
// with their reading fields and image views, the debug words with the
// working image, and the target form list with the original image. The
// edits show the Reading and write the clerk's typing back into it.
class ReadingPanel : public QTabWidget {
    Q_OBJECT
public:
    enum Tab { FrontTab = 0, BackTab = 1, DebugTab = 2, OriginalTab = 3 };

    explicit ReadingPanel(Reading& reading, QWidget* parent = nullptr);

    ImageView* front() const { return front_; }       // IMAGE_ON
    ImageView* back() const { return back_; }         // IMAGE_ARKA
    ImageView* working() const { return working_; }   // IMAGE_TEMP
    ImageView* original() const { return original_; } // IMAGE_ORJINAL
    QPlainTextEdit* memo() const { return memo_; }    // Memo1
    QTableWidget* targetList() const { return vle_; } // VLE
    QLineEdit* edit(Field field) const { return edits_[size_t(field)]; }
    QToolButton* reRead() const { return reRead_; } // SBSadeceOCR

    // Shows or hides a tab, keeping the order of the four.
    void setTabShown(Tab tab, bool shown);
    bool isTabShown(Tab tab) const;
    // The active one of the four tabs.
    Tab activeTab() const;
    void showTab(Tab tab);

signals:
    void fitRequested();

private:
    QWidget* buildSide(Tab tab);
    QWidget* buildDebug();
    QWidget* buildOriginal();
    QLineEdit* makeEdit(Field field, QWidget* parent);

    Reading& reading_;
    std::array<QLineEdit*, kFieldCount> edits_{};
    std::array<QWidget*, 4> pages_{};
    std::array<QString, 4> captions_;
    ImageView* front_ = nullptr;
    ImageView* back_ = nullptr;
    ImageView* working_ = nullptr;
    ImageView* original_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QTableWidget* vle_ = nullptr;
    QToolButton* reRead_ = nullptr;
};

} // namespace vesikon
