#include "MainWindow.h"

#include "Application.h"

#include "app/Errors.h"
#include "app/InstanceLink.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "app/ProgramState.h"
#include "app/Settings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesikon {
namespace {

QString resolutionText(double dpi)
{
    // "300" for 300.0: no needless decimals.
    return QString::number(dpi, 'g', 12);
}

} // namespace

MainWindow::MainWindow(std::optional<QString> startArgument, QWidget* parent)
    : QMainWindow(parent), startArgument_(std::move(startArgument))
{
    setObjectName(kMainWindowClassName.toString());
    setWindowTitle(kApplicationTitle.toString());
    buildWidgets();
    setStatusSink([this](const QString& text) { writeStatus(text); });
    runCreationSteps();
}

MainWindow::~MainWindow()
{
    setStatusSink({});
}

void MainWindow::buildWidgets()
{
    resize(781, 591);

    auto* toolBar = addToolBar(QStringLiteral("Araçlar"));
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setMovable(false);
    auto addButton = [&](const QString& name, const QString& caption, const QString& hint) {
        auto* button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(caption);
        button->setToolTip(hint);
        button->setAutoRaise(true);
        button->setMinimumSize(70, 27);
        toolBar->addWidget(button);
        return button;
    };
    auto* tara = addButton(QStringLiteral("SBTara"), QStringLiteral("&Tara"), QStringLiteral("Kimlik tarar"));
    addButton(QStringLiteral("SBKaydet"), QStringLiteral("&Kaydet"),
              QStringLiteral("Kaydedilen bilgileri kendi veritabanına kaydeder"));
    addButton(QStringLiteral("SBAktar"), QStringLiteral("&Aktar"), QStringLiteral("İstenilen Programa Aktarır"));
    auto* temizle = addButton(QStringLiteral("SBTemizle"), QStringLiteral("&Temizle"),
                              QStringLiteral("Yeni bir tarama için eski bilgilieri temizler"));
    connect(tara, &QToolButton::clicked, this, [this] { TaraAlgila(QString()); });
    connect(temizle, &QToolButton::clicked, this, [this] {
        BilgileriTemizle1Click();
        pages_->setCurrentIndex(0);
        writeScannerLine();
    });

    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar->addWidget(spacer);
    auto* switches = new QWidget(this);
    auto* switchLayout = new QVBoxLayout(switches);
    switchLayout->setContentsMargins(0, 0, 0, 0);
    switchLayout->setSpacing(0);
    fromFile_ = new QCheckBox(QStringLiteral("Dosyadan Seç"), switches);
    fromFile_->setObjectName(QStringLiteral("DEBUG"));
    fromFile_->setToolTip(QStringLiteral("Tarama yerine önceden yüklenmiş resmi dosyadan seçmenizi sağlar."));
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

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    status_ = new QLabel(QStringLiteral("..."), central);
    status_->setObjectName(QStringLiteral("LStatu"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setStyleSheet(QStringLiteral("color: maroon; font-family: 'Times New Roman'; "
                                          "font-size: 13px; font-weight: bold; font-style: italic;"));
    layout->addWidget(status_);

    pages_ = new QTabWidget(central);
    pages_->setObjectName(QStringLiteral("PC_Tarananlar"));
    auto makeSide = [&](const QString& tabName, const QString& caption, FieldPlace group,
                        FieldPlace bar, QLabel*& view) {
        auto* page = new QWidget(pages_);
        page->setObjectName(tabName);
        auto* row = new QHBoxLayout(page);
        auto* box = new QGroupBox(group == FieldPlace::FrontGroup ? QStringLiteral("Kimlik Belgesinin ")
                                                                  : QStringLiteral("Nüfusa Kayıtlı Olduğu"),
                                  page);
        auto* form = new QFormLayout(box);
        auto* right = new QVBoxLayout();
        view = new QLabel(page);
        view->setMinimumSize(320, 200);
        view->setAlignment(Qt::AlignCenter);
        right->addWidget(view, 1);
        auto* barLayout = new QHBoxLayout();
        right->addLayout(barLayout);
        for (const FieldInfo& info : readingFields()) {
            if (info.place != group && info.place != bar && !(group == FieldPlace::FrontGroup && info.place == FieldPlace::FrontTab))
                continue;
            auto* edit = new QLineEdit(page);
            edit->setObjectName(info.name.toString());
            edit->setReadOnly(info.readOnly);
            edits_[size_t(info.field)] = edit;
            if (info.place == bar) {
                barLayout->addWidget(edit);
            } else if (info.place == FieldPlace::FrontTab || !info.shown) {
                edit->setVisible(false);
            } else {
                form->addRow(info.label.toString(), edit);
            }
        }
        row->addWidget(box);
        row->addLayout(right, 1);
        pages_->addTab(page, caption);
    };
    makeSide(QStringLiteral("TAB_ONYUZ"), QStringLiteral("Ön Yüz"), FieldPlace::FrontGroup, FieldPlace::FrontBar,
             frontView_);
    makeSide(QStringLiteral("TAB_ARKAYUZ"), QStringLiteral("Arka Yüz"), FieldPlace::BackGroup, FieldPlace::BackBar,
             backView_);
    auto* debugPage = new QWidget(pages_);
    debugPage->setObjectName(QStringLiteral("TabKontrol"));
    auto* nullEdit = new QLineEdit(debugPage);
    nullEdit->setObjectName(QStringLiteral("EDIT_NULL"));
    nullEdit->setVisible(false);
    edits_[size_t(Field::EDIT_NULL)] = nullEdit;
    layout->addWidget(pages_, 1);
    setCentralWidget(central);

    // The edits show the reading; the clerk's typing goes back into it, so
    // every listener (the field checks, saving) sees one model.
    for (const FieldInfo& info : readingFields()) {
        QLineEdit* edit = edits_[size_t(info.field)];
        edit->setText(reading_.text(info.field));
        connect(edit, &QLineEdit::textEdited, this,
                [this, f = info.field](const QString& text) { reading_.setText(f, text); });
    }
    connect(&reading_, &Reading::textChanged, this, [this](Field f, const QString& text) {
        QLineEdit* edit = edits_[size_t(f)];
        if (edit->text() != text)
            edit->setText(text);
    });
    connect(&reading_, &Reading::markChanged, this, [this](Field f, bool marked) {
        edits_[size_t(f)]->setStyleSheet(marked ? QStringLiteral("background-color: #ffc0c0;") : QString());
    });

    auto* menu = menuBar()->addMenu(QStringLiteral("Tanımlamalar"));
    menu->setObjectName(QStringLiteral("Tanimlamalar1"));
    auto* close = menuBar()->addAction(QStringLiteral("Programı &Kapat"));
    connect(close, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::runCreationSteps()
{
    ProgramState& state = programState();
    // An error of a step ends the sequence; the window is still shown.
    try {
        state.workingFolder = programPath(QStringLiteral("temp/"));
        QDir().mkpath(state.workingFolder);

        state.showOriginal = isOn(AyarOku(keys::OrjinalResmiGoster));
        state.autoSend = isOn(AyarOku(keys::OtomatikFormaGonder));

        QString archive = AyarOku(keys::ArchivePath, programPath(QStringLiteral("Archive/")));
        if (isOn(AyarOku(keys::ArchiveDayFolders))) {
            const QDate today = QDate::currentDate();
            archive += QStringLiteral("%1/%2/%3/").arg(today.year()).arg(today.month()).arg(today.day());
        }
        if (archive.isEmpty())
            HataVer(QStringLiteral("Arşiv klasörü boş: \"ArchivePath\" ayarını düzeltiniz."));
        state.archiveFolder = archive;
        QDir().mkpath(archive);

        state.configFolder = programPath(QStringLiteral("Config/"));
        QDir().mkpath(state.configFolder);
        state.targetFormFile = state.configFolder + QStringLiteral("PostInfo2.cfg");

        frontImage_ = QImage();
        backImage_ = QImage();

        state.chosenScanner = AyarOku(keys::DefaultScanner);
        state.dateSeparator = AyarOku(keys::TarihAyiraci);
        state.scanResolution = toIntOr(AyarOku(keys::DefaultResolution), 300);

        const int w = toIntOr(AyarOku(keys::Width, QString::number(width())), width());
        const int h = toIntOr(AyarOku(keys::Height, QString::number(height())), height());
        resize(w, h);

        state.nationalityIntoBirthplace = isOn(AyarOku(keys::UyrukDogumYerine));

        if (startArgument_)
            TaraAlgila(*startArgument_);
    } catch (...) {
        showCurrentException();
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    writeScannerLine();
    pages_->setCurrentIndex(0);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!SoruSor(QStringLiteral("Program kapatılacak ; Emin misiniz ?"))) {
        event->ignore();
        return;
    }
    event->accept();
}

bool MainWindow::listenForHandOffs()
{
    instanceServer_ = std::make_unique<InstanceServer>([this](const QString& arg) { receiveHandOff(arg); });
    return instanceServer_->listen();
}

void MainWindow::TaraAlgila(const QString& param)
{
    if (instanceServer_)
        instanceServer_->beginRead();
    try {
        vesikon::TaraAlgila(*this, param);
    } catch (...) {
        if (instanceServer_)
            instanceServer_->endRead();
        throw;
    }
    if (instanceServer_)
        instanceServer_->endRead();
}

void MainWindow::receiveHandOff(const QString& argument)
{
    if (isMinimized())
        showNormal();
    try {
        TaraAlgila(argument);
    } catch (...) {
        showCurrentException();
        return;
    }
    raise();
    activateWindow();
}

void MainWindow::BilgileriTemizle1Click()
{
    frontImage_ = QImage();
    backImage_ = QImage();
    frontView_->clear();
    backView_->clear();
    reading_.clear();
    StatuYaz(QString());
}

QString MainWindow::scannerLine() const
{
    const ProgramState& state = programState();
    return QStringLiteral("Seçili Tarayıcı : ") + state.chosenScanner + QStringLiteral(" Çözünürlük : ") +
           resolutionText(state.scanResolution);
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
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        HataVer(QStringLiteral("Resim dosyası okunamadı: %1 (%2)").arg(path, reader.errorString()));
    workingImage_ = std::move(image);
    return true;
}

bool MainWindow::frontViewEmpty() const
{
    return frontImage_.isNull();
}

void MainWindow::showWorkingImageInFront()
{
    frontImage_ = workingImage_;
    frontView_->setPixmap(QPixmap::fromImage(frontImage_).scaled(frontView_->size(), Qt::KeepAspectRatio,
                                                                  Qt::SmoothTransformation));
    frontView_->repaint();
}

void MainWindow::restoreCursor()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace vesikon
