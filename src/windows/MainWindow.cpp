// SPDX-License-Identifier: Apache-2.0
#include "ScanSettings.h"
#include "MainWindow.h"

#include "Application.h"
#include "CardTemplateWindow.h"
#include "DeskButtons.h"
#include "DesktopOpener.h"
#include "FormDefinitionWindow.h"
#include "GuestWindow.h"
#include "HotelConnectionDialog.h"
#include "ImageView.h"
#include "ReadingPanel.h"
#include "RegionDrag.h"
#include "RegisterListPanel.h"
#include "ServiceDeskPort.h"
#include "SettingsWindow.h"
#include "SupportWindow.h"
#include "TargetFormSending.h"
#include "acquire/Archive.h"
#include "acquire/ImageFiles.h"
#include "acquire/ImageOps.h"
#include "acquire/Scanner.h"
#include "app/Errors.h"
#include "app/InstanceLink.h"
#include "app/Messages.h"
#include "app/PrivateFiles.h"
#include "app/ProgramFolder.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "app/WorkerThread.h"
#include "app/Support.h"
#include "ocr/EngineHost.h"
#include "recognize/FieldChecks.h"
#include "desk/Desk.h"
#include "desk/DeskSettings.h"
#include "chip/PcscTerminal.h"
#include "recognize/TemplateScorer.h"
#include "register/Backup.h"
#include "register/Register.h"
#include "options/RegisterSettings.h"
#include "register/RegisterSetup.h"
#include "transfer/DesktopThread.h"

