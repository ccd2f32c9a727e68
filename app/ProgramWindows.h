// The program on Windows: the Win32 window, its logic, the message loop, and the end, by the close
// box or when the session ends.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>

namespace rm {

class TRatemendForm;
namespace win32 {
class Win32Window;
}

// Runs the program and returns its exit status. `drive` (for test drivers) is called once the
// window and its logic exist, before the start-up handlers run.
int RunRatemendWindows(HINSTANCE instance,
                       const std::function<void(win32::Win32Window&, TRatemendForm&)>& drive = {});

}  // namespace rm
