// The goods grid's model: a table model that reads the in-memory goods list directly (no copy,
// no widget per row), with the grid's columns of the design table (field, title, width). The view
// that shows it is GoodsGridView.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <optional>

#include "form/Design.h"
#include "form/GridCells.h"
#include "goodslist/MemTable.h"

namespace rm {

class GoodsModel : public QAbstractTableModel, public IMemTableObserver {
    Q_OBJECT
  public:
    enum Column { ColSel, ColGroup, ColName, ColRate, ColumnCount };
    static_assert(ColumnCount == design::kColumnCount, "a column of the design without a place");

    // Field, title and width at design size of each column.
    static const char* FieldName(int column);
    static QString Title(int column);
    static int DesignWidth(int column);

    explicit GoodsModel(QObject* parent = nullptr);
    ~GoodsModel() override;

    // Points the model at a goods list (nullptr: no data) and becomes its observer. The table
    // must outlive this setting: set another table or nullptr before the table goes.
    void SetTable(MemTable* table);
    MemTable* Table() const { return fTable; }
    int Resets() const { return fResets; }  // how often the model was reset (for checks)

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // IMemTableObserver
    void TableReset() override;
    void RowChanged(int shownIndex) override;
    void CurrentChanged(int shownIndex) override;

  signals:
    // The goods list's current row moved (-1: none); the view follows it.
    void tableCurrentChanged(int row);

  private:
    MemTable* fTable = nullptr;
    int fRowCount = 0;
    GridCells fCells;
    int fResets = 0;
};

}  // namespace rm