#include <QApplication>
#include <QThreadPool>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace vesikon {
namespace {

QString resolutionText(double dpi)
{
    // 300.0 is written "300": no needless decimals.
    return QString::number(dpi, 'g', 12);
}

constexpr QStringView kHidePanelHint = u"Okuma alanını gizler; liste büyür";
constexpr QStringView kShowPanelHint = u"Okuma alanını yeniden gösterir";

// Runs a long step of a command on the worker thread; the window keeps
// painting meanwhile, and the clerk's input waits until the step has ended.
void runWhilePainting(const std::function<void()>& step)
{
    runOnWorkerThread(step,
                      [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

} // namespace

MainWindow::MainWindow(std::optional<QString> startArgument, QWidget* parent)
    : QMainWindow(parent), register_(std::make_unique<Register>()),
      startArgument_(std::move(startArgument))
{
    setObjectName(kMainWindowClassName.toString());
    setWindowTitle(kApplicationTitle.toString());
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);

    buildToolBar();
    buildMenu();
    // Field checks mark what does not fit its shape, whoever changed it.
    fieldChecks_ = std::make_unique<FieldChecks>(reading_);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(2);

    status_ = new QLabel(QStringLiteral("..."), central);
    status_->setObjectName(QStringLiteral("LStatu"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setStyleSheet(
        QStringLiteral("QLabel { color: maroon; font-family: 'Times New Roman'; "
                       "font-size: 15px; font-weight: bold; font-style: italic; }"));
    layout->addWidget(status_);

    panel_ = new ReadingPanel(reading_, central);
    auto* pAna = new QWidget(central);
    pAna->setObjectName(QStringLiteral("PAna"));
    auto* pAnaLayout = new QVBoxLayout(pAna);
    pAnaLayout->setContentsMargins(0, 0, 0, 0);
    auto* fieldsRow = new QHBoxLayout;
    fieldsRow->setContentsMargins(0, 0, 0, 0);
    fieldsRow->addWidget(panel_, 1);
    chipFace_ = new QLabel(pAna);
    chipFace_->setObjectName(QStringLiteral("IMAGE_CIP"));
    chipFace_->setFixedWidth(120);
    chipFace_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    chipFace_->setToolTip(QStringLiteral("Çipteki fotoğraf"));
    chipFace_->hide();
    fieldsRow->addWidget(chipFace_);
    pAnaLayout->addLayout(fieldsRow);
    // The reading panel keeps the height its fields need (331 pixels by
    // design); the register list takes the rest, so that a 768-pixel screen
    // still lists ten entries and a taller one lists more.
    pAna->setMaximumHeight(std::max(331, pAna->minimumSizeHint().height()));
    layout->addWidget(pAna);
    connect(panel_, &ReadingPanel::fitRequested, this, [this] {
        panel_->front()->fit();
        panel_->back()->fit();
    });

    layout->addWidget(buildListHeader());
    listPanel_ = new RegisterListPanel(*register_, reading_, central);
    listPanel_->setObjectName(QStringLiteral("PGrid"));
    layout->addWidget(listPanel_, 1);
    connect(colourRows_, &QCheckBox::toggled, listPanel_, &RegisterListPanel::setColourToTransfer);
    connect(listPanel_, &RegisterListPanel::guestErased, this, [this] { SBTemizleClick(); });
    // Showing an entry loads its images; a file that cannot be loaded leaves
    // its view blank without a word.
    connect(register_.get(), &Register::entryShown, this, [this] { showEntryImages(); });
    new RegionDrag(*panel_, reading_, this);
    connect(panel_->reRead(), &QToolButton::clicked, this,
            [this] { guarded([this] { SBSadeceOCRClick(); }); });
    setCentralWidget(central);

    // 781 x 591 at design time, centred; the settings size it later.
    resize(1000, 700);
    setStatusSink([this](const QString& text) { writeStatus(text); });
    // Started once the window is shown.
    service_ = std::make_unique<WindowService>(*this);
    runCreationSteps();
}

MainWindow::~MainWindow()
{
    service_.reset();
    setStatusSink({});
    // The widgets refer to the reading and the register, which are members
    // and go before the base class deletes its children.
    delete takeCentralWidget();
}

template <typename Work> bool MainWindow::guarded(Work&& work)
{
    try {
        work();
        return true;
    } catch (...) {
        showCurrentException();
        return false;
    }
}

void MainWindow::buildToolBar()
{
    auto* toolBar = addToolBar(QStringLiteral("Araçlar"));
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    // The buttons sit in a row of their own: a tool bar draws the buttons it
    // holds directly without their frame.
    auto* buttons = new QWidget(toolBar);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(2, 2, 2, 2);
    buttonRow->setSpacing(4);
    auto addButton = [&](const char* name, const QString& caption, const QString& hint,
                         QStringView icon) {
        auto* button = new QToolButton(buttons);
        button->setObjectName(QLatin1String(name));
        button->setText(caption);
        button->setToolTip(hint);
        makeDeskButton(button, icon);
        button->setMinimumSize(70, 27);
        buttonRow->addWidget(button);
        return button;
    };
    auto* tara =
        addButton("SBTara", QStringLiteral("&Tara"), QStringLiteral("Kimlik tarar"), u"scanner");
    auto* kaydet = addButton("SBKaydet", QStringLiteral("&Kaydet"),
                             QStringLiteral("Kaydedilen bilgileri kendi veritabanına kaydeder"),
                             u"document-save");
    auto* aktar = addButton("SBAktar", QStringLiteral("&Aktar"),
                            QStringLiteral("İstenilen Programa Aktarır"), u"document-send");
    auto* temizle = addButton("SBTemizle", QStringLiteral("&Temizle"),
                              QStringLiteral("Yeni bir tarama için eski bilgilieri temizler"),
                              u"edit-clear-all");
    auto* cipOku = addButton("SBCipOku", QStringLiteral("Çip &Oku"),
                             QStringLiteral("Kart okuyucudaki belgenin çipini okur"),
                             u"media-flash");
    connect(tara, &QToolButton::clicked, this, [this] { TaraAlgila(QString()); });
    connect(cipOku, &QToolButton::clicked, this, [this] { guarded([this] { readChip(); }); });
    connect(kaydet, &QToolButton::clicked, this, [this] { guarded([this] { SBKaydetClick(); }); });
    connect(aktar, &QToolButton::clicked, this, [this] { guarded([this] { send(); }); });
    connect(temizle, &QToolButton::clicked, this, &MainWindow::SBTemizleClick);
    toolBar->addWidget(buttons);

    auto* spacer = new QWidget(toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar->addWidget(spacer);
    auto* switches = new QWidget(toolBar);
    auto* switchLayout = new QVBoxLayout(switches);
    switchLayout->setContentsMargins(0, 0, 4, 0);
    switchLayout->setSpacing(0);
    fromFile_ = new QCheckBox(QStringLiteral("Dosyadan Seç"), switches);
    fromFile_->setObjectName(QStringLiteral("DEBUG"));
    fromFile_->setToolTip(
        QStringLiteral("Tarama yerine önceden yüklenmiş resmi dosyadan seçmenizi sağlar."));
    // A desk without a scanner picks files all day: the switch stays as the
    // clerk left it, across starts.
    fromFile_->setChecked(isOn(AyarOku(keys::DosyadanSec)));
    connect(fromFile_, &QCheckBox::toggled, this, [](bool on) {
        AyarYaz(keys::DosyadanSec, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    onlyStore_ = new QCheckBox(QStringLiteral("Sadece Kaydet"), switches);
    onlyStore_->setObjectName(QStringLiteral("cbSadeceKaydet"));
    connect(onlyStore_, &QCheckBox::toggled, this, [](bool on) {
        if (on)
            StatuYaz(QStringLiteral("Sadece Kaydet İşaretliyse Okuma işlemini Tekrar Oku tuşuyla "
                                    "gerçekleştirebilirsiniz."));
    });
    switchLayout->addWidget(fromFile_);
    switchLayout->addWidget(onlyStore_);
    toolBar->addWidget(switches);
}

void MainWindow::buildMenu()
{
    auto* menu = menuBar()->addMenu(QStringLiteral("Tanımlamalar"));
    menu->setObjectName(QStringLiteral("Tanimlamalar1"));
    auto item = [&](const QString& caption, const char* name, auto action) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, action] { guarded(action); });
        return a;
    };
    item(QStringLiteral("Gönderilecek Formu Tanımla"), "FormTanimla1",
         [this] { FormTanimla1Click(); });
    menu->addSeparator();
    item(QStringLiteral("Scanner Seçimi ve Ayarlar"), "ScannerSecimi1", [this] { openSettings(); });
    item(QStringLiteral("Otel Veritabanı Bağlantı Ayarı"), "OtelVeritabanBalantAyar1",
         [this] { editHotelConnection(this); });
    item(QStringLiteral("Profile Aktar"), "ProfileAktar1",
         [this] { openGuestWindow(this, *register_); });
    item(QStringLiteral("Kimlik Tanit"), "KimlikTanit1", [this] {
        CardTemplateWindow window([this] { openSettings(); }, this);
        window.exec();
    });
    menu->addSeparator();
    // The manual, the maker's pages and mail go to the desktop's own
    // programs; nothing waits for them, and the status line says so when
    // the desktop cannot open one.
    auto open = [](QString target) {
        return [target] { openOnDesktop(QUrl(target)); };
    };
    item(QStringLiteral("PDF Klavuz "), "PDFKlavuz1", [] { openManual(); });
    item(QStringLiteral("Online Klavuz"), "OnlineKlavuz1", open(supportInfo().onlineManual));
    item(QStringLiteral("Eğitim Filmi"), "EgitimFilmi1", open(supportInfo().trainingVideo));
    item(QStringLiteral("Son Güncellemeler"), "SonGuncellemeler1", open(updatesAddress()));
    menu->addSeparator();
    item(QStringLiteral("Silinenleri Düzelt"), "SilinenleriDuzelt1",
         [this] { register_->repairRemovalMarks(); });
    item(QStringLiteral("Bize Ulaşın"), "BizeUlasin1", [this] {
        SupportWindow window(this);
        window.exec();
    });
    item(QStringLiteral("Online Destek Alın"), "OnlineDestek1", open(supportInfo().supportSite));
    item(QStringLiteral("Bize düşüncelerinizi iletin ..."), "Dusunceler1",
         open(feedbackMailLink()));

    QAction* close = menuBar()->addAction(QStringLiteral("Programı &Kapat"));
    close->setObjectName(QStringLiteral("ProgramiKapat1"));
    connect(close, &QAction::triggered, this, &QWidget::close);
}

QWidget* MainWindow::buildListHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("PListeBaslik"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    toggle_ = new QToolButton(header);
    toggle_->setObjectName(QStringLiteral("SBAcKapa"));
    toggle_->setText(QStringLiteral("^ "));
    toggle_->setToolTip(kHidePanelHint.toString());
    toggle_->setMinimumWidth(28);
    connect(toggle_, &QToolButton::clicked, this, &MainWindow::SBAcKapaClick);
    row->addWidget(toggle_);
    auto* caption = new QLabel(QStringLiteral("Kimlik Listesi"), header);
    caption->setAlignment(Qt::AlignCenter);
    caption->setStyleSheet(
        QStringLiteral("QLabel { font-family: Arial; font-size: 16px; font-weight: bold; }"));
    row->addWidget(caption, 1);
    colourRows_ = new QCheckBox(QStringLiteral("Aktarılacaklar Renkli"), header);
    colourRows_->setObjectName(QStringLiteral("CBAKTARILACAKRENKLI"));
    colourRows_->setChecked(true);
    row->addWidget(colourRows_);
    return header;
}

void MainWindow::runCreationSteps()
{
    ProgramState& state = programState();
    // An error of a step ends the sequence; the window is still shown.
    guarded([&] {
        // 1-2: the register's built-in connection string, and the one-off
        // column change; a register that cannot be reached ends creation.
        register_->setOptions(registerOptionsFromSettings());
        runOneOffColumnChange(*register_);

        // 3: the OCR engine; its failures are shown and the window goes on
        // without one.
        ocrEngineHost().setLibraryPath(configuredOcrLibraryPath());
        if (const std::optional<QString> problem = ocrEngineHost().start())
            ShowMessage(*problem);
        // The zone reader's glyphs are drawn and the card readers' lists
        // loaded meanwhile, so that the first read does not wait for them (a
        // read started before waits instead).
        QThreadPool::globalInstance()->start([] {
            try {
                prepareReaders();
            } catch (...) {
                // The first read draws them again and reports what fails.
            }
        });

        state.workingFolder = programPath(QStringLiteral("temp/"));
        makePrivatePath(state.workingFolder);

        state.showOriginal = isOn(AyarOku(keys::OrjinalResmiGoster));
        state.autoSend = isOn(AyarOku(keys::OtomatikFormaGonder));

        // Fixed for the whole run: a desk left running past midnight keeps
        // the folder of the day it started.
        const PreparedArchive archive = prepareArchiveFolder();
        if (!archive.problem.isEmpty())
            ShowMessage(archive.problem);
        state.archiveFolder = archive.folder;
        deskOptions_.archiveFolder = state.archiveFolder;

        state.configFolder = programPath(QStringLiteral("Config/"));
        makePrivatePath(state.configFolder);
        state.targetFormFile = state.configFolder + QStringLiteral("PostInfo2.cfg");
        loadTargetList();

        panel_->front()->clear();
        panel_->back()->clear();

        readDisplaySettings();
        panel_->setTabShown(ReadingPanel::OriginalTab, isOn(AyarOku(keys::OrjinalResimAktif)));

        state.nationalityIntoBirthplace = isOn(AyarOku(keys::UyrukDogumYerine));

        // 13: the recognition templates.
        templates();
    });
    if (startArgument_)
        TaraAlgila(*startArgument_);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    onShown();
}

void MainWindow::onShown()
{
    guarded([this] {
        register_->clearSearch();
        for (const QString& note : register_->openOrRepair())
            ShowMessage(note);
    });
    writeScannerLine();
    // A settings file with a line that cannot be read is said once, last, so
    // that the clerk sees it.
    if (const QString problem = settingsProblemToAnnounce(); !problem.isEmpty())
        StatuYaz(problem);
    panel_->showTab(ReadingPanel::FrontTab);
    service_->restart();
    // The daily backup question comes over the window the clerk already
    // sees, not before it: a show event comes before the window is on the
    // screen.
    QTimer::singleShot(0, this, [this] { backupWhenVisible(0); });
}

void MainWindow::backupWhenVisible(int waited)
{
    // A window manager may take a moment to put the window up; waiting for
    // that is bounded, and the backup is not given up.
    constexpr int kPoll = 50;
    constexpr int kPolls = 40;
    const QWindow* window = windowHandle();
    const bool onScreen = window && window->isExposed();
    // A read that paints while it works (a hand-off come in meanwhile) ends
    // before the question comes and the register's connection closes.
    if (readsRunning_ > 0 || (!onScreen && waited < kPolls && isVisible())) {
        QTimer::singleShot(kPoll, this, [this, waited] { backupWhenVisible(waited + 1); });
        return;
    }
    const QString before = status_->text();
    DialogsBackupClerk clerk([](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    const BackupResult result =
        backupOnShow(register_.get(), backupOptionsFromSettings(), clerk);
    if (result == BackupResult::Nothing) {
        // Nothing was copied: the status line stays as the window had it.
        writeStatus(before);
        return;
    }
    // The copy closed the register's connection; the list opens again, and
    // the status line keeps saying where the copy went.
    guarded([this] {
        for (const QString& note : register_->openOrRepair())
            ShowMessage(note);
    });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!SoruSor(QStringLiteral("Program kapatılacak ; Emin misiniz ?"))) {
        event->ignore();
        return;
    }
    if (const std::optional<QString> problem = ocrEngineHost().release())
        ShowMessage(*problem);
    event->accept();
}

bool MainWindow::listenForHandOffs()
{
    instanceServer_ =
        std::make_unique<InstanceServer>([this](const QString& arg) { receiveHandOff(arg); });
    return instanceServer_->listen();
}

void MainWindow::TaraAlgila(const QString& param)
{
    if (instanceServer_)
        instanceServer_->beginRead();
    ++readsRunning_;
    guarded([&] { vesikon::TaraAlgila(*this, param); });
    --readsRunning_;
    if (instanceServer_)
        instanceServer_->endRead();
}

void MainWindow::receiveHandOff(const QString& argument)
{
    if (isMinimized())
        showNormal();
    if (instanceServer_)
        instanceServer_->beginRead();
    ++readsRunning_;
    const bool ok = guarded([&] { vesikon::TaraAlgila(*this, argument); });
    --readsRunning_;
    if (instanceServer_)
        instanceServer_->endRead();
    if (!ok)
        return;
    raise();
    activateWindow();
}

void MainWindow::BilgileriTemizle1Click()
{
    panel_->front()->clear();
    panel_->back()->clear();
    reading_.clear();
    chipFace_->clear();
    chipFace_->hide();
    StatuYaz(QString());
}

namespace {

// The read pipeline's view of the main window.
class WindowViews final : public ReadViews {
public:
    explicit WindowViews(ReadingPanel& panel) : panel_(panel) {}
    void setWorkingImages(const QImage& grey, const QImage& original) override
    {
        panel_.working()->setImage(grey);
        panel_.original()->setImage(original);
    }
    void setListing(const QString& listing) override { panel_.memo()->setPlainText(listing); }
    bool frontTabActive() const override { return panel_.activeTab() == ReadingPanel::FrontTab; }
    void blankSideViews() override
    {
        panel_.front()->clear();
        panel_.back()->clear();
    }
    void showSide(SidePlace place, const QImage& image, bool activateTab) override
    {
        if (place == SidePlace::None)
            return;
        const bool front = place == SidePlace::Front;
        ImageView* view = front ? panel_.front() : panel_.back();
        view->setImage(image);
        if (activateTab)
            panel_.showTab(front ? ReadingPanel::FrontTab : ReadingPanel::BackTab);
    }
    void fitSideViews() override
    {
        panel_.front()->fit();
        panel_.back()->fit();
    }
    void setBusy(bool busy) override
    {
        if (busy)
            QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    void showProgress(const QString& text) override { StatuYaz(text); }
    void runLong(const std::function<void()>& step) override { runWhilePainting(step); }

private:
    ReadingPanel& panel_;
};

} // namespace

void MainWindow::read()
{
    readSide(SideSource::NewImage);
}

void MainWindow::readSide(SideSource source)
{
    const DeskOutcome outcome = runDesk(source, true);
    if (service_ && (outcome.step == DeskStep::Stored || outcome.step == DeskStep::Read))
        service_->publish(reading_, outcome.side);
    if (outcome.step == DeskStep::Failed)
        HataVer(outcome.error);
    const bool zoneRead = !reading_.text(Field::EDIT_PASS_LINE1).isEmpty();
    if (chipOptions_.autoRead && zoneRead &&
        (outcome.step == DeskStep::Stored || outcome.step == DeskStep::Read))
        readChip(true);
}

DeskOutcome MainWindow::runDesk(SideSource source, bool clerkAnswers)
{
    WindowViews views(*panel_);
    std::function<bool(const QString&)> ask;
    if (clerkAnswers)
        ask = [](const QString& question) { return SoruSor(question); };
    RegisterStore store(*register_, std::move(ask));
    Desk desk(reading_, views, &store);
    desk.setOptions(deskOptions_);
    const SideImage image =
        sideImageOf(panel_->working()->image(), workingResolution_, deskOptions_.read);
    DeskOutcome outcome = desk.read(image, source);
    if (outcome.step == DeskStep::Asks)
        outcome = desk.answer(clerkAnswers && SoruSor(outcome.question));
    // A nationality met for the first time is known from now on.
    deskOptions_ = desk.options();
    if (!outcome.status.isEmpty())
        StatuYaz(outcome.status);
    return outcome;
}

DeskOutcome MainWindow::readForService(const QString& imagePath)
{
    if (instanceServer_)
        instanceServer_->beginRead();
    ++readsRunning_;
    const auto done = qScopeGuard([this] {
        --readsRunning_;
        if (instanceServer_)
            instanceServer_->endRead();
        restoreCursor();
    });
    if (imagePath.isEmpty()) {
        ScanOptions options = scanOptionsFromSettings();
        QString said;
        options.tell = [&said](const QString& text) { said = text; };
        if (!scanWith(std::move(options)))
            HataVer(said.isEmpty() ? QStringLiteral("Tarama yapılamadı.") : said);
    } else {
        setWorkingImageFromFile(imagePath);
    }
    if (frontViewEmpty())
        showWorkingImageInFront();
    return runDesk(SideSource::NewImage, false);
}

void MainWindow::readChip(bool afterZone)
{
    if (chipReading_)
        return;
    const std::optional<chip::AccessKey> key = chipAccessKey(reading_);
    if (!key) {
        if (!afterZone)
            StatuYaz(chip::chipFailureMessage(chip::ChipFailure::NoAccessKey));
        return;
    }
    chip::ChipReadOptions options;
    options.key = *key;
    options.trust = chip::TrustStore::load(chipOptions_.trustPath);
    // After a zone read the card is either on the reader already or not
    // meant to be read: a short look only.
    const int waitMs = afterZone ? 500 : chipOptions_.cardWaitMs;
    const QString zoneStatus = status_->text();
    chip::ChipReading chip;
    chipReading_ = true;
    StatuYaz(QStringLiteral("Çip okunuyor..."));
    QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        // Every call into the card is bounded; the window keeps painting.
        runWhilePainting([&] {
            chip::PcscTerminal terminal;
            chip = chip::readChip(terminal, QString(), waitMs, options);
        });
    } catch (...) {
        QApplication::restoreOverrideCursor();
        chipReading_ = false;
        throw;
    }
    QApplication::restoreOverrideCursor();
    chipReading_ = false;
    const bool noCardHere = chip.failure == chip::ChipFailure::NoService ||
                            chip.failure == chip::ChipFailure::NoReader ||
                            chip.failure == chip::ChipFailure::NoCard;
    if (afterZone && noCardHere) {
        StatuYaz(zoneStatus);
        return;
    }
    // The face is shown, not archived: the register has no place for it
    // yet, and a picture no entry names is not kept.
    const ChipStep step =
        applyChipReading(reading_, std::move(chip), deskOptions_.read.dateSeparator, QString());
    if (!step.face.isNull()) {
        chipFace_->setPixmap(QPixmap::fromImage(step.face.scaled(
            chipFace_->width(), 160, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        chipFace_->show();
    }
    StatuYaz(step.status);
    // What the chip filled goes into the stored entry as well.
    if (!step.filled.empty() && !reading_.text(Field::EDIT_KIMLIKID).isEmpty())
        saveAskingTheClerk(*register_, reading_);
}

void MainWindow::onlyStore()
{
    // ResmiSadeceKaydet
    const bool frontActive = panel_->activeTab() == ReadingPanel::FrontTab;
    const bool backActive = panel_->activeTab() == ReadingPanel::BackTab;
    // An image that would take the place of a stored entry's picture goes
    // there only when the clerk agrees; otherwise it starts a new reading.
    SideJoin join = JoinOfStoredImage(ShownEntry::of(reading_), backActive, frontActive);
    if (join == SideJoin::Ask)
        join = Resolved(join, SoruSor(kAddToShownQuestion.toString()));
    if (frontActive)
        SBTemizleClick();
    else if (join == SideJoin::NewReading)
        BilgileriTemizle1Click();
    reading_.setText(Field::EDIT_BELGETIPI, kTypeOnlyStored.toString());
    const QImage image = panel_->working()->image();
    QString name;
    runWhilePainting([&] {
        name = archiveImage(image, deskOptions_.archiveFolder, QDateTime::currentDateTime());
    });
    ImageView* target = backActive ? panel_->back() : panel_->front();
    reading_.setText(backActive ? Field::EDIT_ARKAYUZ : Field::EDIT_ONYUZ, name);
    target->setImage(image);
    target->fit();
    try {
        saveAskingTheClerk(*register_, reading_);
    } catch (...) {
        DiscardUnsavedSide(reading_, name);
        throw;
    }
}

void MainWindow::SBSadeceOCRClick()
{
    if (!panel_->front()->hasImage())
        HataVer(QStringLiteral("Yeniden OCR Yapmak İçin Resim Seçili Olmalıdır"));
    panel_->working()->setImage(panel_->front()->image());
    readSide(SideSource::ShownImage);
    if (!panel_->back()->hasImage())
        return;
    panel_->working()->setImage(panel_->back()->image());
    panel_->showTab(ReadingPanel::BackTab);
    readSide(SideSource::ShownImage);
}

void MainWindow::showEntryImages()
{
    auto load = [](ImageView* view, const QString& path) {
        view->clear();
        if (path.isEmpty())
            return;
        try {
            view->setImage(loadImageFile(path));
        } catch (const EException&) {
            // A missing archive file leaves its view blank.
        }
        view->fit();
    };
    load(panel_->front(), reading_.text(Field::EDIT_ONYUZ));
    load(panel_->back(), reading_.text(Field::EDIT_ARKAYUZ));
}

void MainWindow::SBKaydetClick()
{
    // A reading without a single value would only add an empty entry.
    if (!Register::hasValuesToSave(reading_))
        HataVer(QStringLiteral("Kaydedilecek bilgi yok."));
    saveAskingTheClerk(*register_, reading_);
    // What the status line said of the last read no longer holds.
    StatuYaz(QStringLiteral("Kaydedildi ..."));
}

void MainWindow::SBTemizleClick()
{
    BilgileriTemizle1Click();
    panel_->showTab(ReadingPanel::FrontTab);
    writeScannerLine();
}

void MainWindow::SBAcKapaClick()
{
    QWidget* pAna = panel_->parentWidget();
    pAna->setVisible(!pAna->isVisible());
    toggle_->setText(pAna->isVisible() ? QStringLiteral("^") : QStringLiteral("v"));
    toggle_->setToolTip((pAna->isVisible() ? kHidePanelHint : kShowPanelHint).toString());
}

QString MainWindow::scannerLine() const
{
    const ProgramState& state = programState();
    return QStringLiteral("Seçili Tarayıcı : ") + state.chosenScanner +
           QStringLiteral(" Çözünürlük : ") + resolutionText(state.scanResolution);
}

void MainWindow::writeScannerLine()
{
    StatuYaz(scannerLine());
}

void MainWindow::writeStatus(const QString& text)
{
    status_->setText(text);
    status_->repaint();
}

bool MainWindow::fromFileTicked() const
{
    return fromFile_->isChecked();
}

bool MainWindow::onlyStoreTicked() const
{
    return onlyStore_->isChecked();
}

bool MainWindow::autoSend() const
{
    return programState().autoSend;
}

bool MainWindow::loadImage(const QString& path)
{
    // A cut or unreadable file raises a clear error that ends the command.
    setWorkingImageFromFile(path);
    return true;
}

void MainWindow::setWorkingImageFromFile(const QString& path)
{
    loadedImageNote_.clear();
    workingResolution_.reset();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    LoadedImage loaded;
    runWhilePainting([&] { loaded = readImageFile(path); });
    panel_->working()->setImage(loaded.image);
    loadedImageNote_ = firstPageOnlyNote(loaded.pageCount);
}

QString MainWindow::loadedImageNote() const
{
    return loadedImageNote_;
}

bool MainWindow::pickFile()
{
    // ResmiDosyadanYukle
    // The dialog opens where the clerk last picked a picture.
    const QString path = dialogs().openImageFile(AyarOku(keys::ResimKlasoru));
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir())
        AyarYaz(keys::ResimKlasoru, folder);
    if (!QFileInfo(path).isFile()) {
        StatuYaz(QStringLiteral("Resim Bulunamadı..."));
        return false;
    }
    setWorkingImageFromFile(path);
    StatuYaz(QStringLiteral("Resim Yüklendi..."));
    return true;
}

bool MainWindow::scan()
{
    ScanOptions options = scanOptionsFromSettings();
    options.openSettings = [this] { openSettings(); };
    return scanWith(std::move(options));
}

bool MainWindow::scanWith(ScanOptions options)
{
    QImage image = panel_->working()->image();
    // The window keeps painting while the scanner works; input waits.
    options.whileWaiting = [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    options.runLong = runWhilePainting;
    if (!TaraIsle(image, options))
        return false;
    // The status line's resolution is the last scan's.
    programState().scanResolution = image::dotsPerInch(image);
    workingResolution_ = programState().scanResolution;
    panel_->working()->setImage(image);
    panel_->working()->fit();
    return true;
}

void MainWindow::openSettings()
{
    openSettingsWindow(this);
    reReadAfterSettings();
}

void MainWindow::readDisplaySettings()
{
    ProgramState& state = programState();
    state.chosenScanner = AyarOku(keys::DefaultScanner);
    state.dateSeparator = AyarOku(keys::TarihAyiraci);
    state.scanResolution = toIntOr(AyarOku(keys::DefaultResolution), 300);
    deskOptions_.read = readReadOptions();
    chipOptions_ = readChipDeskOptions();
    const int w = toIntOr(AyarOku(keys::Width, QString::number(width())), width());
    const int h = toIntOr(AyarOku(keys::Height, QString::number(height())), height());
    resize(w, h);
    panel_->setTabShown(ReadingPanel::DebugTab, isOn(AyarOku(keys::DebugAktif)));
}

void MainWindow::reReadAfterSettings()
{
    readDisplaySettings();
    register_->setOptions(registerOptionsFromSettings());
    writeScannerLine();
    if (service_)
        service_->restart();
    if (const QString problem = settingsProblemToAnnounce(); !problem.isEmpty())
        StatuYaz(problem);
}

bool MainWindow::frontViewEmpty() const
{
    return !panel_->front()->hasImage();
}

void MainWindow::showWorkingImageInFront()
{
    panel_->front()->setImage(panel_->working()->image());
    panel_->front()->fit();
    repaint();
}

void MainWindow::addToStatusLine(const QString& note)
{
    const QString status = currentStatus();
    StatuYaz(status.isEmpty() ? note : status + QStringLiteral("  ") + note);
}

void MainWindow::restoreCursor()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

namespace {

// What sending needs from the main window.
class WindowSendHost final : public SendHost {
public:
    explicit WindowSendHost(MainWindow& window) : window_(window) {}
    Reading& reading() override { return window_.reading(); }
    TargetFormRows definition() override { return window_.targetList(); }
    void openHotelWindow() override
    {
        // The clerk works in the guest window: no busy pointer over it.
        QApplication::restoreOverrideCursor();
        const auto busyAgain = qScopeGuard([] { QApplication::setOverrideCursor(Qt::BusyCursor); });
        window_.openHotelWindow();
    }
    void countTransfer() override { window_.identityRegister().countTransfer(); }

private:
    MainWindow& window_;
};

} // namespace

void MainWindow::send()
{
    // BilgilieriFormaGnder1Click
    // The window keeps painting while the other program types; a hand-off
    // that arrives meanwhile waits for the send, as it waits for a read.
    // The local service reads nothing into the reading while it is typed.
    WindowSendHost host(*this);
    if (instanceServer_)
        instanceServer_->beginRead();
    ++readsRunning_;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const auto restore = qScopeGuard([this] {
        --readsRunning_;
        QApplication::restoreOverrideCursor();
        if (instanceServer_)
            instanceServer_->endRead();
    });
    sendToTargetForm(host, desktopThread());
}

void MainWindow::openHotelWindow()
{
    openGuestWindow(this, *register_);
}

void MainWindow::FormTanimla1Click()
{
    openFormDefinition(this, desktopThread());
    loadTargetList();
}

void MainWindow::loadTargetList()
{
    // The copy that sending uses, shown on "TabOrj"; the file replaces it
    // whenever there is one.
    if (auto file = readTargetFormFile(programState().targetFormFile))
        targetRows_ = std::move(file->rows);
    showDefinitionRows(panel_->targetList(), targetRows_);
}

} // namespace vesikon
