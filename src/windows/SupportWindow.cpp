#include "SupportWindow.h"

#include "app/Support.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace vesikon {

SupportWindow::SupportWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFDestek"));
    setWindowTitle(QStringLiteral("Tanitim ve Destek"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    const SupportInfo& info = supportInfo();

    auto* layout = new QVBoxLayout(this);
    auto* maker = new QLabel(info.makerName, this);
    maker->setAlignment(Qt::AlignCenter);
    maker->setStyleSheet(
        QStringLiteral("QLabel { font-family: Arial; font-size: 17px; font-weight: bold; }"));
    layout->addWidget(maker);

    auto* offices = new QGroupBox(QStringLiteral("Bölge Ofisleri"), this);
    auto* form = new QFormLayout(offices);
    for (const QString& line : info.offices) {
        const QStringList parts = line.split(u'|');
        form->addRow(parts.value(0), new QLabel(parts.value(1), offices));
    }
    layout->addWidget(offices);

    auto* web = new QGroupBox(QStringLiteral("Web"), this);
    auto* webLayout = new QVBoxLayout(web);
    auto link = [&](const QString& text, const QString& target) {
        auto* label = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color: blue;\">%2</a>")
                                     .arg(target.toHtmlEscaped(), text.toHtmlEscaped()),
                                 web);
        label->setCursor(Qt::PointingHandCursor);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(label, &QLabel::linkActivated, this,
                [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
        webLayout->addWidget(label);
    };
    link(info.webSite, info.webSite);
    link(info.supportMail, supportMailLink());
    layout->addWidget(web);
    resize(261, 259);
}

} // namespace vesikon
