// SPDX-License-Identifier: Apache-2.0
#include "CardDesigner.h"

#include "Application.h"
#include "DeskButtons.h"
#include "app/Errors.h"
#include "app/Messages.h"
#include "app/ProgramFolder.h"
#include "report/CardPictures.h"
#include "report/ReportPainter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace vesikon {
namespace {

// Grey around the paper, so that its edge shows.
constexpr int kBorder = 16;
// How far the mouse may miss an object or a handle, in screen pixels.
constexpr double kGrip = 4;
// The arrow keys' step and the mouse's grid, in mm.
constexpr double kKeyStep = 1.0;
constexpr double kMouseGrid = 0.5;

double snapped(double mm)
{
    return std::round(mm / kMouseGrid) * kMouseGrid;
}

QString millimetres(double value)
{
    return QLocale().toString(value, 'f', value == std::round(value) ? 0 : 1);
}

const std::pair<const char16_t*, Qt::Alignment> kAlignments[] = {
    {u"Sola", Qt::AlignLeft},
    {u"Ortaya", Qt::AlignHCenter},
    {u"Sağa", Qt::AlignRight},
};

} // namespace

// --- the page --------------------------------------------------------------

DesignPage::DesignPage(ReportDesign& design, QWidget* parent) : QWidget(parent), design_(design)
{
    setObjectName(QStringLiteral("Sayfa"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(p);
}

void DesignPage::setZoom(int percent)
{
    zoom_ = std::clamp(percent, 25, 400);
    resize(sizeHint());
    updateGeometry();
    update();
}

double DesignPage::pixelsPerMm() const
{
    return logicalDpiX() / 25.4 * zoom_ / 100.0;
}

double DesignPage::tolerance() const
{
    return kGrip / pixelsPerMm();
}

QPoint DesignPage::widgetPoint(QPointF paper) const
{
    return (paper * pixelsPerMm() + QPointF(kBorder, kBorder)).toPoint();
}

QPointF DesignPage::paperPoint(QPointF widget) const
{
    return (widget - QPointF(kBorder, kBorder)) / pixelsPerMm();
}

QSize DesignPage::sizeHint() const
{
    const ReportPage& page = design_.page();
    QSizeF paper(page.width, page.height);
    if (page.orientation == QPageLayout::Landscape)
        paper.transpose();
    return (paper * pixelsPerMm()).toSize() + QSize(2 * kBorder, 2 * kBorder);
}

void DesignPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSize paper = sizeHint() - QSize(2 * kBorder, 2 * kBorder);
    painter.fillRect(QRect(QPoint(kBorder, kBorder), paper), Qt::white);
    painter.translate(kBorder, kBorder);
    const double zoom = zoom_ / 100.0;
    painter.scale(zoom, zoom);
    paintGuides(painter);
    paintPage(painter, design_.page(), placeholderValues(design_.report()));
    paintSelection(painter);
}

void DesignPage::paintGuides(QPainter& painter) const
{
    // In the painter's units: the screen's pixels at 100 %.
    const double unit = logicalDpiX() / 25.4;
    const ReportPage& page = design_.page();
    painter.save();
    QSizeF paper(page.width, page.height);
    if (page.orientation == QPageLayout::Landscape)
        paper.transpose();
    painter.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 0, Qt::DotLine));
    painter.drawRect(QRectF(page.marginLeft * unit, page.marginTop * unit,
                            (paper.width() - page.marginLeft - page.marginRight) * unit,
                            (paper.height() - page.marginTop - page.marginBottom) * unit));
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    for (const ReportBand& band : page.bands) {
        const QRectF r(page.marginLeft * unit, (page.marginTop + band.top) * unit,
                       (paper.width() - page.marginLeft - page.marginRight) * unit,
                       band.height * unit);
        painter.setPen(QPen(QColor(0x70, 0x9c, 0xd8), 0, Qt::DashLine));
        painter.drawRect(r);
        painter.setPen(QColor(0x70, 0x9c, 0xd8));
        painter.drawText(r.adjusted(2, 0, -2, -1), Qt::AlignRight | Qt::AlignBottom, band.name);
    }
    painter.restore();
}

