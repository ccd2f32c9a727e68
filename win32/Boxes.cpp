#include "win32/Boxes.h"

#include <commdlg.h>

#include <vector>

#include "platform/Platform.h"

namespace rm::win32 {

int ShowMessageBox(HWND owner, const std::string& text, const std::string& caption,
                   unsigned flags) {
    return MessageBoxW(owner, platform::Widen(text).c_str(), platform::Widen(caption).c_str(),
                       flags);
}

bool ShowFileOpenDialog(HWND owner, std::string& path) {
    std::vector<wchar_t> file(32768, L'\0');
    static const wchar_t kFilter[] = L"FDB\0*.fdb\0";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = L"c:\\";
    // No option of the dialog's own: the file need not exist. The working directory is where
    // the settings and the journal are looked for, so the dialog must not move it.
    ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&ofn)) {
        return false;
    }
    path = platform::Narrow(file.data());
    return true;
}

std::string ApplicationTitle() {
    std::vector<wchar_t> buf(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    std::wstring name(buf.data(), n);
    const auto slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
        name.erase(0, slash + 1);
    }
    const auto dot = name.find(L'.');
    if (dot != std::wstring::npos) {
        name.erase(dot);
    }
    return platform::Narrow(name);
}

}  // namespace rm::win32
