// SPDX-License-Identifier: Apache-2.0
#include "RegisterListPanel.h"

#include "Application.h"
#include "DeskButtons.h"
#include "RegisterListModel.h"
#include "acquire/Archive.h"
#include "app/Messages.h"
#include "app/Reading.h"
#include "options/RegisterSettings.h"
#include "register/Register.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

namespace vesikon {

template <typename Work> void RegisterListPanel::guarded(Work&& work)
{
    // A command that fails shows its message; the panel stays usable.
    try {
        work();
    } catch (...) {
        showCurrentException();
    }
}

RegisterListPanel::RegisterListPanel(Register& reg, Reading& reading, QWidget* parent)
    : QWidget(parent), reg_(reg), reading_(reading)
{
    setObjectName(QStringLiteral("RegisterListPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildCriteria());
    layout->addWidget(buildGrid(), 1);

    connect(&reg_, &Register::currentRowChanged, this, [this] { selectCurrentRow(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { selectCurrentRow(); });
    connect(&reg_, &Register::criteriaChanged, this, [this] { showCriteria(); });
    connect(&reg_, &Register::listReset, this, [this] { countPending_ = false; });
    connect(&reg_, &Register::matchesCounted, this, [this](qint64 count) {
        if (countPending_)
            announceCount(count);
    });
    showCriteria();
    startRetention();
}

void RegisterListPanel::eraseGuest()
{
    const std::optional<qint64> id = reg_.currentId();
    if (!id)
        return;
    const bool shown = reading_.text(Field::EDIT_KIMLIKID) == QString::number(*id);
    if (eraseCurrentGuestAskingTheClerk(reg_, &removeArchivedPicture) && shown) {
        // The guest's data leaves the screen as well.
        reading_.clear();
        emit guestErased(*id);
    }
}

void RegisterListPanel::startRetention()
{
    // At the start, once the window is up, and at the first check after
    // each midnight.
    auto* daily = new QTimer(this);
    daily->setInterval(std::chrono::minutes(10));
    connect(daily, &QTimer::timeout, this, [this] {
        if (QDate::currentDate() != retentionDay_)
            runRetention();
    });
    daily->start();
    QTimer::singleShot(0, this, [this] { runRetention(); });
}

void RegisterListPanel::runRetention()
{
    retentionDay_ = QDate::currentDate();
    applyRetention(reg_, retentionOptionsFromSettings(), &removeArchivedPicture);
}

// The search criteria: the record dates, names and numbers, the two list
// switches and the commands.
QWidget* RegisterListPanel::buildCriteria()
{
    auto* criteria = new QWidget(this);
    criteria->setObjectName(QStringLiteral("PAra"));
    auto* grid = new QGridLayout(criteria);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setVerticalSpacing(2);
    int column = 0;
    auto labelled = [&](QWidget* field, const QString& caption, int row) {
        auto* label = new QLabel(caption, criteria);
        label->setBuddy(field);
        grid->addWidget(label, row, column);
        grid->addWidget(field, row, column + 1);
    };
    auto dateEdit = [&](const char* name) {
        auto* edit = new QDateEdit(criteria);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        connect(edit, &QDateEdit::dateChanged, this, [this] { takeCriteria(); });
        edit->installEventFilter(this); // Enter searches
        return edit;
    };
    auto lineEdit = [&](const char* name) {
        auto* edit = new QLineEdit(criteria);
        edit->setObjectName(QString::fromLatin1(name));
        connect(edit, &QLineEdit::textChanged, this, [this] { takeCriteria(); });
        // A clerk types a name and presses Enter.
        connect(edit, &QLineEdit::returnPressed, this, &RegisterListPanel::SBAraClick);
        return edit;
    };
    auto button = [&](const char* name, const QString& caption, QStringView icon) {
        auto* b = new QToolButton(criteria);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        makeDeskButton(b, icon);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        return b;
    };

    first_ = dateEdit("dtp1");
    last_ = dateEdit("dtp2");
    ad_ = lineEdit("AraEditAd");
    soyad_ = lineEdit("AraEditSoyad");
    odaNo_ = lineEdit("AraEditOdaNo");
    tcNo_ = lineEdit("AraEditTCNo");
    passNo_ = lineEdit("AraEditPassNo");
    labelled(first_, QStringLiteral("Kayıt İlk"), 0);
    labelled(last_, QStringLiteral("Kayıt Son"), 1);
    column = 2;
    labelled(ad_, QStringLiteral("Adı"), 0);
    labelled(soyad_, QStringLiteral("Soyadı"), 1);
    column = 4;
    labelled(tcNo_, QStringLiteral("TC No"), 0);
    labelled(passNo_, QStringLiteral("Belge No"), 1);
    column = 6;
    labelled(odaNo_, QStringLiteral("Oda No"), 0);

    onlyToTransfer_ = new QCheckBox(QStringLiteral("Sadece Aktarılacaklar"), criteria);
    onlyToTransfer_->setObjectName(QStringLiteral("CBAKTAR"));
    showRemoved_ = new QCheckBox(QStringLiteral("Silinenleri Göster"), criteria);
    showRemoved_->setObjectName(QStringLiteral("CBEKSIK"));
    grid->addWidget(onlyToTransfer_, 0, 8);
    grid->addWidget(showRemoved_, 1, 8);
    // A click (not a change made by the register) reloads the list.
    connect(onlyToTransfer_, &QCheckBox::clicked, this,
            [this](bool on) { guarded([&] { reg_.setOnlyToTransfer(on); }); });
    connect(showRemoved_, &QCheckBox::clicked, this,
            [this](bool on) { guarded([&] { reg_.setShowRemoved(on); }); });

    QToolButton* ara = button("SBAra", QStringLiteral("Ara"), u"edit-find");
    QToolButton* temizle = button("SBAraTemizle", QStringLiteral("Kriter Sil"), u"edit-clear");
    QToolButton* sec = button("SBEdit", QStringLiteral("Kaydı Seç"), u"document-open");
    QToolButton* sil = button("SBKayitSil", QStringLiteral("Kimlik Sil"), u"edit-delete");
    grid->addWidget(ara, 0, 9);
    grid->addWidget(temizle, 1, 9);
    grid->addWidget(sec, 0, 10);
    grid->addWidget(sil, 1, 10);
    // The erasure stands beside the removal, as an icon with its name in the
    // tip: the criteria keep their width on a 1024-pixel screen.
    QToolButton* erase =
        button("SBMisafirSil", QStringLiteral("Misafir Verisini Sil"), u"user-trash");
    erase->setToolButtonStyle(Qt::ToolButtonIconOnly);
    erase->setToolTip(erase->text());
    erase->setAccessibleName(erase->text());
    grid->addWidget(erase, 1, 11);
    grid->setColumnStretch(12, 1);
    connect(erase, &QToolButton::clicked, this, [this] { guarded([&] { eraseGuest(); }); });
    connect(ara, &QToolButton::clicked, this, &RegisterListPanel::SBAraClick);
    connect(temizle, &QToolButton::clicked, this, [this] { guarded([&] { reg_.clearSearch(); }); });
    connect(sec, &QToolButton::clicked, this, &RegisterListPanel::SBGosterClick);
    connect(sil, &QToolButton::clicked, this,
            [this] { guarded([&] { removeOrRestoreAskingTheClerk(reg_); }); });
    return criteria;
}

// The list of entries: whole rows, no editing; a double click shows one.
QTableView* RegisterListPanel::buildGrid()
{
    model_ = new RegisterListModel(reg_, this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("DBG"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setShowGrid(true);
    grid_->setWordWrap(false);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows as tight as their text allows: a 768-pixel screen lists ten.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 3);
    grid_->verticalHeader()->setMinimumWidth(14);
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (model_->columnWidth(c) > 0)
            grid_->setColumnWidth(c, model_->columnWidth(c));
    }
    grid_->installEventFilter(this);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!syncing_ && current.isValid())
                    reg_.setCurrentRow(current.row());
            });
    connect(grid_, &QTableView::doubleClicked, this, [this] { SBGosterClick(); });
    // The older entries of a long list are found when the clerk scrolls up
    // to its first row (not when the view is laid out before it stands on
    // the current row).
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { fetchOlderAtTop(); });
    return grid_;
}

void RegisterListPanel::setColourToTransfer(bool on)
{
    model_->setColourToTransfer(on);
}

void RegisterListPanel::showCriteria()
{
    syncing_ = true;
    const SearchCriteria& c = reg_.criteria();
    const std::pair<QLineEdit*, const QString*> texts[] = {{ad_, &c.ad},
                                                           {soyad_, &c.soyad},
                                                           {tcNo_, &c.tcNo},
                                                           {passNo_, &c.passNo},
                                                           {odaNo_, &c.odaNo}};
    for (const auto& [edit, text] : texts) {
        const QSignalBlocker block(edit);
        if (edit->text() != *text)
            edit->setText(*text);
    }
    for (const auto& [edit, date] : {std::pair{first_, c.first}, std::pair{last_, c.last}}) {
        const QSignalBlocker block(edit);
        edit->setDate(date);
    }
    for (const auto& [box, on] :
         {std::pair{onlyToTransfer_, c.onlyToTransfer}, std::pair{showRemoved_, c.showRemoved}}) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    syncing_ = false;
}

void RegisterListPanel::takeCriteria()
{
    if (syncing_)
        return;
    SearchCriteria c = reg_.criteria();
    c.first = first_->date();
    c.last = last_->date();
    c.ad = ad_->text();
    c.soyad = soyad_->text();
    c.tcNo = tcNo_->text();
    c.passNo = passNo_->text();
    c.odaNo = odaNo_->text();
    reg_.setCriteria(c);
}

void RegisterListPanel::SBAraClick()
{
    guarded([this] {
        takeCriteria();
        reg_.search();
        // The outcome of a search, in the status line: an empty list must
        // not look like a list still loading or a search not run. A long
        // list shows its first rows at once; its count follows.
        countPending_ = true;
        reg_.countMatches();
    });
}

void RegisterListPanel::announceCount(qint64 count)
{
    countPending_ = false;
    StatuYaz(count == 0 ? QStringLiteral("Aranan kriterlere uygun kayıt bulunamadı.")
                        : QStringLiteral("%1 kayıt bulundu.").arg(count));
}

void RegisterListPanel::fetchOlderAtTop()
{
    QScrollBar* bar = grid_->verticalScrollBar();
    if (syncing_ || !grid_->isVisible() || !reg_.hasOlderRows() || bar->value() > bar->minimum())
        return;
    guarded([&] {
        // The rows in view stay in view above the ones put before them.
        const int top = std::max(0, grid_->rowAt(0));
        const int added = reg_.fetchOlderRows();
        // The scroll range grows with the rows before the view is moved.
        if (added > 0)
            grid_->doItemsLayout();
        if (added > 0 && top + added < model_->rowCount())
            grid_->scrollTo(model_->index(top + added, std::max(0, grid_->currentIndex().column())),
                            QAbstractItemView::PositionAtTop);
    });
}

void RegisterListPanel::SBGosterClick()
{
    guarded([this] { reg_.show(reading_); });
}

void RegisterListPanel::selectCurrentRow()
{
    syncing_ = true;
    const int row = reg_.currentRow();
    if (row >= 0 && row < model_->rowCount()) {
        const QModelIndex index = model_->index(row, std::max(0, grid_->currentIndex().column()));
        grid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
        grid_->scrollTo(index);
    } else {
        grid_->selectionModel()->clear();
    }
    syncing_ = false;
}

bool RegisterListPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The grid's own deletion key (Ctrl+Del) removes the entry the way
    // "Kimlik Sil" does: with the question, as a mark that can be taken back.
    if ((watched == first_ || watched == last_) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SBAraClick();
            return true;
        }
    }
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            guarded([this] { removeOrRestoreAskingTheClerk(reg_); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vesikon
