// The Win32 window's one window procedure and the surface's operations on its native controls.
// One file on purpose: each operation of IWindowSurface is a few lines over the same control
// table, and the messages the procedure handles (size, keys, commands, notifications, the end of
// the session) share its state; the grid's list view, the boxes, the pictures and the loading
// panel are in files of their own.
#include "win32/Win32Window.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "form/Design.h"
#include "platform/Platform.h"
#include "win32/Boxes.h"
#include "win32/Glyphs.h"
#include "win32/GoodsListView.h"
#include "win32/LoadingPanel.h"

namespace rm::win32 {

namespace {

const wchar_t* const kWindowClass = L"RatemendForm";
// Control identifiers: this plus the control's number (no control answers to IDOK or IDCANCEL,
// which a dialog's Enter and Esc send).
constexpr int kFirstControlId = 1000;
// Posted to itself when the system has called the session's end off.
constexpr UINT kSessionGoesOn = WM_APP + 1;

std::size_t Slot(Control c) {
    return static_cast<std::size_t>(c);
}

HWND MakeControl(HWND parent, HINSTANCE instance, const wchar_t* cls, const std::wstring& text,
                 DWORD style, DWORD exStyle, Control c) {
    return CreateWindowExW(
        exStyle, cls, text.c_str(), WS_CHILD | style, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + static_cast<int>(c))),
        instance, nullptr);
}

// The system's pixel density for this process (it is aware of it: see the manifest).
int ScreenDpi() {
    HDC dc = GetDC(nullptr);
    const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc != nullptr) {
        ReleaseDC(nullptr, dc);
    }
    return dpi > 0 ? dpi : 96;
}

}  // namespace

Win32Window::Win32Window(HINSTANCE instance, std::string appTitle)
    : fInstance(instance), fAppTitle(std::move(appTitle)), fDpi(ScreenDpi()) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Win32Window::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kWindowClass;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    RegisterClassExW(&wc);  // fails harmlessly when a window of this class was made before

    // The outer size for the design's client area at this density.
    RECT outer{0, 0, Scale(design::kClientSize.width), Scale(design::kClientSize.height)};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    fWindow = CreateWindowExW(0, kWindowClass, platform::Widen(design::kWindowCaption).c_str(),
                              style, CW_USEDEFAULT, CW_USEDEFAULT, outer.right - outer.left,
                              outer.bottom - outer.top, nullptr, nullptr, instance, this);
    if (fWindow == nullptr) {
        throw std::runtime_error("the main window cannot be created");
    }
    fFont = ChooseFont();
    CreateControls();
    PlaceAll();
}

Win32Window::~Win32Window() {
    fGrid.reset();
    fLoading.reset();
    if (fWindow != nullptr) {
        SetWindowLongPtrW(fWindow, GWLP_USERDATA, 0);
        DestroyWindow(fWindow);
    }
    if (fFont != nullptr) {
        DeleteObject(fFont);
    }
}

