// SPDX-License-Identifier: Apache-2.0
#include "ReadingPanel.h"

#include "DeskButtons.h"
#include "ImageView.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <span>

namespace vesikon {
namespace {

// Rows of the two field groups. A row holds one labelled field, or two where
// one label covers both ("Pass No/Tarih " over the number and the expiry,
// "Geliş - Ayrılış" over arrival and departure).
struct Row {
    Field first;
    std::optional<Field> second;
};

// clang-format off
const Row frontRows[] = {
    {Field::EDIT_TCNO, {}},          {Field::EDIT_PASS_UYRUK, Field::EDIT_PASS_CINSIYET},
    {Field::EDIT_DOGUMTARIHI, {}},   {Field::EDIT_SOYADI, {}},
    {Field::EDIT_ADI, {}},           {Field::EDIT_PASS_NO, Field::EDIT_PASS_EXPIRE},
    {Field::EDIT_SERINO, Field::EDIT_SERI},
    {Field::EDIT_BABAADI, {}},       {Field::EDIT_ANAADI, {}},
    {Field::EDIT_DOGUMYERI, {}},     {Field::EDIT_BELGETIPI, Field::EDIT_KIMLIKID},
};
const Row backRows[] = {
    {Field::EDIT_NKO_IL, Field::EDIT_NKO_ILCE},       {Field::EDIT_NKO_MAHALLEKOY, {}},
    {Field::EDIT_NKO_CILTNO, Field::EDIT_NKO_AILESIRANO}, {Field::EDIT_NKO_SIRANO, Field::EDIT_C_VERILISTARIHI},
    {Field::EDIT_MEDENIHALI, Field::EDIT_KANGRUBU},   {Field::EDIT_PASS_IDNO, {}},
    {Field::Edit_ODANO, Field::EDIT_TELEFON},         {Field::EDIT_EMAIL, {}},
    {Field::EDIT_CITARIHI, Field::EDIT_COUTTARIHI},   {Field::EDIT_ADRES, {}},
};
// clang-format on

// Fields the catalogue keeps hidden that the panel shows all the same: the
// series of the Turkish card is checked and marked like the serial number
// beside it, and a mark on a field the clerk cannot see could never be put
// right.
bool shownOnPanel(const FieldInfo& info)
{
    return info.shown || info.field == Field::EDIT_SERI;
}

} // namespace

ReadingPanel::ReadingPanel(Reading& reading, QWidget* parent)
    : QTabWidget(parent), reading_(reading)
{
    setObjectName(QStringLiteral("PC_Tarananlar"));
    setTabPosition(QTabWidget::East);
    captions_ = {QStringLiteral("Ön Yüz"), QStringLiteral("Arka Yüz"), QStringLiteral("Debug"),
                 QStringLiteral("TabOrj")};
    pages_[FrontTab] = buildSide(FrontTab);
    pages_[BackTab] = buildSide(BackTab);
    pages_[DebugTab] = buildDebug();
    pages_[OriginalTab] = buildOriginal();
    for (int i = 0; i < 4; ++i)
        addTab(pages_[size_t(i)], captions_[size_t(i)]);
    setStyleSheet(QStringLiteral("QTabBar::tab { min-height: 70px; }"));

    // The model is the truth; edits follow it and feed the clerk's typing
    // back, so the field checks and saving see every change.
    connect(&reading_, &Reading::textChanged, this, [this](Field f, const QString& text) {
        QLineEdit* e = edits_[size_t(f)];
        if (e && e->text() != text)
            e->setText(text);
    });
    connect(&reading_, &Reading::markChanged, this, [this](Field f, bool marked) {
        if (QLineEdit* e = edits_[size_t(f)])
            e->setStyleSheet(marked ? QStringLiteral("QLineEdit { background-color: #ffc8c8; }")
                                    : QString());
    });
}

QLineEdit* ReadingPanel::makeEdit(Field field, QWidget* parent)
{
    const FieldInfo& info = fieldInfo(field);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(info.name.toString());
    edit->setReadOnly(info.readOnly);
    edit->setText(reading_.text(field));
    edit->setVisible(shownOnPanel(info));
    if (field == Field::EDIT_BELGETIPI)
        edit->setAlignment(Qt::AlignCenter);
    if (field == Field::EDIT_KIMLIKID) {
        edit->setMaximumWidth(90);
        edit->setStyleSheet(QStringLiteral("QLineEdit { background-color: palette(button); }"));
    }
    connect(edit, &QLineEdit::textEdited, this,
            [this, field](const QString& text) { reading_.setText(field, text); });
    edits_[size_t(field)] = edit;
    return edit;
}

QWidget* ReadingPanel::buildSide(Tab tab)
{
    const bool isFront = tab == FrontTab;
    auto* page = new QWidget(this);
    page->setObjectName(isFront ? QStringLiteral("TAB_ONYUZ") : QStringLiteral("TAB_ARKAYUZ"));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(4, 4, 4, 4);

    auto* group = new QGroupBox(isFront ? QStringLiteral("Kimlik Belgesinin ")
                                        : QStringLiteral("Nüfusa Kayıtlı Olduğu"),
                                page);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(3);
    int r = 0;
    for (const Row& fields :
         isFront ? std::span<const Row>(frontRows) : std::span<const Row>(backRows)) {
        auto* label = new QLabel(fieldInfo(fields.first).label.toString(), group);
        QLineEdit* first = makeEdit(fields.first, group);
        label->setBuddy(first);
        grid->addWidget(label, r, 0);
        if (fields.second) {
            grid->addWidget(first, r, 1);
            const FieldInfo& second = fieldInfo(*fields.second);
            auto* secondLabel = new QLabel(second.label.toString(), group);
            secondLabel->setVisible(shownOnPanel(second) && second.label != u".");
            grid->addWidget(secondLabel, r, 2);
            grid->addWidget(makeEdit(*fields.second, group), r, 3);
        } else {
            grid->addWidget(first, r, 1, 1, 3);
        }
        ++r;
    }
    grid->setRowStretch(r, 1);
    group->setMinimumWidth(360);
    group->setMaximumWidth(480);

    auto* right = new QVBoxLayout();
    auto* view = new ImageView(page);
    view->setObjectName(isFront ? QStringLiteral("IMAGE_ON") : QStringLiteral("IMAGE_ARKA"));
    view->setStyleSheet(QStringLiteral("background-color: #3c3c3c;"));
    right->addWidget(view, 1);
    auto* bar = new QHBoxLayout();
    if (isFront) {
        reRead_ = new QToolButton(page);
        reRead_->setObjectName(QStringLiteral("SBSadeceOCR"));
        reRead_->setText(QStringLiteral("Tekrar Oku"));
        reRead_->setToolTip(QStringLiteral("Tekrar Okur "));
        makeDeskButton(reRead_, u"view-refresh");
        bar->addWidget(reRead_);
    }
    bar->addWidget(makeEdit(isFront ? Field::EDIT_ONYUZ : Field::EDIT_ARKAYUZ, page), 1);
    if (isFront) {
        auto* fit = new QToolButton(page);
        fit->setObjectName(QStringLiteral("SBFit"));
        fit->setText(QStringLiteral("Fit"));
        fit->setToolTip(QStringLiteral("Zoom to Fit"));
        makeDeskButton(fit, u"zoom-fit-best");
        connect(fit, &QToolButton::clicked, this, &ReadingPanel::fitRequested);
        bar->addWidget(fit);
    }
    auto* rotate = new QToolButton(page);
    rotate->setObjectName(isFront ? QStringLiteral("SBRotateOn") : QStringLiteral("SBRotateArka"));
    rotate->setText(QStringLiteral("⟲"));
    rotate->setToolTip(QStringLiteral("90° Döndür"));
    makeDeskButton(rotate, u"object-rotate-left", Qt::ToolButtonIconOnly);
    connect(rotate, &QToolButton::clicked, view, &ImageView::rotateCounterClockwise);
    bar->addWidget(rotate);
    right->addLayout(bar);

    if (isFront) {
        // Hidden scratch fields of the zone readers.
        for (Field f : {Field::EDIT_PASS_LINE1, Field::EDIT_PASS_LINE2, Field::EDIT_PASS_LINE3})
            makeEdit(f, page);
        front_ = view;
    } else {
        back_ = view;
    }

    row->addWidget(group);
    row->addLayout(right, 1);
    return page;
}

QWidget* ReadingPanel::buildDebug()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabKontrol"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* inner = new QTabWidget(page);
    auto* words = new QWidget(inner);
    auto* row = new QHBoxLayout(words);
    memo_ = new QPlainTextEdit(words);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setPlainText(QStringLiteral("Memo1"));
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setMaximumWidth(360);
    row->addWidget(memo_);
    working_ = new ImageView(words);
    working_->setObjectName(QStringLiteral("IMAGE_TEMP"));
    row->addWidget(working_, 1);
    auto* nullEdit = makeEdit(Field::EDIT_NULL, words);
    nullEdit->setVisible(false);
    inner->addTab(words, QStringLiteral("Kelimeler"));
    layout->addWidget(inner);
    return page;
}

