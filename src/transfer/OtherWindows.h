// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Errors.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace vesikon {

// Other programs' windows and controls, as the program needs them: find a
// top-level window by title and class, walk its controls, find the control
// under a point, give a control the focus, read and set its text, and press
// keys. On the desktop this is AT-SPI with X11 (AtspiDesktop); tests also
// use FakeOtherWindows. Objects of one implementation are used on one thread.

// A call into another program that did not come back in time, or failed.
class OtherProgramError : public EException {
public:
    enum class Kind { NotAnswering, Gone, Unavailable };
    OtherProgramError(Kind kind, QString message) : EException(std::move(message)), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// A control (or window) of another program.
class OtherControl {
public:
    virtual ~OtherControl() = default;

    virtual int childCount() = 0;
    // The child at a 0-based position; nullptr when there is none.
    virtual std::unique_ptr<OtherControl> child(int index) = 0;
    // The control's role name ("text", "combo box", "spin button").
    virtual QString roleName() = 0;
    // Its accessible name (a label's text, a window's title).
    virtual QString name() = 0;
    // Whether the control takes typed text (text roles with the editable text
    // interface) and holds a single line of it.
    virtual bool isEditable() = 0;
    virtual bool isSingleLine() = 0;
    // Its text (the text interface), or its name when it has none.
    virtual QString text() = 0;
    virtual bool hasTextInterface() = 0;
    // Asks the program to focus the control; true when it reports it holds
    // the focus afterwards (some programs do not support it).
    virtual bool grabFocus() = 0;
    virtual bool isFocused() = 0;
    // An open pop-up (a combo box's list).
    virtual bool isExpanded() = 0;
    // Selects the whole text; false when the control has no text interface.
    virtual bool selectAllText() = 0;
    // Replaces the whole text (editable text interface); false when the
    // control does not offer it.
    virtual bool setText(const QString& text) = 0;
    // Position and size on the screen.
    virtual QRect frame() = 0;
    // An attribute the program gives the control; a web page's controls
    // carry their element's "tag" and "id". Empty when there is none.
    virtual QString attribute(const QString& name)
    {
        Q_UNUSED(name);
        return {};
    }
};

// A top-level window of another program: plain data that can travel between
// threads; the implementation finds its controls again from it.
struct OtherWindow {
    QString title;       // the window's name
    QString windowClass; // the class of its X11 WM_CLASS
    qint64 pid = 0;
    quint64 id = 0; // the X11 window

    friend bool operator==(const OtherWindow&, const OtherWindow&) = default;
};

// The control under a point of the screen.
struct ControlHit {
    OtherWindow window;
    std::vector<int> path; // 1-based positions from the top-level down
    QString roleName;
    QRect frame;
    bool singleLineEdit = false;
    // False when the window's program is not in the accessibility tree (a Qt
    // program started without accessibility): its controls cannot be reached.
    bool reachable = false;
};

enum class Key { Delete, Down, Home, Tab, Enter, Escape };

class OtherWindows {
public:
    virtual ~OtherWindows() = default;

    // The top-level window with this title and class (both compared exactly;
    // an empty one matches any), the top-most one first.
    virtual std::optional<OtherWindow> findWindow(const QString& title,
                                                  const QString& windowClass) = 0;
    // The window's own accessible object, the root of its control paths;
    // nullptr when the program is not in the accessibility tree.
    virtual std::unique_ptr<OtherControl> rootOf(const OtherWindow& window) = 0;
    // The deepest control of another program under a point of the screen: the
    // top-level window by stacking order, this program's own windows skipped.
    virtual std::optional<ControlHit> controlAt(const QPoint& screenPoint) = 0;
    // Raises the window and gives it the keyboard; false when it could not.
    virtual bool activate(const OtherWindow& window) = 0;
    // Whether the window is still on the screen (its program has not closed
    // it or ended).
    virtual bool isOpen(const OtherWindow& window) { return rootOf(window) != nullptr; }

    // Makes every character of `characters` typeable; done once before a
    // series of type() calls, because changing the keyboard while keys are on
    // their way makes programs lose letters.
    virtual void prepareKeyboard(const QString& characters) = 0;
    // Types `text` into whatever has the focus, character by character.
    virtual void type(const QString& text) = 0;
    virtual void press(Key key, int times = 1) = 0;
    // Clicks the middle of a rectangle of the screen; the pointer goes back.
    virtual void click(const QRect& rect) = 0;
    // Gives back what prepareKeyboard() borrowed.
    virtual void releaseKeyboard() = 0;
};

// YoldanPencereBul: the control that a control path leads to from a
// top-level window, or nullptr. The path is split at every ";" (a path
// ending in ";" has an empty last part); a part that is no decimal integer
// counts as 0; each part n steps to the child at position n, where n of 1 or
// less takes the first child.
std::unique_ptr<OtherControl> YoldanPencereBul(OtherControl& top, QStringView path);

// The parts of a control path as YoldanPencereBul reads them.
std::vector<int> controlPathParts(QStringView path);
// "3;1"
QString controlPathText(const std::vector<int>& parts);

} // namespace vesikon
