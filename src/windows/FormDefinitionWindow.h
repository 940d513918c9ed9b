// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "transfer/FormDefinition.h"

#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <optional>

class QLayout;
class QPushButton;
class QTableWidget;

namespace vesikon {

class ControlFramer;
class DesktopThread;

// The target symbol of the definition window: pressed and dragged onto a
// control of another program's window, it reports where it was let go.
class TargetSymbol : public QLabel {
    Q_OBJECT
public:
    explicit TargetSymbol(QWidget* parent = nullptr);
    void setDragCursor(const QCursor& cursor) { dragCursor_ = cursor; }
    bool dragging() const { return dragging_; }

signals:
    void moved(const QPoint& globalPos);
    void dropped(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCursor dragCursor_;
    bool dragging_ = false;
};

// TFFormAyar, "Form Ayarla": the clerk selects a reading field's row and
// drags the target symbol onto the control of the other program that is to
// receive it. The control under the pointer wears our frame while the
// symbol moves. "Kaydet" stores the definition, "Vazgeç" leaves it as it
// was, "Temizle" empties it.
class FormDefinitionWindow : public QDialog {
    Q_OBJECT
public:
    explicit FormDefinitionWindow(DesktopThread& desktop, QWidget* parent = nullptr);
    ~FormDefinitionWindow() override;

    const FormDefinition& definition() const { return definition_; }
    QTableWidget* list() const { return list_; }
    TargetSymbol* symbol() const { return symbol_; }

    // kur: no control wears the frame.
    void kur();
    // The symbol let go at a point of the screen.
    void dropAt(const QPoint& globalPos);
    // The symbol moved over a point of the screen: the control there is
    // framed once the desktop has said which it is.
    void moveOver(const QPoint& globalPos);

    void saveClicked();
    void clearClicked();

    // The drag pointer from "config/cursor1.cur" of the program folder (an
    // X cursor file, a Windows cursor or any picture Qt reads); a hidden
    // pointer when there is none.
    static QCursor loadDragCursor();

private:
    QWidget* buildCaptions();
    QLayout* buildMessageRow();
    QWidget* buildList();
    QLayout* buildButtons();
    void connectParts();
    void refresh();

    DesktopThread& desktop_;
    FormDefinition definition_;
    QLabel* title_ = nullptr;
    QLabel* class_ = nullptr;
    QLabel* message_ = nullptr;
    TargetSymbol* symbol_ = nullptr;
    QTableWidget* list_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
    ControlFramer* framer_ = nullptr;
};

// Gönderilecek Formu Tanımla: the definition window, modal, with `mainWindow`
// hidden meanwhile.
void openFormDefinition(QWidget* mainWindow, DesktopThread& desktop);

// Fills a two-column list (the main window's VLE, the definition window's
// grid) with the definition rows.
void showDefinitionRows(QTableWidget* table, const TargetFormRows& rows);

} // namespace vesikon
