// The main window on Win32 (Windows): the controls made from the design table as native controls,
// the operations of IWindowSurface on them, and the operator's actions passed to the window logic
// through IWindowEvents. Places follow the anchor layout, scaled to the screen's pixel density.
// The goods grid is GoodsListView, the pictures of the bitmap buttons Glyphs, the loading
// indicator LoadingPanel.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "form/Anchors.h"
#include "form/WindowSurface.h"

namespace rm::win32 {

class GoodsListView;
class LoadingPanel;

class Win32Window : public IWindowSurface {
  public:
    // Creates the window and its controls, invisible. appTitle captions the plain boxes.
    Win32Window(HINSTANCE instance, std::string appTitle);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    HWND Handle() const { return fWindow; }
    HWND ControlHandle(Control c) const { return fControls[static_cast<std::size_t>(c)]; }
    GoodsListView& Grid() const { return *fGrid; }
    LoadingPanel& Loading() const { return *fLoading; }
    // The window's font (Tahoma, 8 points at this density).
    HFONT Font() const { return fFont; }
    // Pixels per inch the window is made for (96 at 100 %).
    int Dpi() const { return fDpi; }
    // A length of the design in this screen's pixels, and back.
    int Scale(int designPixels) const;
    int Unscale(int pixels) const;

    // Where the operator's commands go (nullptr: nowhere).
    void SetEvents(IWindowEvents* events) { fEvents = events; }
    // Receives an error that escapes a command of the logic; without one a plain error box
    // shows it. Work goes on either way.
    void SetErrorHandler(std::function<void(const std::exception&)> handler) {
        fErrorHandler = std::move(handler);
    }
    // The session ends (log-off, shut-down): called first when the system asks
    // (WM_QUERYENDSESSION), then when it ends the session (WM_ENDSESSION), after which the
    // process must end by itself.
    std::function<void()> onSessionEnding;
    std::function<void()> onSessionEnded;
    // The system called the end off (WM_ENDSESSION with FALSE): called from the loop after that
    // message, so that it may show boxes.
    std::function<void()> onSessionGoesOn;

    // Shows the window centred on the screen's work area.
    void ShowCentred();
    // No box or dialog is shown any more: a box answers at once as Esc would, the file dialog
    // as cancelled. Nobody may be there to answer them.
    void EndSession();
    bool Ending() const { return fEnding; }
    // Runs the message loop until the window closes; returns the exit code.
    int RunMessageLoop();
    // The key handling of the loop: Tab and Shift+Tab (Ctrl+Tab too, out of the grid) walk the
    // design's tab order, Enter and Esc press nothing, the rest as in a dialog. True when the
    // message was handled.
    bool PreTranslate(MSG& msg);
    // The control after (or before) `from` in the tab order that can take the focus now.
    Control NextInTabOrder(Control from, bool backwards) const;
    // A command of the grid to the window logic, reported as the buttons' are when it fails.
    void GridEvent(const std::function<void(IWindowEvents&)>& call);
    // The control whose window is this one or holds it; false when none.
    bool ControlOf(HWND hwnd, Control& c) const;

    // IWindowSurface
    void SetEnabled(Control c, bool enabled) override;
    bool IsEnabled(Control c) const override;
    void SetVisible(Control c, bool visible) override;
    void SetCaption(Control c, const std::string& text) override;
    void SetLeft(Control c, int left) override;
    void SetWidth(Control c, int width) override;
    void SetProgressMin(int value) override;
    void SetProgressMax(int value) override;
    void SetProgressStep(int value) override;
    void SetProgressPosition(int value) override;
    void SetFocus(Control c) override;
    // The minimum is of the outer window, frame included (WM_GETMINMAXINFO).
    void SetMinHeight(int height) override;
    void SetMinWidth(int width) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    void ShowMessage(const std::string& text) override;
    void ProcessMessages(MessagePace aPace) override;
    bool ExecuteFileDialog(std::string& path) override;
    void SetLookupItems(Control box, const std::vector<std::string>& names) override;
    void SetLookupShown(Control box, int index) override;
    void SetGridSource(MemTable* table) override;
    void ShowGoodsLoading(int rows) override;

    // The design place of a control and where it is now, in design pixels (for the checks).
    design::Rect PlacedRect(Control c) const;
    // The client area in design pixels.
    design::Size ClientDesignSize() const;
    // The minimum outer size asked for, in design pixels (0: none).
    design::Size RequestedMinimumSize() const { return fMinOuter; }

    // How long a WhenDue call may leave the queue unhandled, in milliseconds.
    static constexpr DWORD kMessagesInterval = 5;

  private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    HFONT ChooseFont() const;
    void CreateControls();
    void PlaceAll();
    void Place(Control c);
    void OnCommand(WPARAM wParam, LPARAM lParam);
    template <typename Fn>
    void Dispatch(Fn&& call);
    void ReportError(const std::exception& e);
    HWND BoxOwner() const;

    HINSTANCE fInstance;
    std::string fAppTitle;
    HWND fWindow = nullptr;
    HFONT fFont = nullptr;
    HWND fToolTips = nullptr;
    int fDpi = 96;
    std::array<HWND, design::kControlCount> fControls{};
    AnchorLayout fLayout;
    std::unique_ptr<GoodsListView> fGrid;
    std::unique_ptr<LoadingPanel> fLoading;
    IWindowEvents* fEvents = nullptr;
    std::function<void(const std::exception&)> fErrorHandler;
    design::Size fMinOuter{0, 0};
    int fProgressMin = 0;
    int fProgressMax = 100;
    int fProgressPos = 0;
    bool fEnding = false;
    bool fClosed = false;
    Control fPendingFocus = Control::Label2;  // Label2 takes no focus: nothing pending
    bool fFocusPending = false;
    DWORD fMessagesTick = 0;  // last time ProcessMessages handled the queue
    bool fMessagesHandled = false;
};

}  // namespace rm::win32
