// SPDX-License-Identifier: Apache-2.0
#include "ScanSettings.h"
#include "CardTemplateWindow.h"

#include "Application.h"
#include "DeskButtons.h"
#include "ImageView.h"
#include "acquire/ImageFiles.h"
#include "acquire/Scanner.h"
#include "app/Errors.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "app/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesikon {
namespace {

QString configFolder()
{
    return programPath(QStringLiteral("Config/"));
}

} // namespace

CardTemplateWindow::CardTemplateWindow(std::function<void()> openSettings, QWidget* parent)
    : QDialog(parent), openSettings_(std::move(openSettings))
{
    setObjectName(QStringLiteral("FKimlikTanit"));
    setWindowTitle(QStringLiteral("FKimlikTanit"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QWidget(this);
    top->setFixedHeight(41);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(8, 4, 8, 4);
    topRow->addWidget(new QLabel(QStringLiteral("Form Adı"), top));
    formName_ = new QLineEdit(top);
    formName_->setObjectName(QStringLiteral("EFormAdi"));
    formName_->setFixedWidth(240);
    topRow->addWidget(formName_);
    auto* load = new QToolButton(top);
    load->setObjectName(QStringLiteral("SBLoad"));
    load->setIcon(deskIcon(u"document-open"));
    load->setToolTip(QStringLiteral("Kayıtlı bir şablonu yükler"));
    connect(load, &QToolButton::clicked, this, [this] { guarded([this] { SBLoadClick(); }); });
    topRow->addWidget(load);
    topRow->addStretch();
    layout->addWidget(top);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(4);
    list_ = new QTableWidget(0, 2, this);
    list_->setObjectName(QStringLiteral("VLE"));
    list_->setFixedWidth(296);
    list_->setHorizontalHeaderLabels(
        {QStringLiteral("Aktarılacak  Bilgi"), QStringLiteral("Aktarılacak  Yer")});
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(18);
    list_->setColumnWidth(0, 120);
    middle->addWidget(list_);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    front_ = new ImageView(pages_);
    front_->setObjectName(QStringLiteral("IMAGE_ON"));
    back_ = new ImageView(pages_);
    back_->setObjectName(QStringLiteral("IMAGE_ARKA"));
    pages_->addTab(front_, QStringLiteral("Ön Yüz"));
    pages_->addTab(back_, QStringLiteral("Arka Yüz"));
    middle->addWidget(pages_, 1);
    layout->addLayout(middle, 1);

    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(41);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(8, 4, 8, 4);
    auto button = [&](const QString& caption, const char* name, auto action) {
        auto* b = new QPushButton(caption, bottom);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, action] { guarded(action); });
        bottomRow->addWidget(b);
    };
    button(QStringLiteral("Temizle"), "SBTemizle", [this] { TemizleClick(); });
    button(QStringLiteral("Kaydet"), "SBKaydet", [this] { KaydetClick(); });
    button(QStringLiteral("Tara"), "SBTara", [this] { TaraClick(); });
    button(QStringLiteral("Dosyadan Yükle"), "SBDosyadanYukle", [this] { DosyadanYukleClick(); });
    bottomRow->addStretch();
    button(QStringLiteral("Kapat"), "SBKapat", [this] { reject(); });
    layout->addWidget(bottom);

    setRows(initialTemplateRows());
    resize(777, 464);
}

template <typename Work> void CardTemplateWindow::guarded(Work&& work)
{
    try {
        work();
    } catch (...) {
        showCurrentException();
    }
}

TemplateRows CardTemplateWindow::rows() const
{
    TemplateRows rows;
    rows.reserve(list_->rowCount());
    for (int r = 0; r < list_->rowCount(); ++r) {
        auto text = [&](int column) {
            const QTableWidgetItem* item = list_->item(r, column);
            return item ? item->text() : QString();
        };
        rows.append({text(0), text(1)});
    }
    return rows;
}

void CardTemplateWindow::setRows(const TemplateRows& rows)
{
    list_->setRowCount(0);
    list_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        // The keys name the reading fields; only the values are the clerk's.
        auto* key = new QTableWidgetItem(rows[r].key);
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        list_->setItem(r, 0, key);
        list_->setItem(r, 1, new QTableWidgetItem(rows[r].value));
    }
}

ImageView* CardTemplateWindow::activeView() const
{
    return pages_->currentWidget() == back_ ? back_ : front_;
}

void CardTemplateWindow::fitBoth()
{
    front_->fit();
    back_->fit();
}

void CardTemplateWindow::TemizleClick()
{
    if (!SoruSor(QStringLiteral(" Form Tanımlarınız Silinecektir ; Emin misiniz ?")))
        return;
    TemplateRows fresh;
    appendMissingFieldRows(fresh);
    setRows(fresh);
}

void CardTemplateWindow::KaydetClick()
{
    const QString name = formName_->text();
    if (const QString problem = formNameProblem(name); !problem.isEmpty())
        HataVer(problem);
    if (!SoruSor(QStringLiteral("Ayarları Kaydetmek İstiyor musunuz ?")))
        return;
    saveCardTemplate(configFolder(), name, rows(), front_->image(), back_->image());
}

void CardTemplateWindow::TaraClick()
{
    ImageView* view = activeView();
    QImage image = view->image();
    ScanOptions options = scanOptionsFromSettings();
    options.caller = ScanCaller::CardTemplate;
    options.openSettings = openSettings_;
    options.whileWaiting = [] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    if (!TaraIsle(image, options))
        return;
    view->setImage(image);
    view->fit();
}

void CardTemplateWindow::DosyadanYukleClick()
{
    const QString path = dialogs().openImageFile(AyarOku(keys::ResimKlasoru));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    const QImage image = loadImageFile(path);
    activeView()->setImage(image);
    fitBoth();
}

void CardTemplateWindow::SBLoadClick()
{
    const QString path = dialogs().openFileIn(QStringLiteral("Kart Şablonu Aç"), configFolder(),
                                              QStringLiteral("Kart şablonları (*.tnm)"));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    setRows(loadTemplateList(path));
    const TemplateImages images = loadTemplateImages(templateBase(path));
    // What could be read is shown; what could not is named.
    front_->setImage(images.front);
    back_->setImage(images.back);
    fitBoth();
    if (!images.problems.isEmpty())
        HataVer(images.problems.join(u'\n'));
}

} // namespace vesikon
