// SPDX-License-Identifier: Apache-2.0
#include "QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vesikon {
namespace {

// Qt's own file dialog speaks the program's Turkish through Qt's
// translations; a desktop's native one follows the desktop's language,
// which at a hotel desk is often not Turkish.
constexpr QFileDialog::Options kFileDialogOptions = QFileDialog::DontUseNativeDialog;

} // namespace

QWidget* QtDialogs::owner() const
{
    // A question asked from a window that is open over the main window (the
    // definition window, which stays on top while the main window is hidden)
    // belongs to that window: the window manager keeps it above its owner.
    // Owned by the hidden main window, it would open behind.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    return parent_ && parent_->isVisible() ? parent_ : nullptr;
}

void QtDialogs::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle.toString(), text, QMessageBox::Ok,
                    owner());
    box.exec();
}

UserDialogs::Answer QtDialogs::ask(const QString& question)
{
    QMessageBox box(QMessageBox::Question, kApplicationTitle.toString(), question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Evet"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Hayır"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("İptal"));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

QString QtDialogs::openImageFile(const QString& folder)
{
    return QFileDialog::getOpenFileName(
        owner(), QStringLiteral("Resim Aç"), folder,
        QStringLiteral("Resimler (*.jpg *.jpeg *.jpe *.png *.bmp *.tif *.tiff *.gif);;"
                       "Tüm dosyalar (*)"),
        nullptr, kFileDialogOptions);
}

QString QtDialogs::openFile(const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(owner(), caption, QString(), filter, nullptr,
                                        kFileDialogOptions);
}

QString QtDialogs::openFileIn(const QString& caption, const QString& folder,
                              const QString& filter)
{
    return QFileDialog::getOpenFileName(owner(), caption, folder, filter, nullptr,
                                        kFileDialogOptions);
}

QString QtDialogs::saveFile(const QString& caption, const QString& filter)
{
    return QFileDialog::getSaveFileName(owner(), caption, QString(), filter, nullptr,
                                        kFileDialogOptions);
}

} // namespace vesikon
