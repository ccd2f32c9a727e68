// The Win32 window on real native controls, under Wine with a Russian locale: each control at
// its design place and after a resize, the tab order, captions and states, the grid over a
// million goods with its ticks, the message boxes' flags as buttons, icon and default, the close
// refused while the logic says so, the minimum size and the centring.
#include <gtest/gtest.h>

#include "win32/Win32Window.h"

#include <commctrl.h>

#include <string>
#include <thread>
#include <vector>

#include "form/Design.h"
#include "platform/Platform.h"
#include "tests/support/GoodsRecord.h"
#include "tests/win32/BoxWatch.h"
#include "tests/win32/Screens.h"
#include "win32/GoodsListView.h"
#include "win32/LoadingPanel.h"

using rm::Control;
using rm::design::Rect;
using rm::win32::Win32Window;

namespace {

// What the window sends to its logic, in order.
struct RecordingEvents : rm::IWindowEvents {
    void bDBChangePathClick() override { calls.push_back("bDBChangePathClick"); }
    void bApplyChangeNDSClick() override { calls.push_back("bApplyChangeNDSClick"); }
    void bCancelChangeNDSClick() override { calls.push_back("bCancelChangeNDSClick"); }
    void bbSelAllClick() override { calls.push_back("bbSelAllClick"); }
    void bbSelEmptyClick() override { calls.push_back("bbSelEmptyClick"); }
    void bbSelInvertClick() override { calls.push_back("bbSelInvertClick"); }
    void LookupChosen(Control box, int index) override {
        calls.push_back(std::string("LookupChosen(") + rm::ControlName(box) + "," +
                        std::to_string(index) + ")");
    }
    void GridRowSelected(int row) override {
        calls.push_back("GridRowSelected(" + std::to_string(row) + ")");
    }
    void GridToggleCheck(int row) override {
        calls.push_back("GridToggleCheck(" + std::to_string(row) + ")");
    }
    bool FormCloseQuery() override {
        calls.push_back("FormCloseQuery");
        return allowClose;
    }
    std::vector<std::string> calls;
    bool allowClose = true;
};

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

// Handles what is pending, as the loop would.
void Pump(Win32Window& w) {
    w.ProcessMessages(rm::MessagePace::EveryCall);
}

// Resizes the window so that its client area is this size in design pixels.
void ResizeClient(Win32Window& w, int width, int height) {
    RECT outer{0, 0, w.Scale(width), w.Scale(height)};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(w.Handle(), GWL_STYLE)), FALSE, 0);
    SetWindowPos(w.Handle(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump(w);
}

std::wstring ScreensFolder() {
    const char* dir = std::getenv("RATEMEND_SCREENS");
    if (dir == nullptr || *dir == '\0') {
        return {};
    }
    std::wstring path = rm::platform::Widen(dir);
    CreateDirectoryW(path.c_str(), nullptr);
    return path + L"\\";
}

// Every control usable and shown, so that each that takes the focus is in the walk.
void EverythingUsable(Win32Window& w) {
    for (const auto& d : rm::design::Controls()) {
        w.SetEnabled(d.control, true);
        w.SetVisible(d.control, true);
    }
}

}  // namespace

