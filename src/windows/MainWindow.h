// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/ReadCommand.h"
#include "acquire/Scanner.h"
#include "app/Reading.h"
#include "desk/Desk.h"
#include "desk/DeskChip.h"
#include "transfer/TargetFormFile.h"

#include <QMainWindow>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QToolButton;

namespace vesikon {

class ImageView;
class InstanceServer;
class Register;
class RegisterListPanel;
class FieldChecks;
class ReadingPanel;
class WindowService;

// The main window TFKimlikTara2: tool bar, status line, the reading panel,
// the register list and the menu from which every other window opens.
class MainWindow : public QMainWindow, public ReadCommandHost {
    Q_OBJECT
public:
    // `startArgument`: the first command-line argument, when there was one;
    // the read command runs on it at the end of creation.
    explicit MainWindow(std::optional<QString> startArgument = std::nullopt,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    Reading& reading() { return reading_; }
    Register& identityRegister() { return *register_; }
    ReadingPanel* panel() const { return panel_; }

    // The read command; errors are shown and the program goes on.
    void TaraAlgila(const QString& param);
    // Hand-off from a second start: restore, read, bring to the front.
    void receiveHandOff(const QString& argument);
    // Clears the reading: both side views, every field, the status line.
    void BilgileriTemizle1Click();
    // "&Temizle": clear, select "Ön Yüz", write the scanner line.
    void SBTemizleClick();
    // "&Kaydet": the reading into the register.
    void SBKaydetClick();
    // "Tekrar Oku": the front side read again, then the back side.
    void SBSadeceOCRClick();
    // The images of the entry just shown from the register.
    void showEntryImages();
    // "Seçili Tarayıcı : ... Çözünürlük : ..."
    QString scannerLine() const;
    void writeScannerLine();
    // Shows or hides the reading panel (SBAcKapa).
    void SBAcKapaClick();
    // "Scanner Seçimi ve Ayarlar": the settings window, then the re-reads.
    void openSettings();
    // The scanner, date separator, resolution, window size and debug tab
    // from the settings: at creation and after the settings window.
    void readDisplaySettings();
    // What the window reads again after the settings window has closed.
    void reReadAfterSettings();

    // "Gönderilecek Formu Tanımla": the definition window, then the list
    // copy read again.
    void FormTanimla1Click();
    // The definition list that sending uses (VLE), from the file.
    void loadTargetList();
    const TargetFormRows& targetList() const { return targetRows_; }
    // No target window is open but a hotel connection string is set.
    void openHotelWindow();

    // Starts listening for hand-offs of later starts.
    bool listenForHandOffs();

    // A read the local service asks for: a scan as "&Tara" makes it (empty
    // `imagePath`, from the scanner whatever "Dosyadan Seç" says), or the
    // image file handed over. No question goes to the clerk: a side that
    // would ask starts a reading of its own, and a document already stored
    // becomes a new entry. Throws EException when no image came, with what
    // the scan or the file said.
    DeskOutcome readForService(const QString& imagePath);
    // A read or a send of the window is under way.
    bool deskBusy() const { return readsRunning_ > 0; }

    // ReadCommandHost
    bool fromFileTicked() const override;
    bool onlyStoreTicked() const override;
    bool autoSend() const override;
    bool loadImage(const QString& path) override;
    QString loadedImageNote() const override;
    bool pickFile() override;
    bool scan() override;
    void read() override;
    void onlyStore() override;
    bool frontViewEmpty() const override;
    void showWorkingImageInFront() override;
    void restoreCursor() override;
    void addToStatusLine(const QString& note) override;
    // BilgilieriFormaGnder1Click: "&Aktar", and after every read when
    // "Otomatik Forma Gonder" is "1".
    void send() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolBar();
    void buildMenu();
    QWidget* buildListHeader();
    void runCreationSteps();
    void onShown();
    // The daily backup, once the window is on the screen; `waited`: polls so far.
    void backupWhenVisible(int waited);
    void writeStatus(const QString& text);
    // Decodes `path` off the GUI thread into IMAGE_TEMP.
    void setWorkingImageFromFile(const QString& path);
    // ImageOCRFillForm on the working image.
    void readSide(SideSource source);
    // The desk's read of the working image; `clerkAnswers`: its questions
    // go to the clerk.
    DeskOutcome runDesk(SideSource source, bool clerkAnswers);
    bool scanWith(ScanOptions options);
    // "Çip Oku": reads the chip of the document on the card reader off the
    // GUI thread and applies it to the reading. `afterZone`: the read that
    // follows a zone read by itself, silent where no reader holds a card.
    void readChip(bool afterZone = false);
    // Runs `work` as a command of the window: errors are shown, never thrown.
    template <typename Work> bool guarded(Work&& work);

    Reading reading_;
    // The settings the desk follows, read at creation and after the
    // settings window.
    DeskOptions deskOptions_;
    // The chip's settings, read with the desk's.
    ChipDeskOptions chipOptions_;
    // The chip's face beside the reading fields.
    QLabel* chipFace_ = nullptr;
    bool chipReading_ = false;
    // The resolution the working image was scanned at; none for a picture
    // from a file, whose own density or the setting tells.
    std::optional<double> workingResolution_;
    std::unique_ptr<Register> register_;
    std::unique_ptr<InstanceServer> instanceServer_;
    ReadingPanel* panel_ = nullptr;
    QLabel* status_ = nullptr;
    QCheckBox* fromFile_ = nullptr;
    QCheckBox* onlyStore_ = nullptr;
    QCheckBox* colourRows_ = nullptr;
    QToolButton* toggle_ = nullptr;
    RegisterListPanel* listPanel_ = nullptr;
    std::unique_ptr<FieldChecks> fieldChecks_;
    std::optional<QString> startArgument_;
    TargetFormRows targetRows_;
    bool shownOnce_ = false;
    int readsRunning_ = 0;
    QString loadedImageNote_;
    // The local service with its indicator; last, so that it goes first.
    std::unique_ptr<WindowService> service_;
};

} // namespace vesikon
