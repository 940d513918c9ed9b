// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>

class QLineEdit;
class QWidget;

namespace vesikon {

class ControlFramer;
class DesktopThread;
class ImageView;
class Reading;
class ReadingPanel;

// Reading a marked region again: the clerk marks a rectangle on a side view
// (it is written to temp/selection.tiff), presses on the view again and
// drags onto a text box, one of ours or another program's single-line edit;
// the region is read by OCR and its first phrase replaces the box's text.
// The region file is a crop of a guest's document: it goes when the drag
// ends (read or not) and with the object; a later drag of a selection still
// shown writes it again.
class RegionDrag : public QObject {
    Q_OBJECT
public:
    // Other programs are reached through the program's desktop thread,
    // taken when a drag starts.
    RegionDrag(ReadingPanel& panel, Reading& reading, QObject* parent = nullptr);
    ~RegionDrag() override;

    // The file a selection is written to.
    static QString regionFile();

    // SelectionChangeOn / SelectionChangeArka.
    void selectionChanged(ImageView* view, const QRect& selection);
    // MouseDownOn / MouseDownArka.
    void pressed(ImageView* view, Qt::MouseButton button);
    // MouseMoveOn: the box under the pointer wears the frame.
    void moved(const QPoint& globalPos);
    // MouseUpOn: the drop. Errors of the OCR are thrown.
    void released(const QPoint& globalPos);

    bool dragging() const { return source_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The region's first phrase; empty (and "Kelime Algılanamadı" shown)
    // when nothing was read.
    QString readRegion();
    void dropOnOwn(QLineEdit* edit);
    void dropOnOther(const QPoint& globalPos);

    ReadingPanel& panel_;
    Reading& reading_;
    ControlFramer* framer_ = nullptr; // during a drag
    ImageView* source_ = nullptr;
    QImage region_; // the last selection's crop
};

} // namespace vesikon
