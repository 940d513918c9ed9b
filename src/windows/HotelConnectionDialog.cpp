// SPDX-License-Identifier: Apache-2.0
#include "HotelConnectionDialog.h"

#include "SettingsWindow.h"
#include "app/Errors.h"
#include "app/Messages.h"
#include "app/Settings.h"
#include "transfer/hotel/HotelConnection.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace vesikon {
namespace {

// The settings window masks "key=value" lines; the field holds the value
// alone.
QString masked(const QString& text)
{
    return maskPasswords(QStringLiteral("k=") + text).mid(2);
}

QString unmasked(const QString& shown, const QString& behind)
{
    return unmaskPasswords(QStringLiteral("k=") + shown, QStringLiteral("k=") + behind).mid(2);
}

} // namespace

HotelConnectionDialog::HotelConnectionDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TConnEditForm"));
    setWindowTitle(QStringLiteral("Otel Veritabanı Bağlantı Ayarı"));
    auto* layout = new QVBoxLayout(this);

    auto* caption = new QLabel(QStringLiteral("Bağlantı Cümlesi :"), this);
    layout->addWidget(caption);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("EConnectionString"));
    edit_->setMinimumWidth(560);
    edit_->setPlaceholderText(
        QStringLiteral("Provider=SQLOLEDB.1;Data Source=SUNUCU;Initial Catalog=KAVANTA;User ID=...;"
                       "Password=..."));
    caption->setBuddy(edit_);
    layout->addWidget(edit_);
    auto* examples = new QLabel(
        QStringLiteral("SQL Server: Provider=SQLOLEDB.1;Data Source=SUNUCU,1433;Initial "
                       "Catalog=KAVANTA;User ID=kullanici;Password=parola\n"
                       "PostgreSQL: Provider=PostgreSQL;Data Source=sunucu;Port=5432;Initial "
                       "Catalog=kavanta;User ID=kullanici;Password=parola\n"
                       "Dosya (SQLite): Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/yol/otel.db"),
        this);
    examples->setObjectName(QStringLiteral("LOrnekler"));
    examples->setStyleSheet(QStringLiteral("QLabel { color: gray; }"));
    examples->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(examples);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("İptal"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    test_ = buttons->addButton(QStringLiteral("Test"), QDialogButtonBox::ActionRole);
    test_->setObjectName(QStringLiteral("TestBtn"));
    test_->setAutoDefault(false);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        mask();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(test_, &QPushButton::clicked, this, &HotelConnectionDialog::testConnection);
    connect(edit_, &QLineEdit::textEdited, this, &HotelConnectionDialog::takeEdit);
    connect(edit_, &QLineEdit::editingFinished, this, &HotelConnectionDialog::mask);
}

HotelConnectionDialog::~HotelConnectionDialog()
{
    if (tester_) {
        tester_->wait();
        delete tester_;
    }
}

QString HotelConnectionDialog::connectionString() const
{
    return unmasked(edit_->text(), text_);
}

void HotelConnectionDialog::takeEdit(const QString& shown)
{
    text_ = unmasked(shown, text_);
    // A password ends where its part does: masked as soon as the ";" after
    // it is typed.
    const int cursor = edit_->cursorPosition();
    if (cursor > 0 && shown.at(cursor - 1) == u';')
        mask();
}

void HotelConnectionDialog::mask()
{
    const QString shown = edit_->text();
    text_ = unmasked(shown, text_);
    const QString newShown = masked(text_);
    if (newShown == shown)
        return;
    // The cursor keeps its place after the parts before it, masked alike.
    const int cursor = edit_->cursorPosition();
    const int newCursor = int(masked(unmasked(shown.left(cursor), text_)).size());
    edit_->setText(newShown);
    edit_->setCursorPosition(qMin(newCursor, int(newShown.size())));
}

void HotelConnectionDialog::testConnection()
{
    if (tester_)
        return;
    mask();
    const QString text = connectionString();
    auto check = std::make_shared<ConnectionCheck>();
    tester_ = QThread::create(
        [text, check] { *check = checkHotelConnection(text, kTestTimeoutSeconds); });
    test_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    connect(tester_, &QThread::finished, this, [this, check] {
        QApplication::restoreOverrideCursor();
        tester_->deleteLater();
        tester_ = nullptr;
        test_->setEnabled(true);
        ShowMessage(check->message);
        emit testFinished(check->ok, check->message);
    });
    tester_->start();
}

bool editHotelConnection(QWidget* parent)
{
    HotelConnectionDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString text = dialog.connectionString();
    if (text.trimmed().isEmpty())
        return false;
    if (!AyarYaz(keys::OtelConnectionStr, text).isEmpty())
        throw EException(QStringLiteral("Otel veritabanı bağlantı cümlesi ayar dosyasına "
                                        "yazılamadı: %1")
                             .arg(settingsFilePath()));
    return true;
}

} // namespace vesikon