TEST(Win32Window, ControlsStandAtTheirDesignPlacesAndFollowTheirAnchors) {
    Win32Window w(Instance(), "Ratemend");
    ASSERT_EQ(w.ClientDesignSize(), rm::design::kClientSize);
    struct Case {
        const char* what;
        rm::design::Size client;
        Control control;
        Rect expected;
    };
    // Wider by 204 and taller by 193; then the smallest window.
    const Case cases[] = {
        {"design grid", {996, 507}, Control::GridItems, {8, 88, 980, 378}},
        {"design apply", {996, 507}, Control::bApplyChangeNDS, {897, 474, 91, 25}},
        {"design progress", {996, 507}, Control::pbChangeProgress, {89, 474, 802, 25}},
        {"design bbSelInvert", {996, 507}, Control::bbSelInvert, {82, 472, 31, 32}},
        {"design path", {996, 507}, Control::eDBPath, {120, 10, 820, 21}},
        {"design ...", {996, 507}, Control::bDBChangePath, {946, 8, 42, 25}},
        {"big grid stretches", {1200, 700}, Control::GridItems, {8, 88, 1184, 571}},
        {"big path stretches", {1200, 700}, Control::eDBPath, {120, 10, 1024, 21}},
        {"big ... moves right", {1200, 700}, Control::bDBChangePath, {1150, 8, 42, 25}},
        {"big apply follows the corner",
         {1200, 700},
         Control::bApplyChangeNDS,
         {1101, 667, 91, 25}},
        {"big progress stretches, moves down",
         {1200, 700},
         Control::pbChangeProgress,
         {89, 667, 1006, 25}},
        {"big cancel stays", {1200, 700}, Control::bCancelChangeNDS, {800, 474, 91, 25}},
        {"big bbSelAll stays", {1200, 700}, Control::bbSelAll, {8, 472, 31, 32}},
        {"small grid shrinks", {730, 300}, Control::GridItems, {8, 88, 714, 171}},
        {"small apply follows", {730, 300}, Control::bApplyChangeNDS, {631, 267, 91, 25}},
        {"small target box moves left",
         {730, 300},
         Control::cblNDSSelectTarget,
         {599, 54, 121, 21}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResizeClient(w, c.client.width, c.client.height);
        ASSERT_EQ(w.ClientDesignSize(), c.client);
        const Rect r = w.PlacedRect(c.control);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.width, c.expected.width);
        // A closed drop-down list is as high as its font makes it.
        if (rm::design::Of(c.control).kind != rm::design::Kind::LookupBox) {
            EXPECT_EQ(r.height, c.expected.height);
        }
    }
    // The logic's own places: the cancel button where "Применить" is, the bar from 8, 883 wide.
    ResizeClient(w, 996, 507);
    w.SetLeft(Control::bCancelChangeNDS, 897);
    w.SetLeft(Control::pbChangeProgress, 8);
    w.SetWidth(Control::pbChangeProgress, 883);
    EXPECT_EQ(w.PlacedRect(Control::pbChangeProgress), (Rect{8, 474, 883, 25}));
    EXPECT_EQ(w.PlacedRect(Control::bCancelChangeNDS), w.PlacedRect(Control::bApplyChangeNDS));
    ResizeClient(w, 1096, 557);
    EXPECT_EQ(w.PlacedRect(Control::pbChangeProgress), (Rect{8, 524, 983, 25}));
    EXPECT_EQ(w.PlacedRect(Control::bCancelChangeNDS), (Rect{897, 474, 91, 25}));
}

