// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/Messages.h"

class QWidget;

namespace vesikon {

// The real dialogs of the desktop program.
class QtDialogs final : public UserDialogs {
public:
    void setParentWindow(QWidget* parent) { parent_ = parent; }

    void showMessage(const QString& text) override;
    Answer ask(const QString& question) override;
    QString openImageFile(const QString& folder) override;
    QString openFile(const QString& caption, const QString& filter) override;
    QString openFileIn(const QString& caption, const QString& folder,
                       const QString& filter) override;
    QString saveFile(const QString& caption, const QString& filter) override;

private:
    // The window a dialog opens over.
    QWidget* owner() const;

    QWidget* parent_ = nullptr;
};

} // namespace vesikon
