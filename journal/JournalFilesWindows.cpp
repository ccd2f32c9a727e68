// The journal's files on Windows: the system's error texts, the user's folder (%APPDATA%), files
// written at their end and cut back when a write fails, the mark held without write sharing, the
// local time.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "journal/JournalFiles.h"

namespace rm::journal {

namespace fs = std::filesystem;

namespace {

// A mark holds one line; more than this is not a mark of ours.
constexpr std::size_t kMarkLimit = 64 * 1024;

// The system's own text of an error code, in UTF-8 (the narrow texts of the runtime are in the
// ANSI code page).
std::string WindowsErrorText(DWORD code) {
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text(buf != nullptr ? buf : L"", n);
    LocalFree(buf);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    if (text.empty()) {
        return "error " + std::to_string(code);
    }
    return Utf8FromPath(fs::path(text));
}

}  // namespace

std::string ErrorText(const std::error_code& error) {
    if (error.category() == std::system_category()) {
        return WindowsErrorText(static_cast<DWORD>(error.value()));
    }
    return error.message();
}

fs::path UserLogsFolder() {
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData == nullptr || *appData == L'\0') {
        return {};
    }
    return fs::path(appData) / "Ratemend" / "Logs";
}

bool DurableFile::CreateNew(const fs::path& path, std::string& error) {
    Close();
    fExisted = false;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        fExisted = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
        error = WindowsErrorText(code);
        return false;
    }
    fHandle = h;
    fSize = 0;
    return true;
}

namespace {

// Puts the file's end at `size` (cutting what lies beyond) and the file pointer there.
bool EndAt(HANDLE h, std::uint64_t size) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

}  // namespace

bool DurableFile::OpenExisting(const fs::path& path, std::uint64_t keep, std::string& error) {
    Close();
    fExisted = false;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size{};
    if (h == INVALID_HANDLE_VALUE || !GetFileSizeEx(h, &size) ||
        !EndAt(h, std::min<std::uint64_t>(static_cast<std::uint64_t>(size.QuadPart), keep))) {
        error = WindowsErrorText(GetLastError());
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
        return false;
    }
    fHandle = h;
    fSize = std::min<std::uint64_t>(static_cast<std::uint64_t>(size.QuadPart), keep);
    return true;
}

bool DurableFile::Append(std::string_view bytes, std::string& error) {
    if (fHandle == nullptr) {
        error = "file not open";
        return false;
    }
    auto h = static_cast<HANDLE>(fHandle);
    const std::size_t total = bytes.size();
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) {
            error = WindowsErrorText(GetLastError());
            EndAt(h, fSize);  // nothing of this piece stays
            return false;
        }
        bytes.remove_prefix(written);
    }
    fSize += total;
    if (SyncDue() && !Sync()) {
        error = WindowsErrorText(GetLastError());
        return false;
    }
    return true;
}

bool DurableFile::Sync() {
    fLastSync = std::chrono::steady_clock::now();
    return FlushFileBuffers(static_cast<HANDLE>(fHandle)) != 0;
}

bool DurableFile::Finish(std::string& error) {
    if (fHandle == nullptr) {
        error = "file not open";
        return false;
    }
    const bool forced = Sync();
    if (!forced) {
        error = WindowsErrorText(GetLastError());
    }
    CloseHandle(static_cast<HANDLE>(fHandle));
    fHandle = nullptr;
    return forced;
}

void DurableFile::Close() {
    std::string unused;
    if (fHandle != nullptr) {
        Finish(unused);
    }
}

bool DurableFile::IsOpen() const {
    return fHandle != nullptr;
}

// A program that ends without removing its mark leaves it for the next start.
PendingMark::~PendingMark() {
    Leave();
}

// Others may read the mark but not write it: a program that opens it without sharing the write
// access (ReadLeftMark) fails while this one holds it. Held with the right to delete it, so that
// it goes while still held (Remove).
bool PendingMark::Create(const fs::path& path, std::string& error) {
    Remove();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = WindowsErrorText(GetLastError());
        return false;
    }
    fHandle = h;
    fPath = path;
    return true;
}

bool PendingMark::Write(std::string_view bytes, std::string& error) {
    if (fHandle == nullptr) {
        error = "file not open";
        return false;
    }
    OVERLAPPED at{};  // offset 0
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(fHandle), bytes.data(), static_cast<DWORD>(bytes.size()),
                   &written, &at) ||
        written != bytes.size()) {
        error = WindowsErrorText(GetLastError());
        return false;
    }
    return true;
}

// Deleted while still held, then closed: closed first, the mark would lie there unheld for a
// moment, and another program's start could take its item for one left in doubt and add it to
// the journal (while this run records it in a file of its own), or hold it open so that it is
// never deleted.
void PendingMark::Remove() {
    if (fHandle != nullptr) {
        FILE_DISPOSITION_INFO gone{};
        gone.DeleteFile = TRUE;
        const bool deleted =
            SetFileInformationByHandle(static_cast<HANDLE>(fHandle), FileDispositionInfo, &gone,
                                       sizeof gone) != 0;
        CloseHandle(static_cast<HANDLE>(fHandle));
        fHandle = nullptr;
        if (!deleted) {
            DeleteFileW(fPath.c_str());
        }
    }
}

void PendingMark::Leave() {
    if (fHandle != nullptr) {
        CloseHandle(static_cast<HANDLE>(fHandle));
        fHandle = nullptr;
    }
}

void PendingMark::Swap(PendingMark& other) noexcept {
    std::swap(fHandle, other.fHandle);
    std::swap(fPath, other.fPath);
}

bool PendingMark::IsOpen() const {
    return fHandle != nullptr;
}

bool ReadLeftMark(const fs::path& path, std::string& content) {
    // Not sharing the write access: fails while the mark's program holds it.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    char buf[4096];
    DWORD n = 0;
    content.clear();
    bool ok = true;
    while ((ok = ReadFile(h, buf, sizeof buf, &n, nullptr) != 0) && n > 0 &&
           content.size() < kMarkLimit) {
        content.append(buf, n);
    }
    CloseHandle(h);
    return ok;
}

LocalTime Now() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace rm::journal
