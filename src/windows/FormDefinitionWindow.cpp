// SPDX-License-Identifier: Apache-2.0
#include "FormDefinitionWindow.h"

#include "Application.h"
#include "ControlFramer.h"
#include "FrameOverlay.h"
#include "app/Errors.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "transfer/DesktopThread.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtEndian>

namespace vesikon {
namespace {

// The cross-hairs of the target symbol.
QPixmap targetPicture()
{
    QPixmap picture(19, 19);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.drawEllipse(QRectF(2.5, 2.5, 14, 14));
    p.setPen(QPen(Qt::darkRed, 1));
    p.drawEllipse(QRectF(6.5, 6.5, 6, 6));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(9.5, 0), QPointF(9.5, 6));
    p.drawLine(QPointF(9.5, 13), QPointF(9.5, 19));
    p.drawLine(QPointF(0, 9.5), QPointF(6, 9.5));
    p.drawLine(QPointF(13, 9.5), QPointF(19, 9.5));
    return picture;
}

// An X cursor file: "Xcur", a table of contents, and image chunks of ARGB
// pixels with their hot spot; the image nearest to 32 pixels is taken.
std::optional<QCursor> readXcursor(const QByteArray& data)
{
    auto u32 = [&](qsizetype at) -> quint32 {
        return at + 4 <= data.size() ? qFromLittleEndian<quint32>(data.constData() + at) : 0;
    };
    if (!data.startsWith("Xcur"))
        return std::nullopt;
    const quint32 header = u32(4);
    const quint32 count = u32(12);
    constexpr quint32 kImageType = 0xfffd0002;
    qsizetype best = -1;
    quint32 bestDistance = ~0u;
    for (quint32 i = 0; i < count && i < 1024; ++i) {
        const qsizetype entry = qsizetype(header) + qsizetype(i) * 12;
        if (u32(entry) != kImageType)
            continue;
        const quint32 size = u32(entry + 4);
        const quint32 distance = size > 32 ? size - 32 : 32 - size;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = qsizetype(u32(entry + 8));
        }
    }
    if (best < 0)
        return std::nullopt;
    const quint32 width = u32(best + 16), height = u32(best + 20);
    const quint32 hotX = u32(best + 24), hotY = u32(best + 28);
    const qsizetype pixels = best + 36;
    if (width == 0 || height == 0 || width > 256 || height > 256 ||
        pixels + qsizetype(width * height * 4) > data.size())
        return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    for (quint32 y = 0; y < height; ++y) {
        for (quint32 x = 0; x < width; ++x)
            image.setPixel(int(x), int(y), u32(pixels + qsizetype((y * width + x) * 4)));
    }
    return QCursor(QPixmap::fromImage(image), int(std::min(hotX, width - 1)),
                   int(std::min(hotY, height - 1)));
}

QString definitionFile()
{
    const QString configured = programState().targetFormFile;
    return configured.isEmpty() ? programPath(QStringLiteral("Config/PostInfo2.cfg")) : configured;
}

// A Windows cursor keeps its hot spot in its directory entry.
QPoint windowsCursorHotSpot(const QByteArray& data)
{
    auto u16 = [&](int at) { return int(uchar(data.at(at))) | int(uchar(data.at(at + 1))) << 8; };
    if (data.size() < 14 || u16(2) != 2)
        return {-1, -1};
    return {u16(10), u16(12)};
}

} // namespace

// --- the target symbol ------------------------------------------------------

TargetSymbol::TargetSymbol(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("Image1"));
    setFixedSize(19, 19);
    setPixmap(targetPicture());
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Hedefi sürükleyip aktarılacak alanın üzerine bırakınız"));
}

void TargetSymbol::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press grabs the pointer: every move and the release come here,
    // wherever on the screen the pointer is.
    dragging_ = true;
    QApplication::setOverrideCursor(dragCursor_);
    grabMouse();
}

void TargetSymbol::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        emit moved(event->globalPosition().toPoint());
}

