// SPDX-License-Identifier: Apache-2.0
#include "GuestWindow.h"

#include "Application.h"
#include "CardDesigner.h"
#include "CardPreview.h"
#include "app/Errors.h"
#include "app/Messages.h"
#include "app/Settings.h"
#include "report/ReportFile.h"
#include "transfer/hotel/CardData.h"
#include "transfer/hotel/GuestDesk.h"
#include "transfer/hotel/HotelConnection.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <utility>

namespace vesikon {
namespace {

// The transfer's switches from the settings, read at each transfer, and the
// window's question box.
HotelOptions hotelOptionsFromSettings()
{
    HotelOptions o;
    o.rewriteReservationNames = isOn(AyarOku(keys::MadiDegistir));
    o.surnameFirst = isOn(AyarOku(keys::MadiSoyadAd));
    o.ask = [](const QString& question) { return SoruSor(question); };
    return o;
}

// "ConnectionStr" of "Kavanta Otel", read anew at every opening of the
// window so that a changed setting applies (dbKavantaBeforeConnect). A line
// that cannot be read names no hotel.
QString hotelConnectionFromSettings()
{
    if (settingLineUnreadable(keys::OtelConnectionStr))
        throw EException(unreadableSettingMessage(keys::OtelConnectionStr));
    return AyarOku(keys::OtelConnectionStr);
}

struct GridColumn {
    GuestColumn field;
    QStringView caption;
    int width;
};

// The grid's columns in their order; DURUM keeps the grid's standard width.
constexpr int kStandardWidth = 64;
const std::array<GridColumn, 9> gridColumns{{
    {GuestColumn::ODANO, u"Oda No", 61},
    {GuestColumn::SIRA, u"Sıra", 32},
    {GuestColumn::AD, u"Adı", 121},
    {GuestColumn::SOYAD, u"Soyadı", 119},
    {GuestColumn::CITARIHI, u"Geliş", 91},
    {GuestColumn::DURUM, u"Durumu", kStandardWidth},
    {GuestColumn::COUTTARIHI, u"Ayrılış", 105},
    {GuestColumn::KNO, u"KNO", 45},
    {GuestColumn::MID, u"MID", 37},
}};

const QColor kEvenRows(255, 196, 196);
const QColor kTitles(0, 0, 128); // navy

// Draws a selected cell as any other: the rows keep their colours, and the
// indicator beside the current row shows where the list stands.
class PlainSelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_Selected;
    }
};

// The modifier keys held as a key goes down. The press of a modifier key
// itself may come without its own flag (the desktop reports the state before
// the press), yet the key is held from then on.
Qt::KeyboardModifiers heldModifiers(const QKeyEvent& key)
{
    Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Control:
        return held | Qt::ControlModifier;
    case Qt::Key_Shift:
        return held | Qt::ShiftModifier;
    case Qt::Key_Alt:
        return held | Qt::AltModifier;
    case Qt::Key_Meta:
        return held | Qt::MetaModifier;
    default:
        return held;
    }
}

} // namespace

// Ctrl alone sets the flag; any key pressed without exactly Ctrl held
// clears it. Only keys meant for the window count, and none is taken.
class GuestWindow::KeyWatch : public QObject {
public:
    KeyWatch(const QWidget* window, bool& flag) : window_(window), flag_(flag) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->window() == window_)
                flag_ = heldModifiers(*static_cast<QKeyEvent*>(event)) == Qt::ControlModifier;
        }
        return false;
    }

private:
    const QWidget* window_;
    bool& flag_;
};

