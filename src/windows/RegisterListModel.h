// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QAbstractTableModel>
#include <QList>

namespace vesikon {

class Register;

// The register grid's rows (DBG over TKIMLIK): the list's entries with the
// grid's columns in their order, titles and row colours. Rows are read from
// the register as the view asks for them.
class RegisterListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RegisterListModel(Register& reg, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // "Aktarılacaklar Renkli": entries not yet transferred in green.
    bool colourToTransfer() const { return colourToTransfer_; }
    void setColourToTransfer(bool on);

    // The register column shown in grid column `column`.
    int kimlikColumnAt(int column) const { return columns_[column]; }
    // Width in pixels of grid column `column`, 0 where none is set.
    int columnWidth(int column) const { return widths_[column]; }

    // The background of a row: removed, still to transfer, or striped by
    // its record number (numbered from 1).
    static QVariant rowBackground(const QVariant& removed, const QVariant& transfers, int row,
                                  bool colourToTransfer);
    // The text colour (Qt::ForegroundRole) or font (Qt::FontRole) of a row:
    // grey and struck through when removed, the view's own otherwise.
    static QVariant removedRowLook(const QVariant& removed, int role);

private:
    void reset();

    Register& reg_;
    QList<int> columns_;
    QList<int> widths_;
    int rows_ = 0; // the rows the views know of
    bool colourToTransfer_ = true;
};

} // namespace vesikon
