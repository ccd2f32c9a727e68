// The Win32 window's modal boxes: MessageBoxW with the logic's Windows flags as they are, and the
// file-open dialog of the "..." button. Texts are UTF-8 here and UTF-16 at the system's calls.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace rm::win32 {

// The box's answer (IDOK, IDCANCEL: the values the logic knows). owner: nullptr centres the box
// on the screen.
int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption, unsigned flags);

// One filter "FDB" (*.fdb), opening at the root "c:\" every time, not insisting that the file
// exist, leaving the working directory as it was. True and the chosen full path when confirmed.
bool ShowFileOpenDialog(HWND owner, std::string& path);

// The application title: the executable's file name up to its first full stop.
std::string ApplicationTitle();

}  // namespace rm::win32
