// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Report.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <deque>

namespace vesikon {

// One object of a page: its band and its place in the band.
struct ObjectRef {
    int band = -1;
    int index = -1;

    bool isValid() const { return band >= 0 && index >= 0; }
    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};

// The part of an object the mouse holds: the whole object, an edge or a
// corner of its box. A line has its two ends (TopLeft is where it starts,
// BottomRight where it ends).
enum class DragHandle { None, Move, Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The smallest width and height of a text's or a picture's box, in mm.
inline constexpr double kMinimumObjectSize = 1.0;

// `box` after `handle` was dragged by `delta` (mm). A text's or a picture's
// box keeps at least kMinimumObjectSize each way; a line's ends move freely.
QRectF draggedBox(const QRectF& box, ObjectKind kind, DragHandle handle, QPointF delta);

// The card being designed: the report, the page shown, the selected object
// and the steps that can be undone. Places are in millimetres from the
// paper's top-left corner, as the designer's page shows them; the objects
// keep theirs relative to their band. Every change is one step of undo; a
// drag with the mouse is one step however far it goes.
class ReportDesign {
public:
    explicit ReportDesign(Report report);

    const Report& report() const { return report_; }
    int pageIndex() const { return page_; }
    const ReportPage& page() const { return report_.pages[size_t(page_)]; }
    void showPage(int index);

    // Where an object lies on the paper.
    QRectF paperBox(ObjectRef ref) const;
    const ReportObject* object(ObjectRef ref) const;
    // The topmost object within `tolerance` of `point`, or none.
    ObjectRef objectAt(QPointF point, double tolerance) const;
    // The handle of the selected object under `point`, or None.
    DragHandle handleAt(QPointF point, double tolerance) const;

    ObjectRef selected() const { return selected_; }
    const ReportObject* selectedObject() const { return object(selected_); }
    void select(ObjectRef ref);

    // Changes of the selected object; false (and no step) when none is
    // selected or nothing would change.
    bool moveBy(QPointF delta);
    bool resizeBy(QSizeF delta);
    bool setText(const QString& text);
    bool setFontFamily(const QString& family);
    bool setFontPixels(int pixels);
    bool setBold(bool bold);
    // The horizontal alignment; the vertical one is kept.
    bool setAlignment(Qt::Alignment horizontal);
    bool removeSelected();

    // A mouse drag of `handle` of the selected object: dragTo gives the
    // whole distance from where the drag began.
    void beginDrag(DragHandle handle);
    void dragTo(QPointF delta);
    void endDrag();
    bool dragging() const { return dragHandle_ != DragHandle::None; }

    // New objects at `point` (their top-left corner), in the band under it,
    // named like the card's own (Memo, Line, Picture and a free number),
    // selected. New texts take Arial of 13 pixels.
    ObjectRef addText(QPointF point, const QString& text);
    // A text printing the data set's `column`: [frDB."COLUMN"].
    ObjectRef addField(QPointF point, const QString& column);
    ObjectRef addLine(QPointF point);
    ObjectRef addImage(QPointF point, const QString& file);
    // A new page after the others: A4 portrait, 10 mm margins, one band
    // over its printable height; it is shown.
    void addPage();

    bool canUndo() const { return !undo_.empty(); }
    // Goes back one step; false when there is none.
    bool undo();

    // Whether the report differs from the one last saved (or given).
    bool isModified() const { return report_ != saved_; }
    // Writes the report to `path` atomically; the old file stays whole when
    // it cannot be written (EException naming the file).
    void save(const QString& path);

private:
    struct Snapshot {
        Report report;
        int page;
        ObjectRef selected;
    };

    ReportPage& pageRef() { return report_.pages[size_t(page_)]; }
    ReportObject* mutableSelected();
    QPointF bandOrigin(int band) const;
    int bandAt(double y);
    QString freeName(const QString& prefix) const;
    ObjectRef add(ReportObject object, QPointF point);
    void remember();
    template <typename Change> bool changeSelected(Change&& change);

    Report report_;
    Report saved_;
    int page_ = 0;
    ObjectRef selected_;
    std::deque<Snapshot> undo_;
    DragHandle dragHandle_ = DragHandle::None;
    QRectF dragStart_;
    bool dragRemembered_ = false;
};

// The values the designer shows for the data fields: each placeholder as
// it is written, so that the page shows what every text prints.
CardValues placeholderValues(const Report& report);

} // namespace vesikon