TEST(Win32Window, CaptionsStatesPicturesAndTitleAreTheDesigns) {
    Win32Window w(Instance(), "Ratemend");
    EXPECT_EQ(rm::test::WindowText(w.Handle()), "Изменение ставки НДС для товаров");
    struct Case {
        Control control;
        const char* caption;
    };
    const Case captions[] = {
        {Control::Label2, "Путь к базе данных:"},
        {Control::Label1, "Отбор  товара со ставкой  НДС"},
        {Control::Label3, "Новая ставка НДС для выбранных товаров"},
        {Control::bDBChangePath, "..."},
        {Control::bApplyChangeNDS, "Применить"},
        {Control::bCancelChangeNDS, "Отменить"},
        {Control::eDBPath, ""},
    };
    for (const auto& c : captions) {
        EXPECT_EQ(rm::test::WindowText(w.ControlHandle(c.control)), c.caption)
            << rm::ControlName(c.control);
    }
    // Design states: only "..." starts disabled; the progress bar and the cancel button hidden.
    for (const auto& d : rm::design::Controls()) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(w.IsEnabled(d.control), d.control != Control::bDBChangePath);
        const bool hidden =
            d.control == Control::pbChangeProgress || d.control == Control::bCancelChangeNDS;
        EXPECT_EQ((GetWindowLongW(w.ControlHandle(d.control), GWL_STYLE) & WS_VISIBLE) == 0,
                  hidden);
        EXPECT_EQ((GetWindowLongW(w.ControlHandle(d.control), GWL_STYLE) & WS_TABSTOP) != 0,
                  d.tabOrder >= 0);
    }
    // The bitmap buttons show their pictures and no text.
    for (Control c : {Control::bbSelAll, Control::bbSelEmpty, Control::bbSelInvert}) {
        EXPECT_NE(SendMessageW(w.ControlHandle(c), BM_GETIMAGE, IMAGE_ICON, 0), 0)
            << rm::ControlName(c);
        EXPECT_EQ(rm::test::WindowText(w.ControlHandle(c)), "");
    }
    EXPECT_TRUE((GetWindowLongW(w.ControlHandle(Control::eDBPath), GWL_STYLE) & ES_READONLY) != 0);
    // The labels keep their places and stay clear of the boxes they name, whatever this
    // system's face makes of their texts.
    struct Named {
        Control label;
        Control box;
    };
    for (const Named& n : {Named{Control::Label2, Control::eDBPath},
                           Named{Control::Label1, Control::cblNDSSelectSource},
                           Named{Control::Label3, Control::cblNDSSelectTarget}}) {
        const Rect label = w.PlacedRect(n.label);
        EXPECT_EQ(label.left, rm::design::Of(n.label).rect.left) << rm::ControlName(n.label);
        EXPECT_LE(label.Right(), w.PlacedRect(n.box).left) << rm::ControlName(n.label);
    }
    // The grid's columns: titles and widths of the design.
    HWND grid = w.ControlHandle(Control::GridItems);
    for (int c = 0; c < rm::design::kColumnCount; ++c) {
        wchar_t title[64] = {};
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = title;
        col.cchTextMax = 64;
        ASSERT_TRUE(SendMessageW(grid, LVM_GETCOLUMNW, static_cast<WPARAM>(c),
                                 reinterpret_cast<LPARAM>(&col)));
        const auto& d = rm::design::GridColumns()[static_cast<std::size_t>(c)];
        EXPECT_EQ(rm::platform::Narrow(title), d.title);
        EXPECT_EQ(w.Unscale(col.cx), d.width);
    }
}

TEST(Win32Window, TabWalksTheDesignOrderAndEnterAndEscPressNothing) {
    Win32Window w(Instance(), "Ratemend");
    RecordingEvents events;
    w.SetEvents(&events);
    EverythingUsable(w);
    w.ShowCentred();
    Pump(w);
    SetFocus(w.ControlHandle(Control::bDBChangePath));
    std::vector<std::string> walk{"bDBChangePath"};
    for (int i = 0; i < 10; ++i) {
        MSG msg{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
        ASSERT_TRUE(w.PreTranslate(msg));
        Control c{};
        ASSERT_TRUE(w.ControlOf(GetFocus(), c));
        walk.push_back(rm::ControlName(c));
    }
    EXPECT_EQ(walk, (std::vector<std::string>{"bDBChangePath", "eDBPath", "cblNDSSelectSource",
                                              "cblNDSSelectTarget", "GridItems", "bApplyChangeNDS",
                                              "bCancelChangeNDS", "bbSelAll", "bbSelEmpty",
                                              "bbSelInvert", "bDBChangePath"}));
    // A disabled or hidden control is passed over.
    w.SetEnabled(Control::eDBPath, false);
    w.SetVisible(Control::bCancelChangeNDS, false);
    EXPECT_EQ(w.NextInTabOrder(Control::bDBChangePath, false), Control::cblNDSSelectSource);
    EXPECT_EQ(w.NextInTabOrder(Control::bApplyChangeNDS, false), Control::bbSelAll);
    EXPECT_EQ(w.NextInTabOrder(Control::cblNDSSelectSource, true), Control::bDBChangePath);
    // Enter and Esc on a button with the focus press nothing; a click does.
    for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
        SetFocus(w.ControlHandle(Control::bApplyChangeNDS));
        MSG msg{GetFocus(), WM_KEYDOWN, key, 0, 0, {}};
        EXPECT_TRUE(w.PreTranslate(msg));
        Pump(w);
    }
    EXPECT_TRUE(events.calls.empty());
    SendMessageW(w.ControlHandle(Control::bApplyChangeNDS), BM_CLICK, 0, 0);
    SendMessageW(w.ControlHandle(Control::bbSelInvert), BM_CLICK, 0, 0);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"bApplyChangeNDSClick", "bbSelInvertClick"}));
    w.SetEvents(nullptr);
}

