// SPDX-License-Identifier: Apache-2.0
#include "TargetFormTyping.h"

#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <thread>

namespace vesikon {
namespace {

// Polls `done` until it holds or `ms` have passed; true when it held.
bool waitFor(int ms, int pollMs, const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (true) {
        if (done())
            return true;
        if (timer.elapsed() >= ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

// Letters and digits only, in capitals with Turkish casing (i -> İ, ı -> I).
QString lettersAndDigits(const QString& text)
{
    QString out;
    for (const QChar ch : text) {
        if (!ch.isLetterOrNumber())
            continue;
        if (ch == u'i')
            out += QChar(0x0130);
        else if (ch == QChar(0x0131))
            out += u'I';
        else
            out += ch.toUpper();
    }
    return out;
}

bool isTextRole(const QString& role)
{
    return role == u"text" || role == u"entry" || role == u"password text";
}

bool isComboRole(const QString& role)
{
    return role == u"combo box";
}

// Waits until a control that shows no typed text has stopped changing, so
// that the keys sent to it are handled before the focus moves on.
void settle(OtherControl& control, const TypingBounds& bounds)
{
    QString last = control.text();
    QElapsedTimer quiet;
    quiet.start();
    waitFor(bounds.settle * 10, bounds.poll, [&] {
        const QString now = control.text();
        if (now != last) {
            last = now;
            quiet.restart();
        }
        return quiet.elapsed() >= bounds.settle;
    });
}

void clearAndType(OtherWindows& desktop, OtherControl& control, const QString& text,
                  const TypingBounds& bounds)
{
    const bool hasText = control.hasTextInterface();
    const QString before = hasText ? control.text() : QString();
    if (hasText && isTextRole(control.roleName()))
        control.selectAllText();
    // A list without text of its own has nothing to delete, and Qt's takes
    // a Delete as the start of a keyboard search: the letter typed after it
    // would then find no item.
    if (hasText || !isComboRole(control.roleName()))
        desktop.press(Key::Delete);
    if (hasText && !before.isEmpty())
        waitFor(bounds.clear, bounds.poll, [&] { return control.text() != before; });
    desktop.type(text);
}

bool typeStep(OtherWindows& desktop, OtherControl& control, const SendStep& step,
              const TypingBounds& bounds)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        clearAndType(desktop, control, step.text, bounds);
        if (!control.hasTextInterface()) {
            settle(control, bounds);
            return true;
        }
        if (waitFor(bounds.arrive, bounds.poll,
                    [&] { return textArrived(control.text(), step.text); }))
            return true;
    }
    return false;
}

void pickItem(OtherWindows& desktop, OtherControl& control, const SendStep& step,
              const TypingBounds& bounds)
{
    // Delete empties an editable combo box; Home brings a list back to its
    // first item, so that the same count of down-arrow presses selects the
    // same item at every send.
    desktop.press(Key::Delete);
    desktop.press(Key::Home);
    if (step.downs > 0)
        desktop.press(Key::Down, step.downs);
    settle(control, bounds);
    if (step.tab)
        desktop.press(Key::Tab);
    if (step.enter)
        desktop.press(Key::Enter);
}

// Empties a control that still shows what the last send left there: its
// text selected and deleted, or a list set back to its first item. False
// when the control shows anything else (the clerk or the program changed
// it) and is left alone, or did not take the focus.
bool clearStep(OtherWindows& desktop, OtherControl& control, const SendStep& step,
               const TypingBounds& bounds)
{
    if (control.text() != step.text)
        return false;
    if (!focusControl(desktop, control, bounds))
        return false;
    if (isComboRole(control.roleName()) && !control.isEditable()) {
        desktop.press(Key::Home);
        settle(control, bounds);
        return true;
    }
    if (control.hasTextInterface())
        control.selectAllText();
    desktop.press(Key::Delete);
    if (!control.hasTextInterface()) {
        settle(control, bounds);
        return true;
    }
    return waitFor(bounds.arrive, bounds.poll, [&] { return control.text() != step.text; });
}

// Gives back what prepareKeyboard() borrowed however the typing ends.
class PreparedKeyboard {
public:
    PreparedKeyboard(OtherWindows& desktop, const QString& characters) : desktop_(desktop)
    {
        desktop_.prepareKeyboard(characters);
    }
    ~PreparedKeyboard()
    {
        try {
            desktop_.releaseKeyboard();
        } catch (...) {
        }
    }
    PreparedKeyboard(const PreparedKeyboard&) = delete;
    PreparedKeyboard& operator=(const PreparedKeyboard&) = delete;

private:
    OtherWindows& desktop_;
};

} // namespace

bool textArrived(const QString& shown, const QString& typed)
{
    return shown == typed || lettersAndDigits(shown) == lettersAndDigits(typed);
}

bool focusControl(OtherWindows& desktop, OtherControl& control, const TypingBounds& bounds)
{
    if (control.grabFocus())
        return true;
    if (waitFor(bounds.focus / 4, bounds.poll, [&] { return control.isFocused(); }))
        return true;
    if (!isComboRole(control.roleName()))
        return false;
    // A combo box that does not take the focus by request takes it from a
    // click; the list that the click opens is closed again with Escape. No
    // Escape goes out unless the list is seen open: in a dialog it would
    // close the dialog.
    desktop.click(control.frame());
    if (!waitFor(bounds.focus, bounds.poll, [&] { return control.isExpanded(); }))
        return control.isFocused();
    desktop.press(Key::Escape);
    if (!waitFor(bounds.focus, bounds.poll, [&] { return !control.isExpanded(); }))
        return false;
    // Keys sent before the list has handed the focus back would go to the
    // control that had it before. Qt's combo box reports the focus again;
    // GTK's keeps it on a button inside, so a short wait is all it gets.
    waitFor(bounds.focus / 4, bounds.poll, [&] { return control.isFocused(); });
    return true;
}

TypingReport typeIntoWindow(OtherWindows& desktop, const OtherWindow& window,
                            const std::vector<SendStep>& steps, const TypingBounds& bounds)
{
    TypingReport report;
    std::unique_ptr<OtherControl> root = desktop.rootOf(window);
    if (!root)
        throw OtherProgramError(
            OtherProgramError::Kind::Unavailable,
            QStringLiteral("\"%1\" penceresinin denetimlerine ulaşılamıyor ; program "
                           "erişilebilirlik desteğiyle açılmalıdır")
                .arg(window.title));
    if (!desktop.activate(window))
        throw OtherProgramError(
            OtherProgramError::Kind::Unavailable,
            QStringLiteral("\"%1\" penceresi öne getirilemedi").arg(window.title));
    PreparedKeyboard keyboard(desktop, charactersToType(steps));
    // A program that ends during the send must not pass for one that took
    // the reading, nor get the keys meant for it sent to whatever window
    // has the keyboard after it.
    const auto stillOpen = [&] {
        if (!desktop.isOpen(window))
            throw OtherProgramError(
                OtherProgramError::Kind::Gone,
                QStringLiteral("\"%1\" penceresi aktarım sırasında kapandı ; formun bilgileri "
                               "eksik kalmış olabilir, program açıldıktan sonra tekrar "
                               "Aktar'a basınız")
                    .arg(window.title));
    };
    for (const SendStep& step : steps) {
        stillOpen();
        std::unique_ptr<OtherControl> control = YoldanPencereBul(*root, step.path);
        if (!control)
            continue;
        if (step.kind == SendStep::Kind::Clear) {
            if (clearStep(desktop, *control, step, bounds))
                report.clearedRows.push_back(step.row);
            continue;
        }
        // Keys for a control that did not take the focus would land in the
        // one that still has it. A busy program may answer late: it is asked
        // once more before the row is given up.
        if (!focusControl(desktop, *control, bounds) && !focusControl(desktop, *control, bounds)) {
            report.unconfirmedRows.push_back(step.row);
            continue;
        }
        if (step.kind == SendStep::Kind::PickItem) {
            pickItem(desktop, *control, step, bounds);
            report.typed.insert(step.path, control->text());
            continue;
        }
        if (!typeStep(desktop, *control, step, bounds))
            report.unconfirmedRows.push_back(step.row);
        report.typed.insert(step.path, control->text());
    }
    stillOpen();
    return report;
}

bool replaceControlText(OtherWindows& desktop, const ControlHit& hit, const QString& text,
                        const TypingBounds& bounds)
{
    std::unique_ptr<OtherControl> root = desktop.rootOf(hit.window);
    std::unique_ptr<OtherControl> control =
        root ? YoldanPencereBul(*root, controlPathText(hit.path)) : nullptr;
    if (!control)
        return false;
    if (control->setText(text) &&
        waitFor(bounds.arrive, bounds.poll, [&] { return control->text() == text; }))
        return true;
    if (!desktop.activate(hit.window))
        return false;
    PreparedKeyboard keyboard(desktop, text);
    if (!focusControl(desktop, *control, bounds))
        return false;
    clearAndType(desktop, *control, text, bounds);
    return waitFor(bounds.arrive, bounds.poll, [&] { return textArrived(control->text(), text); });
}

} // namespace vesikon
