// What the Win32 window shows while the goods list loads: a busy cursor from the start and, once
// the load has lasted a moment, the count of goods read so far, on a panel over the grid or,
// while the window itself is not shown yet (the first load at start-up), in a small window of
// its own centred on the screen. No control's state is touched.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace rm::win32 {

class Win32Window;

class LoadingPanel {
  public:
    LoadingPanel(Win32Window& window, HINSTANCE instance);
    ~LoadingPanel();
    LoadingPanel(const LoadingPanel&) = delete;
    LoadingPanel& operator=(const LoadingPanel&) = delete;

    // As IWindowSurface::ShowGoodsLoading: 0 the load starts, a count of rows read, -1 over.
    void Show(int rows);
    // The panel follows the grid when the window is resized.
    void Follow();
    // A load is going on (the busy cursor).
    bool Busy() const { return fBusy; }

    // What is on screen now (nullptr: nothing of that kind), for the checks.
    HWND Panel() const;
    HWND StartupWindow() const { return fStartupWindow; }

    // A load shorter than this shows only the busy cursor: no panel flashes by.
    static constexpr DWORD kShownAfterMs = 300;
    // The count changes on screen no more often than this.
    static constexpr DWORD kCountEveryMs = 250;

  private:
    void ShowText(int rows);

    Win32Window& fWindow;
    HINSTANCE fInstance;
    HWND fPanel = nullptr;          // a child of the main window, made at the first use
    HWND fStartupWindow = nullptr;  // a window of its own, only while it is shown
    HWND fStartupText = nullptr;
    DWORD fStarted = 0;
    DWORD fCounted = 0;
    bool fBusy = false;
    bool fCountShown = false;
};

}  // namespace rm::win32
