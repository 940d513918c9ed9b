// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QRect>
#include <QWidget>

namespace vesikon {

// The frame that marks the control under the pointer while the clerk drags
// the target symbol or a marked region: a window of our own, frameless, on
// top, transparent for the mouse and masked to a hollow rectangle, drawn
// over whatever control it marks (XOR drawing into another program's window
// does not survive compositors). There is one for the whole program
// (IsaretliPencere: the rectangle it marks, or none).
class FrameOverlay : public QWidget {
    Q_OBJECT
public:
    // CerceveCiz: marks `rect` (screen coordinates); the same rectangle
    // again takes the mark away, as the inverted frame did.
    void toggle(const QRect& rect);
    // Marks `rect`, or nothing when it is empty, removing any other mark.
    void mark(const QRect& rect);
    void unmark() { mark(QRect()); }
    // The rectangle marked now; empty when none.
    QRect marked() const { return marked_; }

    // 3 pixels along the inside of the rectangle; 1 for a rectangle lower or
    // narrower than 6.
    static int thickness(const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend FrameOverlay& frameOverlay();
    FrameOverlay();

    QRect marked_;
};

// The program's frame overlay, created on first use.
FrameOverlay& frameOverlay();

} // namespace vesikon
