// Message boxes seen from another thread or process, as an operator sees them: the caption, the
// text, the buttons, the default button, whether an icon is shown; and an answer given by
// pressing a button. For the Win32 window's checks under Wine.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "platform/Platform.h"

namespace rm::test {

// The buttons' numbers (the names are macros of <windows.h> that the window surface's header
// takes back).
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

struct SeenBox {
    HWND box = nullptr;
    DWORD process = 0;
    std::string caption;
    std::string text;
    bool ok = false;      // an OK button
    bool cancel = false;  // a Cancel button
    int defaultId = 0;    // kIdOk or kIdCancel
    HICON icon = nullptr;
};

inline std::string WindowText(HWND h) {
    std::wstring buf(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    const int n = GetWindowTextW(h, buf.data(), static_cast<int>(buf.size()));
    buf.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return platform::Narrow(buf);
}

// The text of a control of another process: GetWindowText reads only captions across
// processes, the control itself answers WM_GETTEXT.
inline std::string ControlText(HWND h) {
    const auto length = static_cast<std::size_t>(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0));
    std::wstring buf(length + 1, L'\0');
    const auto n = SendMessageW(h, WM_GETTEXT, static_cast<WPARAM>(buf.size()),
                                reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return platform::Narrow(buf);
}

inline std::string ClassOf(HWND h) {
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    return platform::Narrow(cls);
}

inline SeenBox ReadBox(HWND box) {
    SeenBox seen;
    seen.box = box;
    GetWindowThreadProcessId(box, &seen.process);
    seen.caption = WindowText(box);
    seen.ok = GetDlgItem(box, kIdOk) != nullptr;
    seen.cancel = GetDlgItem(box, kIdCancel) != nullptr;
    // The default button is drawn as such (and has the focus when the box opens).
    for (int id : {kIdOk, kIdCancel}) {
        HWND b = GetDlgItem(box, id);
        if (b != nullptr && (GetWindowLongW(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            seen.defaultId = id;
        }
    }
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (ClassOf(c) != "Static") {
            continue;
        }
        if ((GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            seen.icon = reinterpret_cast<HICON>(SendMessageW(c, STM_GETICON, 0, 0));
        } else if (seen.text.empty()) {
            seen.text = WindowText(c);
        }
    }
    return seen;
}

// A search among the top windows for one of a process.
struct WindowSearch {
    DWORD process;
    HWND found;
    const char* windowClass = "#32770";  // a dialog box
};

// Looks for the window of the searched process and class (lParam: a WindowSearch) among the top
// windows.
inline BOOL CALLBACK FindWindowOf(HWND h, LPARAM p) {
    auto* f = reinterpret_cast<WindowSearch*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (IsWindowVisible(h) && ClassOf(h) == f->windowClass &&
        (f->process == 0 || pid == f->process)) {
        f->found = h;
        return FALSE;
    }
    return TRUE;
}

// The first visible window of the class of the process (0: any process), waited for up to `ms`;
// nullptr when none came.
inline HWND WaitForWindow(DWORD process, const char* windowClass, DWORD ms) {
    WindowSearch find{process, nullptr, windowClass};
    const DWORD start = GetTickCount();
    do {
        EnumWindows(&FindWindowOf, reinterpret_cast<LPARAM>(&find));
        if (find.found != nullptr) {
            return find.found;
        }
        Sleep(20);
    } while (GetTickCount() - start < ms);
    return nullptr;
}

// The first visible dialog box of the process (0: any process but this one's own thread may
// show it too), waited for up to `ms`; nullptr when none came.
inline HWND WaitForBox(DWORD process, DWORD ms) {
    return WaitForWindow(process, "#32770", ms);
}

// The program's main window, once it is shown.
inline HWND WaitForMainWindow(DWORD process, DWORD ms) {
    return WaitForWindow(process, "RatemendForm", ms);
}

// Starts the program `exe` (no arguments) in the folder `dir`; false when it could not be started.
inline bool StartProgram(const std::wstring& exe, const std::wstring& dir,
                         PROCESS_INFORMATION& pi) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring command = L"\"" + exe + L"\"";
    return CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          dir.c_str(), &si, &pi) != FALSE;
}

// Closes the program's window as the close box does and waits for the program to end (up to
// 30 s; then it is killed). Returns its exit status (STILL_ACTIVE when it did not end); the
// process's handles are closed.
inline DWORD CloseProgram(HWND window, PROCESS_INFORMATION& pi) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD status = STILL_ACTIVE;
    if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(pi.hProcess, &status);
    } else {
        TerminateProcess(pi.hProcess, 1);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return status;
}

// Presses the box's button (kIdOk, kIdCancel).
inline void PressButton(HWND box, int id) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
}

}  // namespace rm::test
