// SPDX-License-Identifier: Apache-2.0
#include "FrameOverlay.h"

#include <QPainter>
#include <QRegion>

namespace vesikon {

FrameOverlay::FrameOverlay()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                           Qt::BypassWindowManagerHint)
{
    setObjectName(QStringLiteral("IsaretliPencere"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int FrameOverlay::thickness(const QSize& size)
{
    int t = 3;
    if (size.height() < 6)
        t = 1;
    if (size.width() < 6)
        t = 1;
    return t;
}

void FrameOverlay::toggle(const QRect& rect)
{
    mark(rect == marked_ ? QRect() : rect);
}

void FrameOverlay::mark(const QRect& rect)
{
    if (rect == marked_ && isVisible() == !rect.isEmpty())
        return;
    marked_ = rect;
    if (rect.isEmpty()) {
        hide();
        return;
    }
    setGeometry(rect);
    const int t = thickness(rect.size());
    const QRect inside(QPoint(0, 0), rect.size());
    setMask(QRegion(inside).subtracted(QRegion(inside.adjusted(t, t, -t, -t))));
    show();
    raise();
    update();
}

void FrameOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Black and white bands, seen on light and dark controls alike.
    painter.fillRect(rect(), Qt::black);
    const int t = thickness(size());
    if (t >= 3)
        painter.fillRect(rect().adjusted(1, 1, -1, -1), QColor(255, 255, 0));
}

FrameOverlay& frameOverlay()
{
    // Owned by no window; it goes with the application.
    static FrameOverlay* overlay = new FrameOverlay();
    return *overlay;
}

} // namespace vesikon