namespace {

HFONT MakeFont(const wchar_t* face, int dpi) {
    // 8 points at this density.
    return CreateFontW(-MulDiv(8, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, face);
}

// The room a label has on its row: up to the next control to its right (the box it names).
int LabelRoom(const design::ControlDesign& label) {
    int right = design::kClientSize.width;
    for (const design::ControlDesign& d : design::Controls()) {
        const bool sameRow = d.rect.top < label.rect.Bottom() && label.rect.top < d.rect.Bottom();
        if (&d != &label && sameRow && d.rect.left > label.rect.left) {
            right = std::min(right, d.rect.left);
        }
    }
    return right - label.rect.left - 2;
}

}  // namespace

// The design's face, Tahoma, unless a label's text does not fit its room in it here (a system
// whose Tahoma is another drawing, as Wine's): then the first narrower face that fits.
HFONT Win32Window::ChooseFont() const {
    const std::wstring designed = platform::Widen(design::kFontFace);
    const wchar_t* const faces[] = {designed.c_str(), L"DejaVu Sans Condensed", L"Arial Narrow"};
    HDC dc = GetDC(nullptr);
    HFONT chosen = nullptr;
    for (const wchar_t* face : faces) {
        HFONT font = MakeFont(face, fDpi);
        HGDIOBJ old = SelectObject(dc, font);
        bool fits = true;
        for (const design::ControlDesign& d : design::Controls()) {
            if (d.kind != design::Kind::Label) {
                continue;
            }
            const std::wstring text = platform::Widen(d.caption);
            SIZE size{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            fits = fits && Unscale(size.cx) <= LabelRoom(d);
        }
        SelectObject(dc, old);
        if (fits || chosen == nullptr) {
            if (chosen != nullptr) {
                DeleteObject(chosen);
            }
            chosen = font;
        } else {
            DeleteObject(font);
        }
        if (fits) {
            break;
        }
    }
    ReleaseDC(nullptr, dc);
    return chosen;
}

int Win32Window::Scale(int designPixels) const {
    return MulDiv(designPixels, fDpi, 96);
}

int Win32Window::Unscale(int pixels) const {
    return MulDiv(pixels, 96, fDpi);
}

void Win32Window::CreateControls() {
    using design::Kind;
    fToolTips = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, fWindow,
                                nullptr, fInstance, nullptr);
    for (const design::ControlDesign& d : design::Controls()) {
        const std::wstring caption = d.caption != nullptr ? platform::Widen(d.caption) : L"";
        const DWORD tab = d.tabOrder >= 0 ? WS_TABSTOP : 0;
        HWND h = nullptr;
        switch (d.kind) {
            case Kind::Label:
                h = MakeControl(fWindow, fInstance, L"STATIC", caption, SS_LEFT | SS_NOPREFIX, 0,
                                d.control);
                break;
            case Kind::Button:
                h = MakeControl(fWindow, fInstance, L"BUTTON", caption, BS_PUSHBUTTON | tab, 0,
                                d.control);
                break;
            case Kind::BitmapButton:
                h = MakeControl(fWindow, fInstance, L"BUTTON", L"", BS_PUSHBUTTON | BS_ICON | tab,
                                0, d.control);
                if (HICON icon = GlyphIcon(fInstance, d.picture, Scale(design::kGlyphSize))) {
                    SendMessageW(h, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
                }
                break;
            case Kind::PathBox:
                h = MakeControl(fWindow, fInstance, L"EDIT", caption,
                                ES_READONLY | ES_AUTOHSCROLL | tab, WS_EX_CLIENTEDGE, d.control);
                break;
            case Kind::LookupBox:
                h = MakeControl(fWindow, fInstance, L"COMBOBOX", L"",
                                CBS_DROPDOWNLIST | WS_VSCROLL | tab, 0, d.control);
                break;
            case Kind::Grid:
                fGrid = std::make_unique<GoodsListView>(
                    *this, fInstance, kFirstControlId + static_cast<int>(d.control));
                h = fGrid->Handle();
                break;
            case Kind::ProgressBar:
                h = MakeControl(fWindow, fInstance, PROGRESS_CLASSW, L"", PBS_SMOOTH, 0, d.control);
                break;
        }
        if (h == nullptr) {
            throw std::runtime_error(std::string("control cannot be created: ") + d.name);
        }
        fControls[Slot(d.control)] = h;
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(fFont), FALSE);
        EnableWindow(h, d.enabled ? TRUE : FALSE);
        ShowWindow(h, d.visible ? SW_SHOWNA : SW_HIDE);
        if (d.toolTip != nullptr && fToolTips != nullptr) {
            std::wstring tip = platform::Widen(d.toolTip);
            TOOLINFOW ti{};
            ti.cbSize = sizeof ti;
            ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            ti.hwnd = fWindow;
            ti.uId = reinterpret_cast<UINT_PTR>(h);
            ti.lpszText = tip.data();
            SendMessageW(fToolTips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
        }
        if (d.kind == Kind::Label) {
            // As wide as its text (never narrower than designed), so that a face wider than the
            // designed one does not cut it.
            HDC dc = GetDC(h);
            HGDIOBJ old = SelectObject(dc, fFont);
            SIZE size{};
            GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
            SelectObject(dc, old);
            ReleaseDC(h, dc);
            fLayout.WidenTo(d.control, Unscale(size.cx) + 1);
        }
    }
    fLoading = std::make_unique<LoadingPanel>(*this, fInstance);
}

// ---------------------------------------------------------------------------------------------
// Places

design::Size Win32Window::ClientDesignSize() const {
    RECT r{};
    GetClientRect(fWindow, &r);
    return {Unscale(r.right - r.left), Unscale(r.bottom - r.top)};
}

design::Rect Win32Window::PlacedRect(Control c) const {
    HWND h = ControlHandle(c);
    RECT r{};
    GetWindowRect(h, &r);
    MapWindowPoints(HWND_DESKTOP, fWindow, reinterpret_cast<POINT*>(&r), 2);
    return {Unscale(r.left), Unscale(r.top), Unscale(r.right - r.left), Unscale(r.bottom - r.top)};
}

void Win32Window::Place(Control c) {
    const design::Rect r = fLayout.Place(c, ClientDesignSize());
    int height = Scale(r.height);
    if (design::Of(c).kind == design::Kind::LookupBox) {
        // A drop-down list's window is as high as it is open; the closed box keeps the height
        // its font gives it.
        height = Scale(r.height + 250);
    }
    MoveWindow(ControlHandle(c), Scale(r.left), Scale(r.top), Scale(r.width), height, TRUE);
}

void Win32Window::PlaceAll() {
    for (const design::ControlDesign& d : design::Controls()) {
        Place(d.control);
    }
    if (fLoading) {
        fLoading->Follow();
    }
}

void Win32Window::ShowCentred() {
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT outer{};
    GetWindowRect(fWindow, &outer);
    const int w = outer.right - outer.left;
    const int h = outer.bottom - outer.top;
    SetWindowPos(fWindow, nullptr, area.left + (area.right - area.left - w) / 2,
                 area.top + (area.bottom - area.top - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(fWindow, SW_SHOW);
    UpdateWindow(fWindow);
    SetForegroundWindow(fWindow);
    // The control the logic gave the focus before the window was shown takes it now; else the
    // first usable one in tab order.
    HWND pending = fFocusPending ? ControlHandle(fPendingFocus) : nullptr;
    fFocusPending = false;
    if (pending != nullptr && IsWindowEnabled(pending) && IsWindowVisible(pending)) {
        ::SetFocus(pending);
    } else {
        ::SetFocus(ControlHandle(NextInTabOrder(design::TabOrder().back(), false)));
    }
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT CALLBACK Win32Window::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Win32Window*>(cs->lpCreateParams);
        self->fWindow = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    return self->OnMessage(msg, wParam, lParam);
}

LRESULT Win32Window::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SIZE:
            PlaceAll();
            return 0;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            if (fMinOuter.width > 0) {
                info->ptMinTrackSize.x = Scale(fMinOuter.width);
            }
            if (fMinOuter.height > 0) {
                info->ptMinTrackSize.y = Scale(fMinOuter.height);
            }
            return 0;
        }
        case WM_COMMAND:
            OnCommand(wParam, lParam);
            return 0;
        case WM_NOTIFY:
            if (fGrid) {
                LRESULT result = 0;
                if (fGrid->OnNotify(reinterpret_cast<const NMHDR*>(lParam), result)) {
                    return result;
                }
            }
            break;
        case WM_CLOSE: {
            bool canClose = true;
            Dispatch([&](IWindowEvents& e) { canClose = e.FormCloseQuery(); });
            if (canClose && !fClosed) {
                fClosed = true;
                ShowWindow(fWindow, SW_HIDE);
                PostQuitMessage(0);
            }
            return 0;
        }
        case WM_QUERYENDSESSION:
            // Not refused, also not during a run: the run stops after the item in progress.
            if (onSessionEnding) {
                onSessionEnding();
            }
            return TRUE;
        case WM_ENDSESSION:
            if (wParam == FALSE) {
                // Another program or the user stopped the end: boxes are shown again, those kept
                // meanwhile once the system has its answer.
                fEnding = false;
                PostMessageW(fWindow, kSessionGoesOn, 0, 0);
            } else if (onSessionEnded) {
                onSessionEnded();
            }
            return 0;
        case kSessionGoesOn:
            if (onSessionGoesOn && !fEnding) {
                onSessionGoesOn();
            }
            return 0;
        case WM_SETCURSOR:
            if (fLoading && fLoading->Busy() && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
                return TRUE;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(fWindow, msg, wParam, lParam);
}

void Win32Window::OnCommand(WPARAM wParam, LPARAM) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    const int index = id - kFirstControlId;
    if (index < 0 || index >= design::kControlCount) {
        return;  // Enter and Esc (IDOK, IDCANCEL) press nothing
    }
    const Control c = static_cast<Control>(index);
    const design::ControlDesign& d = design::Of(c);
    if (d.command != nullptr && code == BN_CLICKED) {
        Dispatch([&](IWindowEvents& e) { (e.*(d.command))(); });
    } else if (d.kind == design::Kind::LookupBox && code == CBN_SELCHANGE) {
        // Only a choice of the operator: the logic's own settings send no notification.
        const int chosen = static_cast<int>(SendMessageW(ControlHandle(c), CB_GETCURSEL, 0, 0));
        Dispatch([&](IWindowEvents& e) { e.LookupChosen(c, chosen); });
    }
}

template <typename Fn>
void Win32Window::Dispatch(Fn&& call) {
    DispatchGuarded(fEvents, call, [this](const std::exception& e) { ReportError(e); });
}

void Win32Window::GridEvent(const std::function<void(IWindowEvents&)>& call) {
    Dispatch(call);
}

void Win32Window::ReportError(const std::exception& e) {
    if (fErrorHandler) {
        try {
            fErrorHandler(e);
            return;
        } catch (...) {
            // fall through to the plain box
        }
    }
    MessageBox(e.what(), fAppTitle, mb::OK | mb::ICONERROR);
}

bool Win32Window::ControlOf(HWND hwnd, Control& c) const {
    for (HWND h = hwnd; h != nullptr && h != fWindow; h = GetParent(h)) {
        for (std::size_t i = 0; i < fControls.size(); ++i) {
            if (fControls[i] == h) {
                c = static_cast<Control>(i);
                return true;
            }
        }
    }
    return false;
}

Control Win32Window::NextInTabOrder(Control from, bool backwards) const {
    const auto order = design::TabOrder();
    const auto n = static_cast<std::ptrdiff_t>(order.size());
    std::ptrdiff_t at = std::find(order.begin(), order.end(), from) - order.begin();
    if (at >= n) {
        at = backwards ? 0 : n - 1;
    }
    for (std::ptrdiff_t step = 1; step <= n; ++step) {
        const std::ptrdiff_t i = ((backwards ? at - step : at + step) % n + n) % n;
        HWND h = ControlHandle(order[static_cast<std::size_t>(i)]);
        if (IsWindowVisible(h) && IsWindowEnabled(h)) {
            return order[static_cast<std::size_t>(i)];
        }
    }
    return from;
}

bool Win32Window::PreTranslate(MSG& msg) {
    if (msg.hwnd != fWindow && !IsChild(fWindow, msg.hwnd)) {
        return false;  // another window's message (a box, the file dialog, a drop-down list)
    }
    if (msg.message == WM_KEYDOWN) {
        if (msg.wParam == VK_TAB) {
            Control at{};
            const bool found = ControlOf(GetFocus(), at);
            const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            const Control next =
                found ? NextInTabOrder(at, back)
                      : NextInTabOrder(
                            back ? design::TabOrder().front() : design::TabOrder().back(), back);
            ::SetFocus(ControlHandle(next));
            return true;
        }
        if (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) {
            return true;  // no button is the window's default or cancel button
        }
    }
    return IsDialogMessageW(fWindow, &msg) != FALSE;
}

int Win32Window::RunMessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!PreTranslate(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}

void Win32Window::ProcessMessages(MessagePace aPace) {
    // The selection walks call this once per row of lists of 100,000 goods: handling the queue
    // every few milliseconds keeps the window just as live at a fraction of the cost.
    const DWORD now = GetTickCount();
    if (aPace == MessagePace::WhenDue && fMessagesHandled &&
        now - fMessagesTick < kMessagesInterval) {
        return;
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // For the loop that waits for it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!PreTranslate(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    fMessagesTick = GetTickCount();
    fMessagesHandled = true;
}

void Win32Window::EndSession() {
    fEnding = true;
}

// ---------------------------------------------------------------------------------------------
// IWindowSurface

void Win32Window::SetEnabled(Control c, bool enabled) {
    EnableWindow(ControlHandle(c), enabled ? TRUE : FALSE);
}

bool Win32Window::IsEnabled(Control c) const {
    return IsWindowEnabled(ControlHandle(c)) != FALSE;
}

void Win32Window::SetVisible(Control c, bool visible) {
    ShowWindow(ControlHandle(c), visible ? SW_SHOWNA : SW_HIDE);
}

void Win32Window::SetCaption(Control c, const std::string& text) {
    SetWindowTextW(ControlHandle(c), platform::Widen(text).c_str());
    if (design::Of(c).kind == design::Kind::PathBox) {
        SendMessageW(ControlHandle(c), EM_SETSEL, 0, 0);  // the start of the path in view
    }
}

void Win32Window::SetLeft(Control c, int left) {
    fLayout.SetLeft(c, left, ClientDesignSize());
    Place(c);
}

void Win32Window::SetWidth(Control c, int width) {
    fLayout.SetWidth(c, width, ClientDesignSize());
    Place(c);
}

void Win32Window::SetProgressMin(int value) {
    if (value != fProgressMin) {
        fProgressMin = value;
        SendMessageW(ControlHandle(Control::pbChangeProgress), PBM_SETRANGE32, fProgressMin,
                     fProgressMax);
    }
}

void Win32Window::SetProgressMax(int value) {
    if (value != fProgressMax) {
        fProgressMax = value;
        SendMessageW(ControlHandle(Control::pbChangeProgress), PBM_SETRANGE32, fProgressMin,
                     fProgressMax);
    }
}

void Win32Window::SetProgressStep(int value) {
    SendMessageW(ControlHandle(Control::pbChangeProgress), PBM_SETSTEP, value, 0);
}

void Win32Window::SetProgressPosition(int value) {
    // A position equal to the last one would repaint the bar for nothing, twice an item.
    if (value != fProgressPos) {
        fProgressPos = value;
        SendMessageW(ControlHandle(Control::pbChangeProgress), PBM_SETPOS, value, 0);
    }
}

void Win32Window::SetFocus(Control c) {
    if (!IsWindowVisible(fWindow)) {
        // Given when the window appears.
        fPendingFocus = c;
        fFocusPending = true;
        return;
    }
    HWND h = ControlHandle(c);
    if (IsWindowEnabled(h) && IsWindowVisible(h)) {
        ::SetFocus(h);
    }
}

void Win32Window::SetMinHeight(int height) {
    fMinOuter.height = std::max(0, height);
}

void Win32Window::SetMinWidth(int width) {
    fMinOuter.width = std::max(0, width);
}

HWND Win32Window::BoxOwner() const {
    // Owned by the window once it is shown; before, a box of its own centred on the screen.
    return IsWindowVisible(fWindow) ? fWindow : nullptr;
}

int Win32Window::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    if (fEnding) {
        return mb::EscapeAnswer(flags);
    }
    return ShowMessageBox(BoxOwner(), text, caption, flags);
}

void Win32Window::ShowMessage(const std::string& text) {
    MessageBox(text, fAppTitle, mb::OK);
}

bool Win32Window::ExecuteFileDialog(std::string& path) {
    return !fEnding && ShowFileOpenDialog(BoxOwner(), path);
}

void Win32Window::SetLookupItems(Control box, const std::vector<std::string>& names) {
    HWND h = ControlHandle(box);
    SendMessageW(h, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : names) {
        SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(platform::Widen(name).c_str()));
    }
    SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void Win32Window::SetLookupShown(Control box, int index) {
    HWND h = ControlHandle(box);
    const int count = static_cast<int>(SendMessageW(h, CB_GETCOUNT, 0, 0));
    SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(index >= 0 && index < count ? index : -1), 0);
}

void Win32Window::SetGridSource(MemTable* table) {
    fGrid->SetTable(table);
}

void Win32Window::ShowGoodsLoading(int rows) {
    fLoading->Show(rows);
}

}  // namespace rm::win32
