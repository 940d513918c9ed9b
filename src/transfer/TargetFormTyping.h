// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "OtherWindows.h"
#include "SendRules.h"

#include <vector>

namespace vesikon {

// How long the typing waits for the other program, in milliseconds. Every
// wait is a bound: a program that does not react costs at most this much per
// control, never a frozen desk.
struct TypingBounds {
    int focus = 1000;  // until the control reports the focus
    int clear = 1500;  // until a cleared control shows a change (a browser
                       // reports its page a moment late)
    int arrive = 2000; // until the typed text shows in the control
    int settle = 60;   // a control without text: until it stops changing
    int poll = 5;
};

struct TypingReport {
    // Rows whose control did not show the typed text (twice typed): a
    // control that cuts or refuses the value.
    std::vector<int> unconfirmedRows;
    // Rows whose control was emptied (Clear steps whose control still
    // showed the last send's text).
    std::vector<int> clearedRows;
    // What each control typed into or picked showed afterwards, by path.
    TypedTexts typed;
};

// Whether a control's text shows what was typed into it: equal, or equal in
// its letters and digits (a date field adds its own separators; a field may
// write capitals).
bool textArrived(const QString& shown, const QString& typed);

// Types the steps into the controls of `window`, in order: the window is
// brought to the front, each control gets the focus, is emptied (its whole
// text selected, then Delete) and typed into; an item is picked with Home
// and down-arrow presses; a Clear step empties its control (a list goes back
// to its first item) while it still shows the step's text, and leaves it
// alone otherwise. Each control is checked before the next one gets the
// focus, so keys never arrive in the wrong control. Throws
// OtherProgramError when the program does not answer or cannot be reached.
TypingReport typeIntoWindow(OtherWindows& desktop, const OtherWindow& window,
                            const std::vector<SendStep>& steps, const TypingBounds& bounds = {});

// Replaces the whole text of the control a drop found (a region read again
// and dropped on another program's edit): through its editable-text
// interface where it offers one, else by focus, select all, Delete and
// typing. False when the control is gone or did not take the text.
bool replaceControlText(OtherWindows& desktop, const ControlHit& hit, const QString& text,
                        const TypingBounds& bounds = {});

// Gives a control the focus: by request, or for a combo box that refuses
// it, by a click whose opened list is closed again. False when it does not
// report the focus within the bound.
bool focusControl(OtherWindows& desktop, OtherControl& control, const TypingBounds& bounds);

} // namespace vesikon
