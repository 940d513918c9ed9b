// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "transfer/OtherWindows.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace vesikon {

// Other programs' windows without a desktop, for tests: a tree of controls
// per window that takes focus, selections, typed characters and keys the
// way a toolkit's edits and combo boxes do. Records what was asked of it.
class FakeOtherWindows final : public OtherWindows {
public:
    struct Node {
        QString role = QStringLiteral("filler");
        QString name;
        QString text;
        bool editable = false;
        bool singleLine = true;
        // Focus by request works, as for most controls; a combo box of some
        // toolkits takes it only from a click.
        bool focusByRequest = true;
        QStringList items; // a combo box's items; `text` shows the current one
        int current = 0;
        bool expanded = false;
        QRect frame;
        int maxLength = -1; // an edit that cuts what is typed beyond it
        std::vector<std::shared_ptr<Node>> children;
        // What the control went through.
        int clears = 0;
        bool selectedAll = false;

        std::shared_ptr<Node> add(std::shared_ptr<Node> child);
    };
    using NodePtr = std::shared_ptr<Node>;

    static NodePtr edit(const QRect& frame = {}, const QString& text = {});
    static NodePtr panel(const QRect& frame = {});
    static NodePtr combo(const QStringList& items, const QRect& frame = {});

    struct Window {
        OtherWindow info;
        NodePtr root;
        QRect frame;
        bool inTree = true; // joins the accessibility tree
    };

    // Windows, the top-most last.
    std::vector<Window> windows;
    // Every call throws "not answering" while this is set.
    bool hung = false;

    Window& addWindow(const QString& title, const QString& windowClass, const QRect& frame = {});

    // What happened.
    QStringList keyLog; // "Delete", "Down", ..., "type:ABC"
    QString prepared;
    int activations = 0;
    int clicks = 0;
    std::optional<quint64> activeWindow;

    // OtherWindows
    std::optional<OtherWindow> findWindow(const QString& title,
                                          const QString& windowClass) override;
    std::unique_ptr<OtherControl> rootOf(const OtherWindow& window) override;
    std::optional<ControlHit> controlAt(const QPoint& screenPoint) override;
    bool activate(const OtherWindow& window) override;
    void prepareKeyboard(const QString& characters) override;
    void type(const QString& text) override;
    void press(Key key, int times) override;
    void click(const QRect& rect) override;
    void releaseKeyboard() override;

    // The node with the focus in the active window, or nullptr.
    Node* focused() const;
    void setFocused(Node* node) { focused_ = node; }
    void check() const;

private:
    Node* focused_ = nullptr;
    bool keyboardPrepared_ = false;
};

} // namespace vesikon
