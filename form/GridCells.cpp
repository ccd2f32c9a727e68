/*
 * Caches, for each design column, the field's index in the current goods list, so cell reads skip
 * lookups by name. SetTable and Reset refill the cache, and Value checks each read against the
 * table as it is now. TickOf and Text then interpret that value.
 */
#include "form/GridCells.h"

namespace rm {

void GridCells::SetTable(MemTable* table) {
    fTable = table;
    Reset();
}

void GridCells::Reset() {
    // Every column is unmapped first, so a null or closed table leaves every Value at nullopt.
    fField.fill(-1);
    if (fTable != nullptr && fTable->Active()) {
        for (int c = 0; c < design::kColumnCount; ++c) {
            fField[static_cast<std::size_t>(c)] =
                fTable->FieldIndex(design::GridColumns()[static_cast<std::size_t>(c)].field);
        }
    }
}

int GridCells::RowCount() const {
    return fTable != nullptr && fTable->Active() ? fTable->ShownCount() : 0;
}

std::optional<ValueView> GridCells::Value(int row, int column) const {
    if (fTable == nullptr || !fTable->Active() || column < 0 || column >= design::kColumnCount) {
        return std::nullopt;
    }
    const int field = fField[static_cast<std::size_t>(column)];
    if (field < 0 || field >= static_cast<int>(fTable->Fields().size()) || row < 0 ||
        row >= fTable->ShownCount()) {
        return std::nullopt;
    }
    return fTable->ShownCell(row, field);
}

GridCells::Tick GridCells::TickOf(int row) const {
    const std::optional<ValueView> v = Value(row, 0);
    if (!v || IsNull(*v)) {
        // No cell at all reads as Unticked and a null cell as Empty; any value but 1, say 0 or 2,
        // is Unticked.
        return v ? Tick::Empty : Tick::Unticked;
    }
    return ValueAsInt64(*v) == 1 ? Tick::Ticked : Tick::Unticked;
}

std::string GridCells::Text(int row, int column) const {
    const std::optional<ValueView> v = Value(row, column);
    if (!v) {
        return {};
    }
    if (const auto* text = std::get_if<std::string_view>(&*v)) {
        return std::string(*text);
    }
    return ValueAsString(*v);
}

}  // namespace rm