void TargetSymbol::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    dragging_ = false;
    releaseMouse();
    QApplication::restoreOverrideCursor();
    emit dropped(event->globalPosition().toPoint());
}

// --- the window -------------------------------------------------------------

FormDefinitionWindow::FormDefinitionWindow(DesktopThread& desktop, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                          Qt::WindowTitleHint),
      desktop_(desktop), definition_(AyarOku(keys::AktarilacakFormAdi),
                                     AyarOku(keys::AktarilacakFormClass), definitionFile())
{
    setObjectName(QStringLiteral("FFormAyar"));
    setWindowTitle(QStringLiteral("Form Ayarla"));
    resize(426, 305);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(buildCaptions());
    layout->addLayout(buildMessageRow());
    layout->addWidget(buildList(), 1);
    layout->addLayout(buildButtons());
    connectParts();

    refresh();
    message_->setText(definition_.message());
}

QWidget* FormDefinitionWindow::buildCaptions()
{
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto* topGrid = new QGridLayout(top);
    topGrid->setContentsMargins(4, 2, 4, 2);
    topGrid->setVerticalSpacing(2);
    auto caption = [&](const QString& text, int row, const char* name) {
        auto* label = new QLabel(text, top);
        label->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
        topGrid->addWidget(label, row, 0);
        auto* value = new QLabel(top);
        value->setObjectName(QLatin1String(name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        topGrid->addWidget(value, row, 1);
        return value;
    };
    title_ = caption(QStringLiteral("Ana Pencere"), 0, "LAnaPencere");
    class_ = caption(QStringLiteral("Class"), 1, "LClass");
    topGrid->setColumnStretch(1, 1);
    return top;
}

QLayout* FormDefinitionWindow::buildMessageRow()
{
    auto* messageRow = new QHBoxLayout;
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("LMesaj"));
    message_->setWordWrap(true);
    messageRow->addWidget(message_, 1);
    symbol_ = new TargetSymbol(this);
    symbol_->setDragCursor(loadDragCursor());
    messageRow->addWidget(symbol_, 0, Qt::AlignRight | Qt::AlignVCenter);
    return messageRow;
}

QWidget* FormDefinitionWindow::buildList()
{
    list_ = new QTableWidget(0, 2, this);
    list_->setObjectName(QStringLiteral("VLE"));
    list_->setHorizontalHeaderLabels(
        {QStringLiteral("Aktarılacak  Bilgi"), QStringLiteral("Aktarılacak  Yer")});
    list_->setColumnWidth(0, 180);
    list_->setColumnWidth(1, 240);
    list_->horizontalHeader()->setStretchLastSection(true);
    // The second column ends at the window's edge: nothing to scroll to.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->verticalHeader()->setVisible(false);
    list_->verticalHeader()->setDefaultSectionSize(18);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    return list_;
}

QLayout* FormDefinitionWindow::buildButtons()
{
    auto* buttons = new QHBoxLayout;
    clear_ = new QPushButton(QStringLiteral("Temizle"), this);
    clear_->setObjectName(QStringLiteral("BTemizle"));
    cancel_ = new QPushButton(QStringLiteral("Vazgeç"), this);
    cancel_->setObjectName(QStringLiteral("BVazgec"));
    save_ = new QPushButton(QStringLiteral("Kaydet"), this);
    save_->setObjectName(QStringLiteral("BKaydet"));
    for (QPushButton* b : {clear_, cancel_, save_})
        b->setAutoDefault(false);
    buttons->addWidget(clear_);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    return buttons;
}

void FormDefinitionWindow::connectParts()
{
    connect(clear_, &QPushButton::clicked, this, [this] { clearClicked(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] { saveClicked(); });
    // Our own windows wear no frame: a drop on them changes nothing.
    framer_ = new ControlFramer(desktop_, {}, this);
    connect(symbol_, &TargetSymbol::moved, this, &FormDefinitionWindow::moveOver);
    connect(symbol_, &TargetSymbol::dropped, this, &FormDefinitionWindow::dropAt);
    connect(list_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0 && row != definition_.selectedRow()) {
            definition_.selectRow(row);
            message_->setText(definition_.message());
        }
    });
}

