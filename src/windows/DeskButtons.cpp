// SPDX-License-Identifier: Apache-2.0
#include "DeskButtons.h"

#include <QToolButton>

namespace vesikon {

QIcon deskIcon(QStringView name)
{
    // A bare X session's theme (hicolor) holds no action icons; a theme
    // looks in its fallback before giving up.
    static const bool fallbackSet = [] {
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(fallbackSet);
    const QString themeName = name.toString();
    return QIcon::fromTheme(themeName,
                            QIcon(QStringLiteral(":/icons/") + themeName + QStringLiteral(".png")));
}

void makeDeskButton(QToolButton* button, QStringView iconName, Qt::ToolButtonStyle style)
{
    button->setAutoRaise(false);
    button->setIcon(deskIcon(iconName));
    button->setIconSize(QSize(18, 18));
    button->setToolButtonStyle(style);
}

} // namespace vesikon
