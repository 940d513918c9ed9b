#pragma once

#include "app/ReadCommand.h"
#include "app/Reading.h"

#include <QImage>
#include <QMainWindow>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace vesikon {

class InstanceServer;

// The main window TFKimlikTara2: the reading fields, the side images, the
// status line and the commands.
class MainWindow : public QMainWindow, public ReadCommandHost {
    Q_OBJECT
public:
    // `startArgument`: the first command-line argument, when there was one;
    // the read command runs on it at the end of creation.
    explicit MainWindow(std::optional<QString> startArgument = std::nullopt,
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    Reading& reading() { return reading_; }

    // The read command (Part of the program body); safe to call from any event.
    void TaraAlgila(const QString& param);
    // Hand-off from a second start.
    void receiveHandOff(const QString& argument);
    // Clears the reading: both side views, every field, the status line.
    void BilgileriTemizle1Click();
    // "Seçili Tarayıcı : ... Çözünürlük : ..."
    QString scannerLine() const;
    void writeScannerLine();

    // Starts listening for hand-offs of later starts.
    bool listenForHandOffs();

    // ReadCommandHost
    bool fromFileTicked() const override;
    bool onlyStoreTicked() const override;
    bool autoSend() const override;
    bool loadImage(const QString& path) override;
    bool frontViewEmpty() const override;
    void showWorkingImageInFront() override;
    void restoreCursor() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWidgets();
    void runCreationSteps();
    void writeStatus(const QString& text);

    Reading reading_;
    std::unique_ptr<InstanceServer> instanceServer_;
    QLabel* status_ = nullptr;
    QCheckBox* fromFile_ = nullptr;
    QCheckBox* onlyStore_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QLabel* frontView_ = nullptr;
    QLabel* backView_ = nullptr;
    QImage workingImage_;
    QImage frontImage_;
    QImage backImage_;
    std::array<QLineEdit*, kFieldCount> edits_{};
    std::optional<QString> startArgument_;
    bool shownOnce_ = false;
};

} // namespace vesikon
