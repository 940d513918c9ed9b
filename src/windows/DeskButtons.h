// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>
#include <QStringView>

class QToolButton;

namespace vesikon {

// The picture of a desk button: the icon of that name in the desktop's icon
// theme, or in the Adwaita theme that Debian ships when the desktop's theme
// has none, or else the copy bundled with the program; never empty for the
// names bundled (icons/README.md lists them).
QIcon deskIcon(QStringView name);

// A button of the tool bar, the search panel or the image bars: framed like
// a button at all times (not only under the mouse), with the named icon
// beside its caption.
void makeDeskButton(QToolButton* button, QStringView iconName,
                    Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon);

} // namespace vesikon