void DesignPage::paintSelection(QPainter& painter) const
{
    const ReportObject* o = design_.selectedObject();
    if (!o)
        return;
    const double unit = logicalDpiX() / 25.4;
    const QRectF box = design_.paperBox(design_.selected());
    const QRectF r(box.x() * unit, box.y() * unit, box.width() * unit, box.height() * unit);
    painter.save();
    const QColor blue(0x1e, 0x64, 0xc8);
    QList<QPointF> handles;
    if (o->kind == ObjectKind::Line) {
        handles = {r.topLeft(), r.bottomRight()};
    } else {
        painter.setPen(QPen(blue, 0, Qt::DashLine));
        painter.drawRect(r.normalized());
        const QRectF n = r.normalized();
        handles = {n.topLeft(), n.topRight(), n.bottomLeft(), n.bottomRight(),
                   QPointF(n.center().x(), n.top()), QPointF(n.center().x(), n.bottom()),
                   QPointF(n.left(), n.center().y()), QPointF(n.right(), n.center().y())};
    }
    const double half = 3.0 * 100.0 / zoom_;
    painter.setPen(QPen(blue, 0));
    painter.setBrush(Qt::white);
    for (const QPointF& h : handles)
        painter.drawRect(QRectF(h.x() - half, h.y() - half, 2 * half, 2 * half));
    painter.restore();
}

void DesignPage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const QPointF at = paperPoint(event->position());
    DragHandle handle = design_.handleAt(at, tolerance());
    if (handle == DragHandle::None) {
        const ObjectRef hit = design_.objectAt(at, tolerance());
        design_.select(hit);
        handle = hit.isValid() ? DragHandle::Move : DragHandle::None;
    }
    pressedAt_ = at;
    design_.beginDrag(handle);
    update();
    emit edited();
}

void DesignPage::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = paperPoint(event->position());
    if (!design_.dragging()) {
        switch (design_.handleAt(at, tolerance())) {
        case DragHandle::Move:
            setCursor(Qt::SizeAllCursor);
            break;
        case DragHandle::Left:
        case DragHandle::Right:
            setCursor(Qt::SizeHorCursor);
            break;
        case DragHandle::Top:
        case DragHandle::Bottom:
            setCursor(Qt::SizeVerCursor);
            break;
        case DragHandle::TopLeft:
        case DragHandle::BottomRight:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case DragHandle::TopRight:
        case DragHandle::BottomLeft:
            setCursor(Qt::SizeBDiagCursor);
            break;
        case DragHandle::None:
            unsetCursor();
            break;
        }
        return;
    }
    const QPointF delta = at - pressedAt_;
    design_.dragTo(QPointF(snapped(delta.x()), snapped(delta.y())));
    update();
    emit edited();
}

void DesignPage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    design_.endDrag();
    emit edited();
}

void DesignPage::keyPressEvent(QKeyEvent* event)
{
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left:
        step = {-kKeyStep, 0};
        break;
    case Qt::Key_Right:
        step = {kKeyStep, 0};
        break;
    case Qt::Key_Up:
        step = {0, -kKeyStep};
        break;
    case Qt::Key_Down:
        step = {0, kKeyStep};
        break;
    case Qt::Key_Delete:
        if (design_.removeSelected()) {
            update();
            emit edited();
        }
        return;
    default:
        return QWidget::keyPressEvent(event);
    }
    const bool changed = event->modifiers() & Qt::ShiftModifier
                             ? design_.resizeBy(QSizeF(step.x(), step.y()))
                             : design_.moveBy(step);
    if (changed) {
        update();
        emit edited();
    }
}

// --- the window ----------------------------------------------------------

