// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "report/ReportDesign.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolBar;

namespace vesikon {

// The page of the card designer: the paper to scale, painted by the report
// module as the printer gets it, with the bands, the margins and the
// selected object's handles over it. The mouse selects, moves and resizes
// (snapped to half millimetres); the arrow keys move the selected object by
// a millimetre, with Shift they resize it; Delete removes it.
class DesignPage : public QWidget {
    Q_OBJECT
public:
    explicit DesignPage(ReportDesign& design, QWidget* parent = nullptr);

    // Zoom in percent of the paper's real size on this screen.
    void setZoom(int percent);
    // The widget's point over a place on the paper (mm) and back.
    QPoint widgetPoint(QPointF paper) const;
    QPointF paperPoint(QPointF widget) const;
    QSize sizeHint() const override;

signals:
    // The card or the selection changed.
    void edited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double pixelsPerMm() const;
    double tolerance() const;
    void paintGuides(QPainter& painter) const;
    void paintSelection(QPainter& painter) const;

    ReportDesign& design_;
    int zoom_ = 100;
    QPointF pressedAt_;
};

// "Kayıt Kartı Tasarımı": the designer of the registration card, modal.
// Tool bar commands add a text, a data field (from `columns`), a line, a
// picture or a page, delete, undo and save to the report file; the fields
// below it edit the selected text. Closing with changes not saved asks
// whether to save them.
class CardDesigner : public QDialog {
    Q_OBJECT
public:
    CardDesigner(Report report, QString path, QStringList columns, QWidget* parent = nullptr);
    ~CardDesigner() override;

    const ReportDesign& design() const { return design_; }
    // "Kaydet": writes the card to the report file; a failure is shown and
    // the file keeps the card it had. True when written.
    bool save();
    // Closing: with changes not saved, asks whether to save them first.
    void reject() override;

private:
    void buildToolBar(QToolBar* bar);
    QWidget* buildProperties();
    void refresh();
    QPointF newObjectPlace() const;
    void addField();
    void addImage();
    template <typename Change> void apply(Change&& change);

    ReportDesign design_;
    QString path_;
    DesignPage* page_ = nullptr;
    QComboBox* pages_ = nullptr;
    QComboBox* fields_ = nullptr;
    QLineEdit* text_ = nullptr;
    QComboBox* font_ = nullptr;
    QSpinBox* size_ = nullptr;
    QCheckBox* bold_ = nullptr;
    QComboBox* align_ = nullptr;
    QLabel* place_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* remove_ = nullptr;
};

// Opens the designer modally on `report`, saving to `path`.
void designCard(QWidget* parent, const Report& report, const QString& path,
                const QStringList& columns);

} // namespace vesikon
