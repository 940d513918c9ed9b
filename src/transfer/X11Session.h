// SPDX-License-Identifier: Apache-2.0
#pragma once

// Private to the transfer layer: the X11 side of other programs' windows
// (top-level windows in stacking order, their titles, classes and process
// ids, activation, and XTest keys and clicks). No X11 type leaks out.

#include "OtherWindows.h"

#include <QRect>
#include <QString>
#include <memory>
#include <vector>

namespace vesikon::detail {

struct X11TopLevel {
    OtherWindow window; // id: the client window
    quint64 frame = 0;  // the window manager's frame, or the client itself
    QRect rect;         // the client's area on the screen
    bool viewable = false;
    bool iconic = false;
};

class X11Session {
public:
    // Opens its own connection to the display named by DISPLAY; throws
    // OtherProgramError (Unavailable) when there is none.
    X11Session();
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    // Client windows of the root, top-most first (override-redirect windows,
    // such as menus and our own frame marker, are left out).
    std::vector<X11TopLevel> topLevels();
    // The top-level client window, of a program other than this one, under
    // a screen point.
    std::optional<X11TopLevel> topLevelAt(const QPoint& point);
    // Raises the window and gives it the keyboard focus; true once the
    // server reports the focus in it (within `timeoutMs`).
    bool activate(const OtherWindow& window, int timeoutMs);
    // Whether the client window still exists and is mapped.
    bool exists(const OtherWindow& window);

    void prepareKeyboard(const QString& characters);
    void type(const QString& text);
    void press(Key key, int times);
    void click(const QRect& rect);
    void releaseKeyboard();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vesikon::detail