CardDesigner::CardDesigner(Report report, QString path, QStringList columns, QWidget* parent)
    : QDialog(parent), design_(std::move(report)), path_(std::move(path))
{
    setObjectName(QStringLiteral("frDesign"));
    setWindowTitle(QStringLiteral("Kayıt Kartı Tasarımı"));
    setModal(true);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("Araclar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fields_ = new QComboBox(this);
    fields_->setObjectName(QStringLiteral("Alanlar"));
    fields_->addItems(columns);
    fields_->setToolTip(QStringLiteral("Karta eklenecek alan"));
    pages_ = new QComboBox(this);
    pages_->setObjectName(QStringLiteral("Sayfalar"));
    buildToolBar(bar);

    page_ = new DesignPage(design_, this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("SayfaAlani"));
    scroll->setWidget(page_);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setBackgroundRole(QPalette::Dark);
    page_->resize(page_->sizeHint());
    connect(page_, &DesignPage::edited, this, &CardDesigner::refresh);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(buildProperties());
    layout->addWidget(scroll, 1);
    resize(1000, 760);
    refresh();
    page_->setFocus();
}

CardDesigner::~CardDesigner() = default;

void CardDesigner::buildToolBar(QToolBar* bar)
{
    auto add = [&](const char* name, const QString& text, const QString& tip, auto slot) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, [this, slot] {
            try {
                slot();
            } catch (...) {
                showCurrentException();
            }
        });
        return a;
    };
    QAction* saveAction = add("Kaydet", QStringLiteral("Kaydet"),
                              QStringLiteral("Kartı rapor dosyasına kaydet (Ctrl+S)"), [this] { save(); });
    saveAction->setIcon(deskIcon(u"document-save"));
    saveAction->setShortcut(QKeySequence::Save);
    undo_ = add("GeriAl", QStringLiteral("Geri Al"), QStringLiteral("Son değişikliği geri al (Ctrl+Z)"),
                [this] {
                    design_.undo();
                    page_->resize(page_->sizeHint());
                    refresh();
                });
    undo_->setShortcut(QKeySequence::Undo);
    remove_ = add("Sil", QStringLiteral("Sil"), QStringLiteral("Seçili nesneyi sil (Delete)"),
                  [this] { apply([this] { return design_.removeSelected(); }); });
    remove_->setIcon(deskIcon(u"edit-delete"));
    bar->addSeparator();
    add("YaziEkle", QStringLiteral("Yazı Ekle"), QStringLiteral("Sabit bir yazı ekle"), [this] {
        apply([this] {
            design_.addText(newObjectPlace(), QStringLiteral("Yazı"));
            return true;
        });
    });
    bar->addWidget(fields_);
    add("AlanEkle", QStringLiteral("Alan Ekle"),
        QStringLiteral("Misafirin seçili alanını basan bir yazı ekle"), [this] { addField(); });
    add("CizgiEkle", QStringLiteral("Çizgi Ekle"), QStringLiteral("Yatay bir çizgi ekle"), [this] {
        apply([this] {
            design_.addLine(newObjectPlace());
            return true;
        });
    });
    add("ResimEkle", QStringLiteral("Resim Ekle"), QStringLiteral("Bir resim dosyası ekle"),
        [this] { addImage(); });
    bar->addSeparator();
    add("SayfaEkle", QStringLiteral("Sayfa Ekle"),
        QStringLiteral("A4 dikey, 10 mm kenar boşluklu yeni bir sayfa ekle"), [this] {
            apply([this] {
                design_.addPage();
                return true;
            });
        });
    bar->addWidget(pages_);
    connect(pages_, &QComboBox::activated, this, [this](int index) {
        design_.showPage(index);
        page_->resize(page_->sizeHint());
        refresh();
    });
    bar->addSeparator();
    auto* zoom = new QComboBox(this);
    zoom->setObjectName(QStringLiteral("Yakinlik"));
    for (int percent : {50, 75, 100, 125, 150, 200})
        zoom->addItem(QStringLiteral("%%1").arg(percent), percent);
    zoom->setCurrentIndex(2);
    zoom->setToolTip(QStringLiteral("Yakınlaştırma"));
    bar->addWidget(zoom);
    connect(zoom, &QComboBox::activated, this,
            [this, zoom](int index) { page_->setZoom(zoom->itemData(index).toInt()); });
    bar->addSeparator();
    add("Kapat", QStringLiteral("Kapat"), QStringLiteral("Tasarımı kapat"), [this] { reject(); });
}

QWidget* CardDesigner::buildProperties()
{
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    text_ = new QLineEdit(box);
    text_->setObjectName(QStringLiteral("Metin"));
    text_->setToolTip(QStringLiteral("Seçili yazının metni; [frDB.\"ALAN\"] misafirin değerini basar"));
    font_ = new QComboBox(box);
    font_->setObjectName(QStringLiteral("YaziTipi"));
    font_->setEditable(true);
    font_->addItems(QFontDatabase::families());
    font_->setMinimumContentsLength(14);
    font_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    size_ = new QSpinBox(box);
    size_->setObjectName(QStringLiteral("Boyut"));
    size_->setRange(4, 200);
    size_->setSuffix(QStringLiteral(" px"));
    bold_ = new QCheckBox(QStringLiteral("Kalın"), box);
    bold_->setObjectName(QStringLiteral("Kalin"));
    align_ = new QComboBox(box);
    align_->setObjectName(QStringLiteral("Hizalama"));
    for (const auto& [name, alignment] : kAlignments)
        align_->addItem(QString::fromUtf16(name));
    place_ = new QLabel(box);
    place_->setObjectName(QStringLiteral("Konum"));
    // Wide enough for any place on the page, so that the row stands still
    // while the selection changes.
    place_->setMinimumWidth(place_->fontMetrics().horizontalAdvance(
        QStringLiteral("Picture100  X 188,5 mm, Y 277,5 mm, 188,5 × 277,5 mm")));

    row->addWidget(new QLabel(QStringLiteral("Metin:"), box));
    row->addWidget(text_, 1);
    row->addWidget(new QLabel(QStringLiteral("Yazı tipi:"), box));
    row->addWidget(font_);
    row->addWidget(size_);
    row->addWidget(bold_);
    row->addWidget(align_);
    row->addWidget(place_);

    connect(text_, &QLineEdit::editingFinished, this,
            [this] { apply([this] { return design_.setText(text_->text()); }); });
    connect(font_, &QComboBox::textActivated, this,
            [this](const QString& family) { apply([&] { return design_.setFontFamily(family); }); });
    connect(size_, &QSpinBox::valueChanged, this,
            [this](int pixels) { apply([&] { return design_.setFontPixels(pixels); }); });
    connect(bold_, &QCheckBox::toggled, this,
            [this](bool bold) { apply([&] { return design_.setBold(bold); }); });
    connect(align_, &QComboBox::activated, this, [this](int index) {
        apply([&] { return design_.setAlignment(kAlignments[index].second); });
    });
    return box;
}

