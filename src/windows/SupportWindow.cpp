// SPDX-License-Identifier: Apache-2.0
#include "SupportWindow.h"

#include "DesktopOpener.h"
#include "app/Support.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace vesikon {

SupportWindow::SupportWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFDestek"));
    setWindowTitle(QStringLiteral("Tanitim ve Destek"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    setFont(f);
    const SupportInfo& info = supportInfo();

    auto* layout = new QVBoxLayout(this);
    auto* maker = new QLabel(info.makerName, this);
    maker->setObjectName(QStringLiteral("LFirma"));
    maker->setAlignment(Qt::AlignCenter);
    maker->setWordWrap(true);
    maker->setStyleSheet(
        QStringLiteral("QLabel { font-family: Arial; font-size: 17px; font-weight: bold; }"));
    layout->addWidget(maker);

    // One line per office: the place at the left, its number at the right.
    auto* offices = new QGroupBox(QStringLiteral("Bölge Ofisleri"), this);
    offices->setObjectName(QStringLiteral("GBOfisler"));
    auto* grid = new QGridLayout(offices);
    for (const QString& line : info.offices) {
        const QStringList parts = line.split(u'|');
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(parts.value(0).trimmed(), offices), row, 0, Qt::AlignLeft);
        grid->addWidget(new QLabel(parts.value(1).trimmed(), offices), row, 1, Qt::AlignRight);
    }
    layout->addWidget(offices);

    auto* web = new QGroupBox(QStringLiteral("Web"), this);
    web->setObjectName(QStringLiteral("GBWeb"));
    auto* webLayout = new QVBoxLayout(web);
    auto link = [&](const char* name, const QString& text, const QString& target) {
        auto* label = new QLabel(text, web);
        label->setObjectName(QLatin1String(name));
        QPalette blue = label->palette();
        blue.setColor(QPalette::WindowText, Qt::blue);
        label->setPalette(blue);
        label->setCursor(Qt::PointingHandCursor);
        label->setToolTip(text);
        // The label is its link: a click opens the target, whatever its text
        // holds (a mail link's own characters are never read as markup).
        label->installEventFilter(this);
        label->setProperty("target", target);
        webLayout->addWidget(label);
    };
    link("LWeb", info.webSite, info.webSite);
    link("LMail", info.supportMail, supportMailLink());
    layout->addWidget(web);
    layout->addStretch();
    resize(261, 259);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

bool SupportWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const QVariant target = watched->property("target");
        if (target.isValid()) {
            openOnDesktop(QUrl(target.toString()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vesikon
