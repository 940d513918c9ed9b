#include "QtDialogs.h"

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

void QtDialogs::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle.toString(), text, QMessageBox::Ok,
                    parent_);
    box.exec();
}

UserDialogs::Answer QtDialogs::ask(const QString& question)
{
    QMessageBox box(QMessageBox::Question, kApplicationTitle.toString(), question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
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
        parent_, QStringLiteral("Resim Aç"), folder,
        QStringLiteral("Resimler (*.jpg *.jpeg *.jpe *.png *.bmp *.tif *.tiff *.gif);;"
                       "Tüm dosyalar (*)"),
        nullptr, kFileDialogOptions);
}

QString QtDialogs::openFile(const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent_, caption, QString(), filter, nullptr,
                                        kFileDialogOptions);
}

QString QtDialogs::openFileIn(const QString& caption, const QString& folder,
                              const QString& filter)
{
    return QFileDialog::getOpenFileName(parent_, caption, folder, filter, nullptr,
                                        kFileDialogOptions);
}

QString QtDialogs::saveFile(const QString& caption, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent_, caption, QString(), filter, nullptr,
                                        kFileDialogOptions);
}

} // namespace vesikon
