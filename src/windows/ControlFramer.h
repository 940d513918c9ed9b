// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>

class QWidget;

namespace vesikon {

class DesktopThread;

// While something is dragged, frames the control under the pointer: a
// widget of ours at once (when `ownTarget` takes it), another program's
// control once the desktop thread has said which it is. Answers for points
// the pointer has already left are dropped; only the latest point is asked
// for again.
class ControlFramer : public QObject {
    Q_OBJECT
public:
    ControlFramer(DesktopThread& desktop, std::function<bool(QWidget*)> ownTarget,
                  QObject* parent = nullptr);
    ~ControlFramer() override;

    void moveTo(const QPoint& globalPos);
    // Ends the drag: the frame goes, late answers are dropped.
    void stop();

private:
    void answer(const QPoint& asked, const std::optional<QRect>& frame);

    DesktopThread& desktop_;
    std::function<bool(QWidget*)> ownTarget_;
    bool active_ = false;
    bool pending_ = false;
    QPoint last_;
};

// The widget of ours under a point of the screen (our frame marker left
// out), or nullptr.
QWidget* ownWidgetAt(const QPoint& globalPos);

} // namespace vesikon
