// SPDX-License-Identifier: Apache-2.0
#include "ControlFramer.h"

#include "FrameOverlay.h"
#include "transfer/DesktopThread.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace vesikon {

QWidget* ownWidgetAt(const QPoint& globalPos)
{
    QWidget* top = QApplication::topLevelAt(globalPos);
    if (!top || top == &frameOverlay())
        return nullptr;
    QWidget* inside = top->childAt(top->mapFromGlobal(globalPos));
    return inside ? inside : top;
}

ControlFramer::ControlFramer(DesktopThread& desktop, std::function<bool(QWidget*)> ownTarget,
                             QObject* parent)
    : QObject(parent), desktop_(desktop), ownTarget_(std::move(ownTarget))
{
}

ControlFramer::~ControlFramer()
{
    if (active_)
        frameOverlay().unmark();
}

void ControlFramer::moveTo(const QPoint& globalPos)
{
    active_ = true;
    last_ = globalPos;
    if (QWidget* ours = ownWidgetAt(globalPos)) {
        if (ownTarget_ && ownTarget_(ours))
            frameOverlay().mark(QRect(ours->mapToGlobal(QPoint(0, 0)), ours->size()));
        else
            frameOverlay().unmark();
        return;
    }
    if (pending_)
        return; // the answer on its way asks again for the latest point
    pending_ = true;
    QPointer<ControlFramer> self(this);
    desktop_.post([self, globalPos](OtherWindows& windows) {
        std::optional<QRect> frame;
        try {
            if (auto hit = windows.controlAt(globalPos))
                frame = hit->reachable && !hit->path.empty() ? hit->frame : QRect();
        } catch (const std::exception&) {
            // A program that does not answer wears no frame.
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, globalPos, frame] {
                if (self)
                    self->answer(globalPos, frame);
            },
            Qt::QueuedConnection);
    });
}

void ControlFramer::answer(const QPoint& asked, const std::optional<QRect>& frame)
{
    pending_ = false;
    if (!active_)
        return;
    if (asked != last_) {
        moveTo(last_);
        return;
    }
    frameOverlay().mark(frame.value_or(QRect()));
}

void ControlFramer::stop()
{
    active_ = false;
    frameOverlay().unmark();
}

} // namespace vesikon
