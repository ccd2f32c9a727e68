// What the goods grid shows, read where it lies in the goods list (no copy per row): the rows the
// list shows, the tick of a row and the text of the design's other columns. Both windows' grids
// read through it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "form/Design.h"
#include "goodslist/MemTable.h"

namespace rm {

class GridCells {
  public:
    enum class Tick { Unticked, Ticked, Empty };

    // Points at a goods list (nullptr: no data) and finds each column's field.
    void SetTable(MemTable* table);
    // The list's structure may have changed: the columns' fields are found again.
    void Reset();
    MemTable* Table() const { return fTable; }

    // Rows the list shows now (0 without a loaded list).
    int RowCount() const;
    // The value of a cell; nullopt outside the list or for a column the list lacks. The list may
    // change between two notifications, so every read checks it as it is now.
    std::optional<ValueView> Value(int row, int column) const;
    // The tick column: ticked when the value is 1, empty (shown shaded) when it has none.
    Tick TickOf(int row) const;
    // The text of a cell of the other columns (UTF-8).
    std::string Text(int row, int column) const;

  private:
    MemTable* fTable = nullptr;
    std::array<int, design::kColumnCount> fField{-1, -1, -1, -1};
};

}  // namespace rm
