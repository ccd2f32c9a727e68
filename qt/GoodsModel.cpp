/*
 * Adapts the in-memory goods list to a Qt table model without copying it. SetTable makes the model
 * the table's observer, so the table's TableReset, RowChanged and CurrentChanged calls become Qt's
 * reset, dataChanged and tableCurrentChanged signals. Each reset rebuilds the cell reader fCells
 * and caches the row count that rowCount and RowChanged rely on. data answers the selection column
 * only with a check state and the other columns only with display text. The static helpers read
 * each column's field, title and width from the design table by the model's column number.
 */
#include "qt/GoodsModel.h"

namespace rm {

namespace {

// The column number indexes the design table directly; the header's static_assert keeps the enum's
// count equal to the design's.
const design::Column& ColumnOf(int column) {
    return design::GridColumns()[static_cast<std::size_t>(column)];
}

}  // namespace

const char* GoodsModel::FieldName(int column) {
    return ColumnOf(column).field;
}
QString GoodsModel::Title(int column) {
    return QString::fromUtf8(ColumnOf(column).title);
}
int GoodsModel::DesignWidth(int column) {
    return ColumnOf(column).width;
}

GoodsModel::GoodsModel(QObject* parent) : QAbstractTableModel(parent) {}

// Detaching keeps the table from calling back into a destroyed model.
GoodsModel::~GoodsModel() {
    if (fTable) {
        fTable->SetObserver(nullptr);
    }
}

void GoodsModel::SetTable(MemTable* table) {
    // Setting the same table again returns early: no reset and no current-row signal.
    if (fTable == table) {
        return;
    }
    if (fTable) {
        fTable->SetObserver(nullptr);
    }
    fTable = table;
    if (fTable) {
        fTable->SetObserver(this);
    }
    // Runs for nullptr too, leaving fCells with no table.
    TableReset();
}

void GoodsModel::TableReset() {
    beginResetModel();
    fCells.SetTable(fTable);
    // Cached so that rowCount and RowChanged use the count of the last reset, not one taken from
    // fCells later.
    fRowCount = fCells.RowCount();
    ++fResets;
    endResetModel();
    // Sent after endResetModel, so the view's rows exist when it follows the current row; -1 when
    // there is no table or it is not active.
    emit tableCurrentChanged(fTable && fTable->Active() ? fTable->CurrentIndex() : -1);
}

void GoodsModel::RowChanged(int shownIndex) {
    // Rows outside the cached count are ignored: with fRowCount 5, RowChanged(5) emits nothing.
    if (shownIndex >= 0 && shownIndex < fRowCount) {
        emit dataChanged(index(shownIndex, 0), index(shownIndex, ColumnCount - 1));
    }
}

void GoodsModel::CurrentChanged(int shownIndex) {
    emit tableCurrentChanged(shownIndex);
}

int GoodsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : fRowCount;
}

int GoodsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GoodsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (index.column() == ColSel) {
        // A selection cell without a value gets no check box at all.
        if (role != Qt::CheckStateRole || !fCells.Value(index.row(), ColSel)) {
            return {};
        }
        switch (fCells.TickOf(index.row())) {
            case GridCells::Tick::Empty:
                return Qt::PartiallyChecked;  // an empty tick is shown shaded
            case GridCells::Tick::Ticked:
                return Qt::Checked;
            case GridCells::Tick::Unticked:
                break;
        }
        return Qt::Unchecked;
    }
    // Other columns show text only where the cell has a value; other roles get an empty QVariant.
    if (role == Qt::DisplayRole && fCells.Value(index.row(), index.column())) {
        return QString::fromStdString(fCells.Text(index.row(), index.column()));
    }
    return {};
}

QVariant GoodsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount) {
        return Title(section);
    }
    return {};
}

Qt::ItemFlags GoodsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // No in-place editor: ticks are changed by the window's logic, never by the view.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace rm
