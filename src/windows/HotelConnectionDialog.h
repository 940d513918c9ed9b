// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QLineEdit;
class QPushButton;
class QThread;

namespace vesikon {

// "Otel Veritabanı Bağlantı Ayarı": the hotel database's connection string,
// typed and tried. Passwords in the string are masked in the field as the
// settings window masks them, and kept behind it; nothing of the string is
// logged. "Test" connects on a worker thread with a short timeout, so that
// the window stays alive while a server does not answer.
class HotelConnectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit HotelConnectionDialog(QWidget* parent = nullptr);
    // Waits for a test still running (bounded by its timeout).
    ~HotelConnectionDialog() override;

    // The string as typed, passwords in clear.
    QString connectionString() const;

    // "Test": tries the string; the outcome is shown when it arrives.
    void testConnection();
    bool isTesting() const { return tester_ != nullptr; }

    // Seconds a test may wait for the server.
    static constexpr int kTestTimeoutSeconds = 5;

signals:
    void testFinished(bool ok, const QString& message);

private:
    void takeEdit(const QString& shown);
    void mask();

    QLineEdit* edit_ = nullptr;
    QPushButton* test_ = nullptr;
    QString text_; // the string behind the masked field
    QThread* tester_ = nullptr;
};

// The menu command: shows the editor without a starting value; when it
// closes with OK and a text, stores the text as the hotel connection string
// ("Kavanta Otel" / "ConnectionStr"). Returns true when a string was stored.
bool editHotelConnection(QWidget* parent);

} // namespace vesikon
