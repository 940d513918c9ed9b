// SPDX-License-Identifier: Apache-2.0
#include "RegisterListModel.h"

#include "app/ProgramState.h"
#include "register/Register.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLoggingCategory>

namespace vesikon {
namespace {

Q_LOGGING_CATEGORY(lcList, "vesikon.windows.register")

struct GridColumn {
    QStringView name;
    int width; // 0: the view's default
};

// clang-format off
const GridColumn gridColumns[] = {
    {u"KIMLIKID", 0}, {u"TARIH", 81}, {u"SAAT", 49}, {u"SOYADI", 93}, {u"ADI", 0}, {u"BELGETIPI", 113},
    {u"PASS_NO", 81}, {u"TCNO", 93}, {u"DOGUMTARIHI", 77}, {u"PASS_UYRUK", 45}, {u"DOGUMYERI", 90},
    {u"AKTARILDI", 90}, {u"BABAADI", 0}, {u"ANAADI", 105}, {u"MEDENIHALI", 90}, {u"DINI", 90},
    {u"KANGRUBU", 90}, {u"NKO_IL", 90}, {u"SERI", 90}, {u"SERINO", 90}, {u"NKO_ILCE", 90},
    {u"NKO_MAHALLEKOY", 90}, {u"NKO_CILTNO", 90}, {u"NKO_AILESIRANO", 90}, {u"NKO_SIRANO", 90},
    {u"C_VERILDIGIYER", 90}, {u"C_VERILISNEDENI", 90}, {u"C_KAYITNO", 90}, {u"C_VERILISTARIHI", 90},
    {u"SB_VERILDIGIILILCE", 90}, {u"SB_BELGENO", 90}, {u"SB_SINIF", 90}, {u"SB_DUZENLEYEN", 90},
    {u"SB_VERILDIGITARIH", 90}, {u"KAYITZAMANI", 90}, {u"KAYITEDEN", 90}, {u"KAYITNOTU", 90}, {u"CEP", 90},
    {u"ONYUZ", 90}, {u"ARKAYUZ", 90}, {u"PASS_EXPIRE", 90}, {u"PASS_CINSIYET", 90}, {u"TEL", 90},
    {u"EMAIL", 90}, {u"ADRES", 90}, {u"ODANO", 90}, {u"CITARIHI", 90}, {u"COUTTARIHI", 90},
    {u"YAKINLARI", 90}, {u"SILINDI", 90}, {u"PASS_NATIONALID", 90}, {u"PASS_IDNO", 90},
};
// clang-format on

QString displayText(int column, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (column) {
    case col::TARIH:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy"));
    case col::SAAT:
        return value.toDateTime().toString(QStringLiteral("HH:mm"));
    default:
        break;
    }
    if (kimlikColumns()[size_t(column)].kind == ColumnKind::Boolean)
        return value.toInt() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    return Register::valueText(value);
}

} // namespace

RegisterListModel::RegisterListModel(Register& reg, QObject* parent)
    : QAbstractTableModel(parent), reg_(reg)
{
    for (const GridColumn& c : gridColumns) {
        columns_ << kimlikColumnIndex(c.name);
        widths_ << c.width;
    }
    rows_ = reg_.rowCount();
    connect(&reg_, &Register::listReset, this, &RegisterListModel::reset);
    connect(&reg_, &Register::rowInserted, this, [this](int row) {
        // The register has appended the row already; the views learn of it
        // now, through the count this model keeps.
        if (row != rows_ || reg_.rowCount() != rows_ + 1) {
            reset();
            return;
        }
        beginInsertRows({}, row, row);
        rows_ = reg_.rowCount();
        endInsertRows();
    });
    connect(&reg_, &Register::rowsPrepended, this, [this](int count) {
        // Older entries found as the clerk scrolled up: before the first row.
        if (reg_.rowCount() != rows_ + count) {
            reset();
            return;
        }
        beginInsertRows({}, 0, count - 1);
        rows_ = reg_.rowCount();
        endInsertRows();
    });
    connect(&reg_, &Register::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rows_)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(&reg_, &Register::currentRowChanged, this,
            [this] { emit headerDataChanged(Qt::Vertical, 0, std::max(0, rows_ - 1)); });
}

void RegisterListModel::reset()
{
    beginResetModel();
    rows_ = reg_.rowCount();
    endResetModel();
}

int RegisterListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int RegisterListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

void RegisterListModel::setColourToTransfer(bool on)
{
    if (on == colourToTransfer_)
        return;
    colourToTransfer_ = on;
    if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1), {Qt::BackgroundRole});
}

QVariant RegisterListModel::rowBackground(const QVariant& removed, const QVariant& transfers,
                                          int row, bool colourToTransfer)
{
    // An empty mark counts as not removed and an empty count as none.
    if (removed.toInt() != 0)
        return QBrush(QColor(255, 213, 213));
    if (transfers.toInt() == 0 && colourToTransfer)
        return QBrush(QColor(208, 248, 199));
    const int recordNumber = row + 1;
    if (recordNumber % 2 == 0)
        return QBrush(QColor(230, 230, 230));
    return {}; // the window colour
}

QVariant RegisterListModel::removedRowLook(const QVariant& removed, int role)
{
    // A removed entry reads as one at a glance, whatever its background:
    // grey and struck through.
    if (removed.toInt() == 0)
        return {};
    if (role == Qt::ForegroundRole)
        return QBrush(QColor(128, 128, 128));
    QFont font;
    font.setStrikeOut(true);
    return font;
}

QVariant RegisterListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_ || index.row() >= reg_.rowCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::BackgroundRole && role != Qt::ToolTipRole &&
        role != Qt::ForegroundRole && role != Qt::FontRole)
        return {};
    try {
        const RegisterRow& row = reg_.rowAt(index.row());
        if (role == Qt::BackgroundRole)
            return rowBackground(row[col::SILINDI], row[col::AKTARILDI], index.row(),
                                 colourToTransfer_);
        if (role == Qt::ForegroundRole || role == Qt::FontRole)
            return removedRowLook(row[col::SILINDI], role);
        const int column = columns_[index.column()];
        return displayText(column, row[size_t(column)]);
    } catch (const std::exception& e) {
        // Painting must go on: a row that cannot be read shows empty.
        qCWarning(lcList) << "row" << index.row() << "not read:" << e.what();
        return {};
    }
}

QVariant RegisterListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row indicator: a triangle at the current row.
        if (role == Qt::DisplayRole)
            return section == reg_.currentRow() ? QStringLiteral("▶") : QString();
        return {};
    }
    if (section < 0 || section >= columns_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return kimlikColumnTitle(columns_[section]);
    case Qt::ForegroundRole:
        return QBrush(QColor(128, 0, 0)); // maroon
    case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

} // namespace vesikon