FormDefinitionWindow::~FormDefinitionWindow()
{
    frameOverlay().unmark();
}

void FormDefinitionWindow::kur()
{
    frameOverlay().unmark();
}

void FormDefinitionWindow::refresh()
{
    title_->setText(definition_.title());
    class_->setText(definition_.windowClass());
    showDefinitionRows(list_, definition_.rows());
    const QSignalBlocker quiet(list_);
    list_->setCurrentCell(definition_.selectedRow(), 0);
}

void FormDefinitionWindow::moveOver(const QPoint& globalPos)
{
    framer_->moveTo(globalPos);
}

void FormDefinitionWindow::dropAt(const QPoint& globalPos)
{
    framer_->stop();
    // A drop on one of our own windows (this one) changes nothing.
    if (ownWidgetAt(globalPos))
        return;
    try {
        const std::optional<ControlHit> hit =
            desktop_.run([&](OtherWindows& windows) { return windows.controlAt(globalPos); });
        switch (definition_.drop(hit)) {
        case FormDefinition::Drop::Stored:
            break;
        case FormDefinition::Drop::Unreachable:
            message_->setText(QStringLiteral(
                "Bu pencerenin denetimlerine ulaşılamıyor ; program erişilebilirlik desteğiyle "
                "açılmalıdır"));
            return;
        case FormDefinition::Drop::NoControl:
            message_->setText(QStringLiteral("Bırakılan yerde aktarılabilecek bir alan yok"));
            return;
        case FormDefinition::Drop::OtherWindow:
            ShowMessage(FormDefinition::otherWindowMessage());
            return;
        }
    } catch (const EException& e) {
        ShowMessage(e.message());
        return;
    }
    refresh();
    message_->setText(definition_.message());
}

void FormDefinitionWindow::saveClicked()
{
    if (!SoruSor(FormDefinition::saveQuestion()))
        return;
    // The settings first: a definition file that cannot be written leaves
    // them written, and the window open with the error.
    AyarYaz(keys::AktarilacakFormAdi, definition_.title());
    AyarYaz(keys::AktarilacakFormClass, definition_.windowClass());
    try {
        definition_.save();
    } catch (const EException& e) {
        ShowMessage(e.message());
        return;
    }
    accept();
}

void FormDefinitionWindow::clearClicked()
{
    if (!SoruSor(FormDefinition::clearQuestion()))
        return;
    definition_.clear();
    refresh();
    message_->setText(definition_.message());
}

QCursor FormDefinitionWindow::loadDragCursor()
{
    for (const char* name : {"config/cursor1.cur", "Config/cursor1.cur"}) {
        QFile file(programPath(QLatin1String(name)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray data = file.read(4 << 20);
        if (auto cursor = readXcursor(data))
            return *cursor;
        QImage image;
        if (image.loadFromData(data) || image.loadFromData(data, "CUR") ||
            image.loadFromData(data, "ICO")) {
            const QPoint hot = windowsCursorHotSpot(data);
            return QCursor(QPixmap::fromImage(image), hot.x(), hot.y());
        }
    }
    return QCursor(Qt::BlankCursor);
}

void showDefinitionRows(QTableWidget* table, const TargetFormRows& rows)
{
    table->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const TargetFormRow& row = rows[size_t(i)];
        for (int column = 0; column < 2; ++column) {
            QTableWidgetItem* item = table->item(i, column);
            if (!item) {
                item = new QTableWidgetItem;
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                table->setItem(i, column, item);
            }
            item->setText(column == 0 ? row.key : row.target);
        }
    }
}

void openFormDefinition(QWidget* mainWindow, DesktopThread& desktop)
{
    FormDefinitionWindow window(desktop);
    if (mainWindow)
        mainWindow->hide();
    window.kur();
    window.exec();
    if (mainWindow)
        mainWindow->show();
}

} // namespace vesikon