// The guest list as the grid shows it (dbg over dsOtel): read-only.
class GuestListModel : public QAbstractTableModel {
public:
    GuestListModel(GuestDesk& desk, QObject* parent) : QAbstractTableModel(parent), desk_(desk) {}

    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void currentChanged(int previous)
    {
        const int current = desk_.currentRow();
        if (previous >= 0 && previous < rowCount())
            emit headerDataChanged(Qt::Vertical, previous, previous);
        if (current >= 0)
            emit headerDataChanged(Qt::Vertical, current, current);
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : desk_.rowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(gridColumns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= desk_.rowCount())
            return {};
        const GuestRow& row = desk_.rows()[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return row.text(gridColumns[size_t(index.column())].field);
        case Qt::BackgroundRole:
            // Record numbers count from 1: odd rows the window colour, even
            // rows light red.
            return (index.row() + 1) % 2 == 1 ? QGuiApplication::palette().brush(QPalette::Base)
                                              : QBrush(kEvenRows);
        case Qt::ForegroundRole:
            return QGuiApplication::palette().brush(QPalette::Text);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical) {
            if (role == Qt::DisplayRole)
                return section == desk_.currentRow() ? QStringLiteral("▶") : QString();
            return {};
        }
        if (section < 0 || section >= int(gridColumns.size()))
            return {};
        const GridColumn& c = gridColumns[size_t(section)];
        switch (role) {
        case Qt::DisplayRole:
            return c.caption.toString();
        case Qt::ForegroundRole:
            return QBrush(kTitles);
        case Qt::FontRole: {
            QFont font = QGuiApplication::font();
            font.setBold(c.field != GuestColumn::MID);
            return font;
        }
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    GuestDesk& desk_;
};

template <typename Work> void GuestWindow::guarded(Work&& work)
{
    try {
        work();
    } catch (...) {
        showCurrentException();
    }
}

GuestWindow::GuestWindow(GuestDesk& desk, Register& identityRegister, QWidget* parent)
    : QDialog(parent), desk_(desk), register_(identityRegister)
{
    setObjectName(QStringLiteral("TFAktar"));
    setWindowTitle(QStringLiteral("Profile Aktar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildFilterPanel());
    layout->addWidget(buildGrid(), 1);
    layout->addWidget(buildCommandPanel());

    // The grid follows the list, also when a command reads it again.
    desk_.setListObserver([this] { showRows(); });

    // The window sees every key first, whichever of its widgets has the
    // focus (FormKeyDown with KeyPreview).
    keys_ = std::make_unique<KeyWatch>(this, ctrl_);
    qApp->installEventFilter(keys_.get());

    // 715 x 452 client pixels at design time.
    resize(715, 452);
}

// The top panel: the title, then the filters from the left.
QWidget* GuestWindow::buildFilterPanel()
{
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("PUst"));
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(6, 4, 6, 4);
    auto* title = new QLabel(QStringLiteral("Misafir Listesi"), top);
    title->setObjectName(QStringLiteral("LBaslik"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("QLabel { font-family: Arial; font-size: 16px; font-weight: bold; }"));
    topLayout->addWidget(title);
    auto* filters = new QHBoxLayout;
    topLayout->addLayout(filters);
    auto labelled = [&](QWidget* field, const QString& caption) {
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        auto* label = new QLabel(caption, top);
        label->setBuddy(field);
        column->addWidget(label);
        column->addWidget(field);
        filters->addLayout(column);
    };
    auto lineEdit = [&](const char* name, int width) {
        auto* edit = new QLineEdit(top);
        edit->setObjectName(QLatin1String(name));
        edit->setFixedWidth(width);
        edit->installEventFilter(this);
        return edit;
    };
    room_ = lineEdit("EOdaNO", 61);
    name_ = lineEdit("EAD", 121);
    surname_ = lineEdit("ESOYAD", 119);
    labelled(room_, QStringLiteral("Oda No"));
    labelled(name_, QStringLiteral("Adı"));
    labelled(surname_, QStringLiteral("Soyadı"));

    day_ = new QDateEdit(top);
    day_->setObjectName(QStringLiteral("GelisD"));
    day_->setCalendarPopup(true);
    day_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    day_->setLocale(turkish);
    day_->calendarWidget()->setLocale(turkish);
    day_->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    day_->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    day_->setFixedWidth(105);
    labelled(day_, QStringLiteral("Geliş"));

    status_ = new QComboBox(top);
    status_->setObjectName(QStringLiteral("EDURUMU"));
    status_->setEditable(true);
    status_->addItems({QStringLiteral("R"), QStringLiteral("I")});
    status_->setFixedWidth(50);
    labelled(status_, QStringLiteral("Durumu"));

    auto* list = new QToolButton(top);
    list->setObjectName(QStringLiteral("SBOku"));
    list->setText(QStringLiteral("&Listele"));
    list->setMinimumSize(75, 25);
    filters->addWidget(list, 0, Qt::AlignBottom);
    filters->addStretch(1);
    connect(list, &QToolButton::clicked, this, [this] { guarded([this] { SBOkuClick(); }); });
    return top;
}

// The grid: whole rows, no editing.
QTableView* GuestWindow::buildGrid()
{
    model_ = new GuestListModel(desk_, this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("dbg"));
    grid_->setModel(model_);
    grid_->setItemDelegate(new PlainSelectionDelegate(grid_));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(18);
    grid_->verticalHeader()->setFixedWidth(14);
    grid_->horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < int(gridColumns.size()); ++c)
        grid_->setColumnWidth(c, gridColumns[size_t(c)].width);
    grid_->installEventFilter(this);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const int previous = desk_.currentRow();
                desk_.setCurrentRow(current.row());
                model_->currentChanged(previous);
            });
    return grid_;
}

// The bottom panel: the commands from the left.
QWidget* GuestWindow::buildCommandPanel()
{
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("PAlt"));
    auto* buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(6, 4, 6, 4);
    auto button = [&](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(bottom);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setMinimumSize(90, 27);
        buttons->addWidget(b);
        return b;
    };
    auto* aktar = button("SBAktar", QStringLiteral("Aktar"),
                         QStringLiteral("Taranan Bilgilieri Misafir Kartına Aktar"));
    auto* yaz = button("SBYaz", QStringLiteral("Yazdır"),
                       QStringLiteral("Dizayn Etmek İçin Önce Ctrl Basınız"));
    auto* checkIn = button("SBCIn", QStringLiteral("CheckIn Yap"),
                           QStringLiteral("Rezervasyon Kaydını CheckIn Yap"));
    buttons->addStretch(1);
    auto* close = button("SBKapat", QStringLiteral("Kapat"), QString());