QWidget* ReadingPanel::buildOriginal()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabOrj"));
    auto* row = new QHBoxLayout(page);
    vle_ = new QTableWidget(0, 2, page);
    vle_->setObjectName(QStringLiteral("VLE"));
    vle_->setHorizontalHeaderLabels(
        {QStringLiteral("Aktarılacak  Bilgi"), QStringLiteral("Aktarılacak  Yer")});
    vle_->horizontalHeader()->setStretchLastSection(true);
    vle_->verticalHeader()->setVisible(false);
    vle_->setMaximumWidth(360);
    row->addWidget(vle_);
    original_ = new ImageView(page);
    original_->setObjectName(QStringLiteral("IMAGE_ORJINAL"));
    row->addWidget(original_, 1);
    return page;
}

void ReadingPanel::setTabShown(Tab tab, bool shown)
{
    if (isTabShown(tab) == shown)
        return;
    QWidget* page = pages_[size_t(tab)];
    if (!shown) {
        removeTab(indexOf(page));
        return;
    }
    // Insert after the shown tabs that come before it.
    int at = 0;
    for (int t = 0; t < int(tab); ++t)
        at += isTabShown(Tab(t)) ? 1 : 0;
    insertTab(at, page, captions_[size_t(tab)]);
}

bool ReadingPanel::isTabShown(Tab tab) const
{
    return indexOf(pages_[size_t(tab)]) >= 0;
}

ReadingPanel::Tab ReadingPanel::activeTab() const
{
    QWidget* current = currentWidget();
    for (int t = 0; t < 4; ++t) {
        if (pages_[size_t(t)] == current)
            return Tab(t);
    }
    return FrontTab;
}

void ReadingPanel::showTab(Tab tab)
{
    setTabShown(tab, true);
    setCurrentWidget(pages_[size_t(tab)]);
}

} // namespace vesikon