TEST(Win32Window, LookupBoxesListNamesAndReportOnlyTheOperatorsChoice) {
    Win32Window w(Instance(), "Ratemend");
    RecordingEvents events;
    w.SetEvents(&events);
    HWND box = w.ControlHandle(Control::cblNDSSelectSource);
    w.SetLookupItems(Control::cblNDSSelectSource, {"Без НДС", "НДС 10%", "НДС 20%"});
    EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), CB_ERR);
    w.SetLookupShown(Control::cblNDSSelectSource, 2);
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 2);
    Pump(w);
    EXPECT_TRUE(events.calls.empty());  // the logic's own setting is not reported back
    // The operator picks the second entry (the box tells its window so).
    SendMessageW(box, CB_SETCURSEL, 1, 0);
    SendMessageW(w.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(box));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"LookupChosen(cblNDSSelectSource,1)"}));
    w.SetEvents(nullptr);
}

// The grid reads the goods list where it lies: a million rows, the last one read as the first,
// ticks shown as the list holds them, a click in the tick column or Space ticking the row.
TEST(Win32Window, TheGridShowsAMillionGoodsAndTicksThem) {
    rm::MemTable table("MemTableData");
    table.CreateFields(rm::test::GoodsFields());
    table.Open();
    const int count = 1000000;
    for (int i = 0; i < count; ++i) {
        const std::int64_t sel = i % 3 == 0 ? 1 : 0;
        table.AppendRecord({rm::Value{sel}, rm::Value{std::int64_t{100000 + i}},
                            rm::Value{std::string("item")},
                            rm::Value{"Товар № " + std::to_string(i)}, rm::Value{std::int64_t{0}},
                            rm::Value{std::int64_t{1}}, rm::Value{std::string("Продукты")},
                            rm::Value{std::int64_t{0}}, rm::Value{std::string("Без НДС")},
                            rm::Value{0.0}, rm::Value{}});
    }
    table.First();

    Win32Window w(Instance(), "Ratemend");
    RecordingEvents events;
    w.SetEvents(&events);
    w.SetGridSource(&table);
    w.ShowCentred();
    Pump(w);
    HWND grid = w.ControlHandle(Control::GridItems);
    EXPECT_EQ(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0), count);
    const auto cell = [&](int row, int column) {
        wchar_t buf[256] = {};
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buf;
        item.cchTextMax = 256;
        SendMessageW(grid, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        return rm::platform::Narrow(buf);
    };
    const auto tick = [&](int row) {
        return static_cast<int>(SendMessageW(grid, LVM_GETITEMSTATE, static_cast<WPARAM>(row),
                                             LVIS_STATEIMAGEMASK)) >>
               12;
    };
    EXPECT_EQ(cell(0, 2), "Товар № 0");
    EXPECT_EQ(cell(count - 1, 1), "Продукты");
    EXPECT_EQ(cell(count - 1, 2), "Товар № 999999");
    EXPECT_EQ(cell(count - 1, 3), "Без НДС");
    EXPECT_EQ(cell(5, 0), "");
    EXPECT_EQ(tick(0), 2);  // ticked
    EXPECT_EQ(tick(1), 1);  // not ticked
    EXPECT_EQ(tick(count - 1), 2);
    // The end of the list is reached at once: only the rows shown are asked for.
    SendMessageW(grid, LVM_ENSUREVISIBLE, static_cast<WPARAM>(count - 1), FALSE);
    Pump(w);
    if (const std::wstring dir = ScreensFolder(); !dir.empty()) {
        rm::test::SaveWindow(w.Handle(), dir + L"window-grid.bmp");
    }

    // A click in the tick column of row 2, then Space on the current row.
    SendMessageW(grid, LVM_ENSUREVISIBLE, 2, FALSE);
    Pump(w);
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessageW(grid, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    // In the middle of the tick column (the first, 26 wide) of row 2.
    const LPARAM at = MAKELPARAM(r.left + w.Scale(26) / 2, (r.top + r.bottom) / 2);
    events.calls.clear();
    SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(grid, WM_LBUTTONUP, 0, at);
    Pump(w);
    EXPECT_NE(std::find(events.calls.begin(), events.calls.end(), "GridToggleCheck(2)"),
              events.calls.end())
        << ::testing::PrintToString(events.calls);
    // Two quick clicks are two clicks on the box: ticked and unticked.
    events.calls.clear();
    SendMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(grid, WM_LBUTTONUP, 0, at);
    SendMessageW(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(grid, WM_LBUTTONUP, 0, at);
    Pump(w);
    EXPECT_EQ(std::count(events.calls.begin(), events.calls.end(), "GridToggleCheck(2)"), 2)
        << ::testing::PrintToString(events.calls);
    // The goods list changes its tick: the row is drawn anew with it.
    table.MoveTo(2);
    table.Edit();
    table.SetFieldAsInteger("SelField", 1);
    table.Post();
    EXPECT_EQ(tick(2), 2);
    events.calls.clear();
    SetFocus(grid);
    SendMessageW(grid, WM_KEYDOWN, VK_SPACE, 0);
    Pump(w);
    EXPECT_NE(std::find(events.calls.begin(), events.calls.end(), "GridToggleCheck(2)"),
              events.calls.end())
        << ::testing::PrintToString(events.calls);
    // The goods list's current row is the grid's, and the other way round.
    table.MoveTo(7);
    EXPECT_EQ(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 7);
    w.SetGridSource(nullptr);
    EXPECT_EQ(SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0), 0);
    w.SetEvents(nullptr);
}

// The logic's flags go to the system's box as they are: its buttons, icon and default button
// are the system's reading of them. Esc or the close box answer Cancel where there is one.
TEST(Win32Window, MessageBoxesShowTheFlagsButtonsIconAndDefault) {
    Win32Window w(Instance(), "Ratemend");
    w.ShowCentred();
    Pump(w);
    struct Case {
        unsigned flags;
        bool cancel;
        // The button drawn as the default; 0 for a box of one button whose flags name the
        // second as the default (the connect boxes): what the system makes of that is its own.
        int defaultId;
        bool icon;
        const wchar_t* screen;
    };
    const Case cases[] = {
        {0x110, false, 0, true, L"box-error"},  // the connect boxes
        {0x130, false, 0, true, L"box-warning-connect"},
        {0x30, false, rm::test::kIdOk, true, L"box-warning"},            // the start-up warning
        {0x131, true, rm::test::kIdCancel, true, L"box-confirm-first"},  // the first confirmation
        {0x111, true, rm::test::kIdCancel, true, L"box-confirm-second"},
        {0x10, false, rm::test::kIdOk, true, L"box-standard-error"},
        {0x0, false, rm::test::kIdOk, false, L"box-plain"},
    };
    const std::wstring dir = ScreensFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        rm::test::SeenBox seen;
        bool ownerDisabled = false;
        std::thread watch([&] {
            HWND box = rm::test::WaitForBox(GetCurrentProcessId(), 10000);
            if (box == nullptr) {
                return;
            }
            Sleep(100);
            seen = rm::test::ReadBox(box);
            // Owned by the window: the window takes no input while its box is open.
            ownerDisabled = IsWindowEnabled(w.Handle()) == FALSE;
            if (!dir.empty()) {
                rm::test::SaveWindow(box, dir + c.screen + L".bmp");
            }
            rm::test::PressButton(box, seen.defaultId != 0 ? seen.defaultId : rm::test::kIdOk);
        });
        const int answer = w.MessageBox("Выполнить смену ставки НДС?", "Внимание", c.flags);
        watch.join();
        // The box is gone before the next one is looked for.
        for (int i = 0; i < 200 && seen.box != nullptr && IsWindow(seen.box); ++i) {
            Pump(w);
            Sleep(10);
        }
        ASSERT_NE(seen.box, nullptr);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_EQ(seen.caption, "Внимание");
        EXPECT_EQ(seen.text, "Выполнить смену ставки НДС?");
        EXPECT_TRUE(seen.ok);
        EXPECT_EQ(seen.cancel, c.cancel);
        if (c.defaultId != 0) {
            EXPECT_EQ(seen.defaultId, c.defaultId);
        }
        EXPECT_EQ(seen.icon != nullptr, c.icon);
        EXPECT_EQ(answer, c.defaultId != 0 ? c.defaultId : rm::test::kIdOk);
    }
    // At the end of the session no box is shown: each answers as Esc would.
    w.EndSession();
    EXPECT_EQ(w.MessageBox("x", "Внимание", 0x131), rm::test::kIdCancel);
    EXPECT_EQ(w.MessageBox("x", "Ошибка", 0x10), rm::test::kIdOk);
    std::string path;
    EXPECT_FALSE(w.ExecuteFileDialog(path));
}

