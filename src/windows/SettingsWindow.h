// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QPlainTextEdit;

namespace vesikon {

// TFImageAyar, the settings window: the scanner chosen from the sources
// present, and the whole settings file as text. Passwords of connection
// strings are masked in the editor and restored when the text is saved.
class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    // True once "Ayarları ve Tarayıcıyı Kaydet" has stored the settings.
    bool saved() const { return saved_; }

    // "Tarayıcı Listesini Yenile": the source names again, the chosen one
    // selected. Errors (no source at all, a scanner layer that does not
    // answer) are shown; the list then stays empty.
    void refreshScanners();
    // "Ayarları ve Tarayıcıyı Kaydet": the text replaces the settings file,
    // then the list's choice is stored as "Default Scanner", the window
    // closes and says so. A file that cannot be written is shown and the
    // window stays open.
    void saveAndClose();

signals:
    void settingsSaved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadText();

    QComboBox* scanners_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QString shownFrom_; // the file's text behind the masked editor
    bool loaded_ = false;
    bool saved_ = false;
};

// Opens the settings window modally and frees it when it closes; true when
// the clerk saved. The caller then reads again what the window may have
// changed (scanner, date separator, resolution, size, "Debug Aktif").
bool openSettingsWindow(QWidget* parent);

// The masking of the editor, apart for tests. Every value of the form
// "name=value;..." whose part is named Password, PWD or "Jet OLEDB:Database
// Password" (any case, quoted or not) shows kPasswordMask instead.
inline constexpr QStringView kPasswordMask = u"********";
QString maskPasswords(const QString& settingsText);
// Puts back the passwords that `original` held where `edited` still shows
// the mask, matching lines by section and key; a password the clerk typed
// over the mask is kept as typed.
QString unmaskPasswords(const QString& edited, const QString& original);

} // namespace vesikon