template <typename Change> void CardDesigner::apply(Change&& change)
{
    if (change())
        page_->update();
    refresh();
}

void CardDesigner::refresh()
{
    const ReportObject* o = design_.selectedObject();
    const bool isText = o && o->kind == ObjectKind::Text;
    {
        const QSignalBlocker b1(text_), b2(font_), b3(size_), b4(bold_), b5(align_);
        text_->setText(isText ? o->text : QString());
        font_->setCurrentText(isText ? o->fontFamily : QString());
        size_->setValue(isText ? o->fontPixels : 13);
        bold_->setChecked(isText && o->bold);
        int align = 0;
        for (int i = 0; isText && i < int(std::size(kAlignments)); ++i)
            if (o->alignment & kAlignments[i].second)
                align = i;
        align_->setCurrentIndex(align);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{text_, font_, size_, bold_, align_})
        w->setEnabled(isText);
    if (o) {
        const QRectF box = design_.paperBox(design_.selected());
        place_->setText(QStringLiteral("%1  X %2 mm, Y %3 mm, %4 × %5 mm")
                            .arg(o->name, millimetres(box.x()), millimetres(box.y()),
                                 millimetres(box.width()), millimetres(box.height())));
    } else {
        place_->setText(QStringLiteral("Nesne seçili değil"));
    }
    undo_->setEnabled(design_.canUndo());
    remove_->setEnabled(o != nullptr);
    {
        const QSignalBlocker b(pages_);
        pages_->clear();
        for (size_t i = 0; i < design_.report().pages.size(); ++i)
            pages_->addItem(QStringLiteral("Sayfa %1").arg(i + 1));
        pages_->setCurrentIndex(design_.pageIndex());
    }
    page_->resize(page_->sizeHint());
    page_->update();
    setWindowTitle(QStringLiteral("Kayıt Kartı Tasarımı%1").arg(design_.isModified() ? u" *" : u""));
}

QPointF CardDesigner::newObjectPlace() const
{
    // Below the selected object, or at the top of the printable area.
    if (design_.selectedObject()) {
        const QRectF box = design_.paperBox(design_.selected()).normalized();
        return QPointF(box.left(), box.bottom() + 3);
    }
    return QPointF(design_.page().marginLeft, design_.page().marginTop);
}

void CardDesigner::addField()
{
    const QString column = fields_->currentText();
    if (column.isEmpty())
        return;
    apply([&] {
        design_.addField(newObjectPlace(), column);
        return true;
    });
}

void CardDesigner::addImage()
{
    const QString chosen = dialogs().openImageFile(programFolder());
    if (chosen.isEmpty())
        return;
    // The card keeps its pictures in the program folder, named by their
    // place there, so that the card goes along when the folder moves; a
    // picture from elsewhere is copied in.
    const QString file = adoptCardPicture(chosen);
    apply([&] {
        design_.addImage(newObjectPlace(), file);
        return true;
    });
}

bool CardDesigner::save()
{
    try {
        design_.save(path_);
    } catch (const EException& e) {
        ShowMessage(QStringLiteral("Kayıt kartı kaydedilemedi; dosyadaki kart olduğu gibi duruyor.\n%1")
                        .arg(e.message()));
        return false;
    }
    StatuYaz(QStringLiteral("Kayıt kartı kaydedildi: %1").arg(path_));
    refresh();
    return true;
}

void CardDesigner::reject()
{
    if (design_.isModified()) {
        switch (dialogs().ask(QStringLiteral("Kayıt kartındaki değişiklikler kaydedilsin mi?"))) {
        case UserDialogs::Answer::Yes:
            if (!save())
                return;
            break;
        case UserDialogs::Answer::No:
            break;
        case UserDialogs::Answer::Cancel:
            return;
        }
    }
    QDialog::reject();
}

void designCard(QWidget* parent, const Report& report, const QString& path,
                const QStringList& columns)
{
    CardDesigner designer(report, path, columns, parent);
    designer.exec();
}

} // namespace vesikon