TEST(Win32Window, CloseIsRefusedWhileTheLogicSaysSoAndTheWindowKeepsItsLimits) {
    Win32Window w(Instance(), "Ratemend");
    RecordingEvents events;
    w.SetEvents(&events);
    w.SetMinHeight(300);
    w.SetMinWidth(730);
    w.ShowCentred();
    Pump(w);
    // Centred on the work area.
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT outer{};
    GetWindowRect(w.Handle(), &outer);
    EXPECT_LE(std::abs((outer.left + outer.right) - (area.left + area.right)), 2);
    EXPECT_LE(std::abs((outer.top + outer.bottom) - (area.top + area.bottom)), 2);
    if (const std::wstring dir = ScreensFolder(); !dir.empty()) {
        rm::test::SaveWindow(w.Handle(), dir + L"window-at-rest.bmp");
    }
    // No smaller than 730 x 300 outside, frame included.
    SetWindowPos(w.Handle(), nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(w.Handle(), &outer);
    EXPECT_GE(outer.right - outer.left, w.Scale(730));
    EXPECT_GE(outer.bottom - outer.top, w.Scale(300));

    events.allowClose = false;
    SendMessageW(w.Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindowVisible(w.Handle()));
    events.allowClose = true;
    SendMessageW(w.Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(w.Handle()));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"FormCloseQuery", "FormCloseQuery"}));
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    w.SetEvents(nullptr);
}