    connect(aktar, &QToolButton::clicked, this, [this] { guarded([this] { SBAktarClick(); }); });
    connect(yaz, &QToolButton::clicked, this, [this] { guarded([this] { SBYazClick(); }); });
    connect(checkIn, &QToolButton::clicked, this, [this] { guarded([this] { SBCInClick(); }); });
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    return bottom;
}

GuestWindow::~GuestWindow()
{
    qApp->removeEventFilter(keys_.get());
    desk_.setListObserver({});
}

int GuestWindow::columnWidth(int column)
{
    return gridColumns[size_t(column)].width;
}

void GuestWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    if (const QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    guarded([this] { FormShow(); });
}

void GuestWindow::FormShow()
{
    day_->setDate(QDate::currentDate());
    status_->setCurrentIndex(0);
    status_->setEditText(QStringLiteral("R"));
    SBOkuClick();
}

void GuestWindow::SBOkuClick()
{
    GuestFilter filter;
    filter.day = day_->date();
    filter.room = room_->text();
    filter.name = name_->text();
    filter.surname = surname_->text();
    filter.status = status_->currentText();
    desk_.list(filter);
}

void GuestWindow::SBAktarClick()
{
    ShowMessage(desk_.transfer(register_, hotelOptionsFromSettings()));
}

void GuestWindow::SBYazClick()
{
    // The flag is spent by this press whatever happens to the card, so that
    // a failed design does not turn the next "Yazdır" into one.
    const bool design = std::exchange(ctrl_, false);
    const Report card = loadCard();
    if (design) {
        designCard(this, card, reportFilePath(), cardColumns());
        return;
    }
    CardValues values;
    if (const GuestRow* guest = desk_.currentGuest()) {
        const RegisterRow entry = register_.currentValues();
        values = cardValues(*guest, readProfile(desk_.database(), *guest),
                            register_.hasCurrent() ? &entry : nullptr);
    }
    showCardPreview(this, card, values);
}

void GuestWindow::SBCInClick()
{
    if (const QString done = desk_.checkIn(); !done.isEmpty())
        ShowMessage(done);
}

void GuestWindow::showRows()
{
    model_->reset();
    showCurrent();
}

void GuestWindow::showCurrent()
{
    const int row = desk_.currentRow();
    if (row < 0) {
        grid_->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    grid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    grid_->scrollTo(index);
    model_->currentChanged(-1);
}

void GuestWindow::locate(QLineEdit* field, GuestColumn column)
{
    if (field->text().isEmpty())
        return;
    if (desk_.locate(column, field->text()))
        showCurrent();
}

bool GuestWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && watched == room_)
            locate(room_, GuestColumn::ODANO);
        else if (enter && watched == name_)
            locate(name_, GuestColumn::AD);
        else if (enter && watched == surname_)
            locate(surname_, GuestColumn::SOYAD);
    } else if (event->type() == QEvent::KeyPress && watched == grid_) {
        // The list is read-only: deleting a row (Ctrl+Del) or editing a cell
        // (F2) is refused with its message.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            guarded([] { GuestDesk::refuseDelete(); });
            return true;
        }
        if (key->key() == Qt::Key_F2) {
            guarded([] { GuestDesk::refuseChange(); });
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched != grid_) {
        // Enter in a filter field locates on release; it must not reach a
        // button of the dialog on the way.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void openGuestWindow(QWidget* parent, Register& identityRegister)
{
    GuestDesk desk;
    // The connection string is read now, so that a changed setting applies.
    desk.connect(hotelConnectionFromSettings());
    GuestWindow window(desk, identityRegister, parent);
    window.exec();
    desk.disconnect();
}

} // namespace vesikon
