// SPDX-License-Identifier: Apache-2.0
#include "FakeOtherWindows.h"

namespace vesikon {
namespace {

using Node = FakeOtherWindows::Node;

class FakeControl final : public OtherControl {
public:
    FakeControl(FakeOtherWindows& owner, std::shared_ptr<Node> node)
        : owner_(owner), node_(std::move(node))
    {}

    int childCount() override
    {
        owner_.check();
        return int(node_->children.size());
    }
    std::unique_ptr<OtherControl> child(int index) override
    {
        owner_.check();
        if (index < 0 || index >= int(node_->children.size()))
            return nullptr;
        return std::make_unique<FakeControl>(owner_, node_->children[size_t(index)]);
    }
    QString roleName() override { return node_->role; }
    QString name() override { return node_->name; }
    bool isEditable() override { return node_->editable; }
    bool isSingleLine() override { return node_->singleLine; }
    QString text() override
    {
        owner_.check();
        return node_->text;
    }
    bool hasTextInterface() override { return node_->editable; }
    bool grabFocus() override
    {
        owner_.check();
        if (node_->focusByRequest)
            owner_.setFocused(node_.get());
        return isFocused();
    }
    // A combo box whose list is open has handed the focus to the list.
    bool isFocused() override { return owner_.focused() == node_.get() && !node_->expanded; }
    bool isExpanded() override { return node_->expanded; }
    bool selectAllText() override
    {
        owner_.check();
        if (!node_->editable)
            return false;
        node_->selectedAll = true;
        return true;
    }
    bool setText(const QString& text) override
    {
        owner_.check();
        if (!node_->editable)
            return false;
        node_->text = text;
        return true;
    }
    QRect frame() override { return node_->frame; }

private:
    FakeOtherWindows& owner_;
    std::shared_ptr<Node> node_;
};

// The deepest node under a point, with its path.
Node* deepest(Node* node, const QPoint& point, std::vector<int>& path)
{
    for (size_t i = 0; i < node->children.size(); ++i) {
        Node* child = node->children[i].get();
        if (child->frame.contains(point)) {
            path.push_back(int(i) + 1);
            return deepest(child, point, path);
        }
    }
    return node;
}

} // namespace

std::shared_ptr<Node> Node::add(std::shared_ptr<Node> child)
{
    children.push_back(child);
    return child;
}

FakeOtherWindows::NodePtr FakeOtherWindows::edit(const QRect& frame, const QString& text)
{
    auto node = std::make_shared<Node>();
    node->role = QStringLiteral("text");
    node->editable = true;
    node->frame = frame;
    node->text = text;
    return node;
}

FakeOtherWindows::NodePtr FakeOtherWindows::panel(const QRect& frame)
{
    auto node = std::make_shared<Node>();
    node->frame = frame;
    return node;
}

FakeOtherWindows::NodePtr FakeOtherWindows::combo(const QStringList& items, const QRect& frame)
{
    auto node = std::make_shared<Node>();
    node->role = QStringLiteral("combo box");
    node->items = items;
    node->text = items.value(0);
    node->frame = frame;
    node->focusByRequest = false;
    return node;
}

FakeOtherWindows::Window&
FakeOtherWindows::addWindow(const QString& title, const QString& windowClass, const QRect& frame)
{
    Window window;
    window.info = {title, windowClass, 4242, quint64(windows.size() + 1)};
    window.root = panel(frame);
    window.root->role = QStringLiteral("frame");
    window.frame = frame;
    windows.push_back(window);
    return windows.back();
}

void FakeOtherWindows::check() const
{
    if (hung)
        throw OtherProgramError(OtherProgramError::Kind::NotAnswering,
                                QStringLiteral("hedef program yanıt vermiyor"));
}

std::optional<OtherWindow> FakeOtherWindows::findWindow(const QString& title,
                                                        const QString& windowClass)
{
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((title.isEmpty() || it->info.title == title) &&
            (windowClass.isEmpty() || it->info.windowClass == windowClass))
            return it->info;
    }
    return std::nullopt;
}

std::unique_ptr<OtherControl> FakeOtherWindows::rootOf(const OtherWindow& window)
{
    check();
    for (const Window& w : windows) {
        if (w.info.id == window.id)
            return w.inTree ? std::make_unique<FakeControl>(*this, w.root) : nullptr;
    }
    return nullptr;
}

std::optional<ControlHit> FakeOtherWindows::controlAt(const QPoint& screenPoint)
{
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!it->frame.contains(screenPoint))
            continue;
        check();
        ControlHit hit;
        hit.window = it->info;
        if (!it->inTree) {
            hit.frame = it->frame;
            return hit;
        }
        hit.reachable = true;
        Node* node = deepest(it->root.get(), screenPoint, hit.path);
        hit.roleName = node->role;
        hit.frame = node->frame;
        hit.singleLineEdit = node->editable && node->singleLine;
        return hit;
    }
    return std::nullopt;
}

bool FakeOtherWindows::activate(const OtherWindow& window)
{
    check();
    ++activations;
    activeWindow = window.id;
    return true;
}

void FakeOtherWindows::prepareKeyboard(const QString& characters)
{
    prepared = characters;
    keyboardPrepared_ = true;
}

void FakeOtherWindows::type(const QString& text)
{
    keyLog << QStringLiteral("type:") + text;
    Node* node = focused();
    if (!node || !node->editable)
        return;
    if (node->selectedAll) {
        node->text.clear();
        node->selectedAll = false;
    }
    for (const QChar ch : text) {
        // A character the keyboard was not prepared for is lost, as it is
        // on a desktop whose keyboard lacks it.
        const bool typeable = ch.unicode() < 0x80 || (keyboardPrepared_ && prepared.contains(ch));
        if (typeable && (node->maxLength < 0 || node->text.size() < node->maxLength))
            node->text += ch;
    }
}

void FakeOtherWindows::press(Key key, int times)
{
    static const char* names[] = {"Delete", "Down", "Home", "Tab", "Enter", "Escape"};
    for (int i = 0; i < times; ++i) {
        keyLog << QLatin1String(names[int(key)]);
        Node* node = focused();
        if (!node)
            continue;
        switch (key) {
        case Key::Delete:
            if (node->editable && node->selectedAll) {
                node->text.clear();
                node->selectedAll = false;
                ++node->clears;
            }
            break;
        case Key::Down:
            if (!node->items.isEmpty() && node->current + 1 < node->items.size())
                node->text = node->items[++node->current];
            break;
        case Key::Home:
            if (!node->items.isEmpty())
                node->text = node->items[node->current = 0];
            break;
        case Key::Escape:
            node->expanded = false;
            break;
        case Key::Tab:
        case Key::Enter:
            break;
        }
    }
}

void FakeOtherWindows::click(const QRect& rect)
{
    ++clicks;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        std::vector<int> path;
        if (!it->frame.contains(rect.center()))
            continue;
        Node* node = deepest(it->root.get(), rect.center(), path);
        focused_ = node;
        if (!node->items.isEmpty())
            node->expanded = true;
        return;
    }
}

void FakeOtherWindows::releaseKeyboard()
{
    keyboardPrepared_ = false;
    prepared.clear();
}

FakeOtherWindows::Node* FakeOtherWindows::focused() const
{
    return focused_;
}

} // namespace vesikon