// The file dialog opens at the root with the one filter, takes a name with Russian letters, and
// leaves the working directory where it was (the settings and the journal are looked for there).
TEST(Win32Window, TheFileDialogReturnsTheChosenPathAndLeavesTheWorkingDirectory) {
    Win32Window w(Instance(), "Ratemend");
    w.ShowCentred();
    Pump(w);
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    std::string filter;
    std::thread answer([&] {
        HWND dialog = rm::test::WaitForBox(GetCurrentProcessId(), 20000);
        if (dialog == nullptr) {
            return;
        }
        Sleep(300);
        // The type box lists the one filter.
        HWND types = GetDlgItem(dialog, 0x470);  // cmb1
        if (types != nullptr) {
            wchar_t text[64] = {};
            SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
            filter = rm::platform::Narrow(text);
        }
        // The name typed in, then the dialog's OK.
        HWND name = GetDlgItem(dialog, 0x47C);  // cmb13
        if (name == nullptr) {
            name = GetDlgItem(dialog, 0x480);  // edt1
        }
        SetWindowTextW(name, L"C:\\Базы\\Главная база.fdb");
        rm::test::PressButton(dialog, rm::test::kIdOk);
    });
    std::string path;
    const bool chosen = w.ExecuteFileDialog(path);
    answer.join();
    EXPECT_TRUE(chosen);
    EXPECT_EQ(path, "C:\\Базы\\Главная база.fdb");
    EXPECT_EQ(filter.rfind("FDB", 0), 0u) << filter;
    wchar_t after[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, after);
    EXPECT_EQ(std::wstring(after), std::wstring(before));
}

