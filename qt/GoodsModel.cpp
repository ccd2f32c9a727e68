#include "qt/GoodsModel.h"

namespace rm {

namespace {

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

GoodsModel::~GoodsModel() {
    if (fTable) {
        fTable->SetObserver(nullptr);
    }
}

void GoodsModel::SetTable(MemTable* table) {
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
    TableReset();
}

void GoodsModel::TableReset() {
    beginResetModel();
    fFieldIndex.fill(-1);
    fRowCount = 0;
    if (fTable && fTable->Active()) {
        for (int c = 0; c < ColumnCount; ++c) {
            fFieldIndex[c] = fTable->FieldIndex(ColumnOf(c).field);
        }
        fRowCount = fTable->ShownCount();
    }
    ++fResets;
    endResetModel();
    emit tableCurrentChanged(fTable && fTable->Active() ? fTable->CurrentIndex() : -1);
}

void GoodsModel::RowChanged(int shownIndex) {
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

// The value of a cell, read where it lies in the goods list; nullopt outside the list. The goods
// list may change between two notifications (rows are reloaded while the view is suspended), so
// every read checks the list as it is now.
std::optional<ValueView> GoodsModel::CellValue(int row, int column) const {
    if (!fTable || !fTable->Active() || column < 0 || column >= ColumnCount) {
        return std::nullopt;
    }
    const int field = fFieldIndex[column];
    if (field < 0 || field >= static_cast<int>(fTable->Fields().size()) || row < 0 ||
        row >= fTable->ShownCount()) {
        return std::nullopt;
    }
    return fTable->ShownCell(row, field);
}

QVariant GoodsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const std::optional<ValueView> v = CellValue(index.row(), index.column());
    if (index.column() == ColSel) {
        if (role != Qt::CheckStateRole || !v) {
            return {};
        }
        if (IsNull(*v)) {
            return Qt::PartiallyChecked;  // an empty tick is shown shaded
        }
        return ValueAsInt64(*v) == 1 ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::DisplayRole && v) {
        if (const auto* text = std::get_if<std::string_view>(&*v)) {
            return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
        }
        return QString::fromStdString(ValueAsString(*v));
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
