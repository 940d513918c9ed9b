// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDialog>

namespace vesikon {

// TFDestek: the maker's name, regional offices and contact links.
class SupportWindow : public QDialog {
    Q_OBJECT
public:
    explicit SupportWindow(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vesikon