// While the goods list loads: the busy cursor at once; after a moment the count on a panel over
// the grid, or in a small window of its own before the window is shown; nothing when it is over.
TEST(Win32Window, ALongLoadShowsItsCountOverTheGridOrInAWindowOfItsOwn) {
    Win32Window w(Instance(), "Ratemend");
    auto& loading = w.Loading();
    const auto load = [&](int rows) {
        loading.Show(0);
        EXPECT_TRUE(loading.Busy());
        loading.Show(256);  // too soon for a panel
        EXPECT_EQ(loading.Panel(), nullptr);
        EXPECT_EQ(loading.StartupWindow(), nullptr);
        Sleep(rm::win32::LoadingPanel::kShownAfterMs + 50);
        loading.Show(rows);
    };
    // At start-up the window is not shown yet.
    load(125000);
    ASSERT_NE(loading.StartupWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(loading.StartupWindow()));
    loading.Show(-1);
    EXPECT_EQ(loading.StartupWindow(), nullptr);
    EXPECT_FALSE(loading.Busy());

    w.ShowCentred();
    Pump(w);
    load(125000);
    ASSERT_NE(loading.Panel(), nullptr);
    EXPECT_NE(rm::test::WindowText(loading.Panel()).find("Прочитано товаров: 125\u00A0000"),
              std::string::npos)
        << rm::test::WindowText(loading.Panel());
    if (const std::wstring dir = ScreensFolder(); !dir.empty()) {
        rm::test::SaveWindow(w.Handle(), dir + L"window-loading.bmp");
    }
    loading.Show(-1);
    EXPECT_EQ(loading.Panel(), nullptr);
}

// The end of the session: asked, the window agrees (a run stops after the item in progress) and
// its program is told; an end stopped by another program or the user gives the boxes back; ended,
// its program is told to end at once.
TEST(Win32Window, TheSessionsEndIsPassedToTheProgram) {
    Win32Window w(Instance(), "Ratemend");
    std::vector<std::string> told;
    w.onSessionEnded = [&] { told.push_back("ended"); };
    w.onSessionEnding = [&] {
        told.push_back("ending");
        w.EndSession();
    };
    w.onSessionGoesOn = [&] { told.push_back("goes on"); };
    EXPECT_EQ(SendMessageW(w.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_TRUE(w.Ending()) << "no box is shown while the session ends";
    SendMessageW(w.Handle(), WM_ENDSESSION, FALSE, 0);  // the session goes on after all
    EXPECT_FALSE(w.Ending()) << "boxes are shown again";
    EXPECT_EQ(told, (std::vector<std::string>{"ending"})) << "told once the system has its answer";
    MSG msg;
    while (PeekMessageW(&msg, w.Handle(), 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
    SendMessageW(w.Handle(), WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(told, (std::vector<std::string>{"ending", "goes on", "ended"}));
}

// The grid's check box images are its own: taken back from the list view before they are
// destroyed, so that the list view, destroyed after them with the window, does not free them again.
TEST(Win32Window, TheGridsImagesAreFreedOnce) {
    Win32Window w(Instance(), "Ratemend");
    HWND list = nullptr;
    HIMAGELIST images = nullptr;
    {
        rm::win32::GoodsListView grid(w, Instance(), 999);
        list = grid.Handle();
        images = reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_STATE, 0));
        ASSERT_NE(images, nullptr);
    }
    ASSERT_TRUE(IsWindow(list));
    EXPECT_EQ(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_STATE, 0), 0);
    DestroyWindow(list);
}
