// The goods grid on Win32: an owner-data report list view (the list holds no copy of the rows: it
// asks for each cell it paints) over the goods list, with the design's columns, a tick in the
// first column drawn from a state image of our own, whole rows selected. A click in the tick
// column, or Space, ticks the row as the Qt grid does; the list's current row follows the goods
// list's and the other way round.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after <windows.h>, which it needs
#include <commctrl.h>

#include <string>

#include "form/GridCells.h"
#include "goodslist/MemTable.h"

namespace rm::win32 {

class Win32Window;

class GoodsListView : public IMemTableObserver {
  public:
    GoodsListView(Win32Window& window, HINSTANCE instance, int id);
    ~GoodsListView() override;
    GoodsListView(const GoodsListView&) = delete;
    GoodsListView& operator=(const GoodsListView&) = delete;

    HWND Handle() const { return fList; }
    // Points the grid at a goods list (nullptr: no rows) and becomes its observer. The list must
    // outlive this setting: set another list or nullptr before the list goes.
    void SetTable(MemTable* table);
    const GridCells& Cells() const { return fCells; }
    // How often the rows were counted anew (for the checks).
    int Resets() const { return fResets; }

    // The window hands over the list's notifications; true when handled (result: the answer).
    bool OnNotify(const NMHDR* header, LRESULT& result);

    // IMemTableObserver
    void TableReset() override;
    void RowChanged(int shownIndex) override;
    void CurrentChanged(int shownIndex) override;

    // The state images: 1 not ticked, 2 ticked, 3 empty (shaded).
    static int StateImageOf(GridCells::Tick tick);

  private:
    void FillCell(NMLVDISPINFOW& info);
    void MakeStateImages();

    Win32Window& fWindow;
    HWND fList = nullptr;
    HIMAGELIST fStates = nullptr;
    MemTable* fTable = nullptr;
    GridCells fCells;
    std::wstring fText;       // the text of the cell last handed to the list
    bool fFollowing = false;  // the list is being moved to the goods list's current row
    int fResets = 0;
};

}  // namespace rm::win32
