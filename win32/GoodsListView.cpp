/*
 * Drives a virtual report list view from a MemTable. The list holds only a row count. For each
 * cell it paints it sends LVN_GETDISPINFOW, which FillCell answers from the GridCells view of the
 * table. As the table's observer it recounts rows on reset, redraws one row on change, and moves
 * the list's focus and selection to the table's current row. fFollowing marks those moves, so the
 * LVN_ITEMCHANGED they raise is not reported back as the operator's choice. Operator clicks in the
 * tick column and Space reach the window's events as GridToggleCheck, and focus moves as
 * GridRowSelected.
 */
#include "win32/GoodsListView.h"

#include <algorithm>

#include "form/Design.h"
#include "form/WindowSurface.h"
#include "platform/Platform.h"
#include "win32/Win32Window.h"

namespace rm::win32 {

GoodsListView::GoodsListView(Win32Window& window, HINSTANCE instance, int id) : fWindow(window) {
    fList = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
        WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0,
        0, 0, 0, window.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
        nullptr);
    // On failure the columns and state images are skipped, and fStates stays null for the
    // destructor.
    if (fList == nullptr) {
        return;
    }
    SendMessageW(fList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    // The tick is the application's: the list asks for it with each row.
    SendMessageW(fList, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
    // The title string stays alive across the send because pszText points into it; widths pass
    // through the window's Scale.
    for (int c = 0; c < design::kColumnCount; ++c) {
        const design::Column& d = design::GridColumns()[static_cast<std::size_t>(c)];
        std::wstring title = platform::Widen(d.title);
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        col.pszText = title.data();
        col.cx = window.Scale(d.width);
        col.iSubItem = c;
        SendMessageW(fList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c),
                     reinterpret_cast<LPARAM>(&col));
    }
    MakeStateImages();
}

GoodsListView::~GoodsListView() {
    // Detaching first means the table makes no further calls into this destroyed object.
    if (fTable != nullptr) {
        fTable->SetObserver(nullptr);
    }
    if (fStates != nullptr) {
        // Taken back from the list first: a list view destroys the image lists it holds when it
        // is destroyed itself, and the window's own goes after this object.
        if (IsWindow(fList)) {
            SendMessageW(fList, LVM_SETIMAGELIST, LVSIL_STATE, 0);
        }
        ImageList_Destroy(fStates);
    }
}

// Three check boxes as the system draws them: not ticked, ticked, shaded.
void GoodsListView::MakeStateImages() {
    const int size = GetSystemMetrics(SM_CXSMICON);
    // Room for the three images that the loop below adds.
    fStates = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 3, 0);
    if (fStates == nullptr) {
        return;
    }
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The order matters: image 0 is unticked, 1 ticked, 2 shaded, matching StateImageOf's 1, 2 and
    // 3.
    const UINT looks[] = {DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_CHECKED,
                          DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_INACTIVE};
    // State image n of a row is image n - 1 of the list (0 is no image).
    for (UINT look : looks) {
        HBITMAP bmp = CreateCompatibleBitmap(screen, size, size);
        HGDIOBJ old = SelectObject(dc, bmp);
        RECT r{0, 0, size, size};
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        // The box is inset by one pixel on each side inside the filled square.
        RECT box{1, 1, size - 1, size - 1};
        DrawFrameControl(dc, &box, DFC_BUTTON, look | DFCS_FLAT);
        // The DC's own bitmap goes back in first, so bmp is no longer selected when it is added
        // and deleted.
        SelectObject(dc, old);
        ImageList_AddMasked(fStates, bmp, RGB(255, 0, 255));
        DeleteObject(bmp);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // The list uses the image list but does not own it here; the destructor takes it back before
    // destroying it.
    SendMessageW(fList, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(fStates));
}

// Example: Ticked gives 2, shown as image 1, the ticked box. Unticked and any other value give 1.
int GoodsListView::StateImageOf(GridCells::Tick tick) {
    switch (tick) {
        case GridCells::Tick::Ticked:
            return 2;
        case GridCells::Tick::Empty:
            return 3;
        case GridCells::Tick::Unticked:
            break;
    }
    return 1;
}

void GoodsListView::SetTable(MemTable* table) {
    // The same table again causes no reset and no change of observer.
    if (fTable == table) {
        return;
    }
    if (fTable != nullptr) {
        fTable->SetObserver(nullptr);
    }
    fTable = table;
    if (fTable != nullptr) {
        fTable->SetObserver(this);
    }
    // Runs for nullptr too, so the list drops to zero rows.
    TableReset();
}

void GoodsListView::TableReset() {
    // fCells is rebound first so that RowCount already counts the new table when the item count is
    // sent.
    fCells.SetTable(fTable);
    ++fResets;
    SendMessageW(fList, LVM_SETITEMCOUNT, static_cast<WPARAM>(fCells.RowCount()), 0);
    // An owner-data list keeps no cell texts, so a full repaint is needed to fetch them anew.
    InvalidateRect(fList, nullptr, TRUE);
    // An inactive or absent table has no current row; -1 clears the selection.
    CurrentChanged(fTable != nullptr && fTable->Active() ? fTable->CurrentIndex() : -1);
}

void GoodsListView::RowChanged(int shownIndex) {
    if (shownIndex >= 0 && shownIndex < fCells.RowCount()) {
        SendMessageW(fList, LVM_REDRAWITEMS, static_cast<WPARAM>(shownIndex), shownIndex);
    }
}

void GoodsListView::CurrentChanged(int shownIndex) {
    // LVM_SETITEMSTATE sends LVN_ITEMCHANGED to the window before it returns. The flag makes
    // OnNotify ignore those changes, so this move is not echoed to the table.
    fFollowing = true;
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    if (shownIndex < 0 || shownIndex >= fCells.RowCount()) {
        // Item -1 applies the zero state to every row, clearing selection and focus everywhere.
        SendMessageW(fList, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(&none));
    } else {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(fList, LVM_SETITEMSTATE, static_cast<WPARAM>(shownIndex),
                     reinterpret_cast<LPARAM>(&item));
        // FALSE scrolls until the row is wholly visible, not just partly.
        SendMessageW(fList, LVM_ENSUREVISIBLE, static_cast<WPARAM>(shownIndex), FALSE);
    }
    fFollowing = false;
}

void GoodsListView::FillCell(NMLVDISPINFOW& info) {
    LVITEMW& item = info.item;
    if ((item.mask & LVIF_STATE) != 0) {
        // The index goes into the state-image bits, asked for because of the callback mask set in
        // the constructor.
        item.state = INDEXTOSTATEIMAGEMASK(StateImageOf(fCells.TickOf(item.iItem)));
        item.stateMask = LVIS_STATEIMAGEMASK;
    }
    if ((item.mask & LVIF_TEXT) != 0 && item.pszText != nullptr && item.cchTextMax > 0) {
        // Column 0 is the tick column and shows no text. Example: cchTextMax 5 copies at most 4
        // characters and the terminator.
        fText = item.iSubItem == 0 ? std::wstring()
                                   : platform::Widen(fCells.Text(item.iItem, item.iSubItem));
        const auto n =
            std::min<std::size_t>(fText.size(), static_cast<std::size_t>(item.cchTextMax - 1));
        std::copy_n(fText.data(), n, item.pszText);
        item.pszText[n] = L'\0';
    }
}

bool GoodsListView::OnNotify(const NMHDR* header, LRESULT& result) {
    // Returning false leaves other controls' notifications to the window.
    if (header == nullptr || header->hwndFrom != fList) {
        return false;
    }
    result = 0;
    switch (header->code) {
        case LVN_GETDISPINFOW:
            // The answer is written into the notification structure itself, which the list reads
            // back; hence the const_cast.
            FillCell(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(header)));
            return true;
        case LVN_ITEMCHANGED: {
            // The operator made a row current (a click, the arrow keys).
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
            // Only a row that gains focus counts. Item -1 marks a change to all rows, and
            // fFollowing marks this class's own moves.
            if (!fFollowing && change->iItem >= 0 && (change->uNewState & LVIS_FOCUSED) != 0 &&
                (change->uOldState & LVIS_FOCUSED) == 0) {
                fWindow.GridEvent([&](IWindowEvents& e) { e.GridRowSelected(change->iItem); });
            }
            return true;
        }
        case NM_CLICK:
        case NM_DBLCLK: {
            // A click in the tick column ticks the row. The second click of a double click comes
            // as the double click: on a check box it is a click of its own, so two quick clicks
            // tick and untick, as in the Linux window.
            const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(header);
            LVHITTESTINFO hit{};
            hit.pt = click->ptAction;
            // Finds the row and column under the click point, which the notification gives in the
            // list's coordinates.
            SendMessageW(fList, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (hit.iItem >= 0 && hit.iSubItem == 0 && (hit.flags & LVHT_ONITEM) != 0) {
                const int row = hit.iItem;
                fWindow.GridEvent([&](IWindowEvents& e) { e.GridToggleCheck(row); });
            }
            return true;
        }
        case LVN_KEYDOWN: {
            const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(header);
            if (key->wVKey == VK_SPACE) {
                // The search from -1 for LVNI_FOCUSED gives the focused row, or -1 when there is
                // none.
                const int row = static_cast<int>(
                    SendMessageW(fList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
                if (row >= 0) {
                    fWindow.GridEvent([&](IWindowEvents& e) { e.GridToggleCheck(row); });
                }
            }
            // Every other key is also reported as handled, with result 0.
            return true;
        }
        default:
            break;
    }
    return false;
}

}  // namespace rm::win32
