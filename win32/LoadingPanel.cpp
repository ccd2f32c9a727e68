/*
 * Shows the progress of loading goods, driven by Show. The first call, or any call with rows 0,
 * sets the wait cursor and notes the start time. Later calls show the count only after
 * kShownAfterMs has passed, then at most once every kCountEveryMs. A negative count ends it all.
 * While the main window is visible the count goes into a bordered static child centred on the
 * grid; before that, into a topmost tool window centred on the work area, which is destroyed when
 * loading ends. The child panel is only hidden, and is reused next time.
 */
#include "win32/LoadingPanel.h"

#include <string>

#include "form/Design.h"
#include "form/Texts.h"
#include "platform/Platform.h"
#include "win32/Win32Window.h"

namespace rm::win32 {

namespace {

// The panel's size in design pixels.
constexpr int kPanelWidth = 300;
constexpr int kPanelHeight = 64;

// Turns each LF into CR LF, so "a\nb" becomes "a\r\nb".
std::wstring PanelText(int rows) {
    std::wstring text;
    for (wchar_t ch : platform::Widen(texts::GoodsLoading(rows))) {
        if (ch == L'\n') {
            text += L'\r';  // a static control breaks lines at CR LF
        }
        text += ch;
    }
    return text;
}

}  // namespace

LoadingPanel::LoadingPanel(Win32Window& window, HINSTANCE instance)
    : fWindow(window), fInstance(instance) {}

LoadingPanel::~LoadingPanel() {
    // Show(-1) restores the cursor and destroys the startup window before the panel itself goes.
    Show(-1);
    if (fPanel != nullptr) {
        DestroyWindow(fPanel);
    }
}

HWND LoadingPanel::Panel() const {
    // The panel is handed out only while it is visible.
    return fPanel != nullptr && IsWindowVisible(fPanel) ? fPanel : nullptr;
}

void LoadingPanel::Show(int rows) {
    if (rows < 0) {
        if (fBusy) {
            fBusy = false;
            // The arrow comes back only if this object set the wait cursor.
            SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
        }
        if (fPanel != nullptr) {
            ShowWindow(fPanel, SW_HIDE);
        }
        if (fStartupWindow != nullptr) {
            DestroyWindow(fStartupWindow);
            fStartupWindow = nullptr;
            fStartupText = nullptr;
        }
        fCountShown = false;
        return;
    }
    const DWORD now = GetTickCount();
    // rows 0 restarts the timing even during a load under way.
    if (rows == 0 || !fBusy) {
        fBusy = true;
        fStarted = now;
        fCountShown = false;
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
        return;
    }
    // DWORD subtraction stays right when GetTickCount wraps round to zero.
    if (now - fStarted < kShownAfterMs || (fCountShown && now - fCounted < kCountEveryMs)) {
        return;
    }
    fCounted = now;
    fCountShown = true;
    ShowText(rows);
}

void LoadingPanel::ShowText(int rows) {
    const std::wstring text = PanelText(rows);
    const int w = fWindow.Scale(kPanelWidth);
    const int h = fWindow.Scale(kPanelHeight);
    // The main window's visibility chooses between the child panel and the startup window.
    if (IsWindowVisible(fWindow.Handle())) {
        if (fPanel == nullptr) {
            fPanel = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_BORDER | SS_CENTER, 0, 0, w,
                                     h, fWindow.Handle(), nullptr, fInstance, nullptr);
            SendMessageW(fPanel, WM_SETFONT, reinterpret_cast<WPARAM>(fWindow.Font()), FALSE);
        }
        SetWindowTextW(fPanel, text.c_str());
        // Placed before showing, and SW_SHOWNA shows it without taking activation; UpdateWindow
        // paints it at once rather than waiting for a queued WM_PAINT.
        Follow();
        ShowWindow(fPanel, SW_SHOWNA);
        UpdateWindow(fPanel);
        return;
    }
    if (fStartupWindow == nullptr) {
        RECT area{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        RECT outer{0, 0, w, h};
        const DWORD style = WS_POPUP | WS_CAPTION | WS_BORDER;
        // Enlarges the rectangle by the caption and border so that the client area stays w x h.
        AdjustWindowRectEx(&outer, style, FALSE, WS_EX_TOOLWINDOW);
        const int ow = outer.right - outer.left;
        const int oh = outer.bottom - outer.top;
        // Centred in the work area: a width of 1920 and ow 320 give left 800.
        fStartupWindow = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"STATIC",
                                         platform::Widen(design::kWindowCaption).c_str(), style,
                                         area.left + (area.right - area.left - ow) / 2,
                                         area.top + (area.bottom - area.top - oh) / 2, ow, oh,
                                         nullptr, nullptr, fInstance, nullptr);
        // The text starts Scale(12) down and is shortened by as much, keeping it inside the client
        // area.
        fStartupText = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER, 0,
                                       fWindow.Scale(12), w, h - fWindow.Scale(12), fStartupWindow,
                                       nullptr, fInstance, nullptr);
        SendMessageW(fStartupText, WM_SETFONT, reinterpret_cast<WPARAM>(fWindow.Font()), FALSE);
        ShowWindow(fStartupWindow, SW_SHOWNOACTIVATE);
    }
    SetWindowTextW(fStartupText, text.c_str());
    UpdateWindow(fStartupWindow);
}

void LoadingPanel::Follow() {
    if (fPanel == nullptr) {
        return;
    }
    RECT grid{};
    GetWindowRect(fWindow.ControlHandle(Control::GridItems), &grid);
    // The grid's screen rectangle is changed into the main window's client coordinates, which the
    // child panel is placed in.
    MapWindowPoints(HWND_DESKTOP, fWindow.Handle(), reinterpret_cast<POINT*>(&grid), 2);
    const int w = fWindow.Scale(kPanelWidth);
    const int h = fWindow.Scale(kPanelHeight);
    // HWND_TOP keeps the panel above the grid, its sibling.
    SetWindowPos(fPanel, HWND_TOP, grid.left + (grid.right - grid.left - w) / 2,
                 grid.top + (grid.bottom - grid.top - h) / 2, w, h, SWP_NOACTIVATE);
}

}  // namespace rm::win32
