#include "JournalFiles.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace rm::journal {

namespace fs = std::filesystem;

namespace {

const char* const kAppFolder = "Ratemend";
const char* const kLogsFolder = "Logs";

#ifdef _WIN32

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

#else

std::string ErrnoText(int code) {
    return std::strerror(code);
}

#endif

}  // namespace

std::string ErrorText(const std::error_code& error) {
#ifdef _WIN32
    if (error.category() == std::system_category()) {
        return WindowsErrorText(static_cast<DWORD>(error.value()));
    }
#endif
    return error.message();
}

fs::path PathFromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8FromPath(const fs::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

fs::path WorkingLogsFolder() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec || cwd.empty()) {
        return {};
    }
    return cwd / kLogsFolder;
}

// Where the user's application data lives differs by platform.
fs::path UserLogsFolder() {
#ifdef _WIN32
    const wchar_t* appData = _wgetenv(L"APPDATA");
    if (appData == nullptr || *appData == L'\0') {
        return {};
    }
    return fs::path(appData) / kAppFolder / kLogsFolder;
#else
    // An XDG_DATA_HOME that is not absolute is to be ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return PathFromUtf8(dataHome) / kAppFolder / kLogsFolder;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return PathFromUtf8(home) / ".local" / "share" / kAppFolder / kLogsFolder;
#endif
}

DurableFile::~DurableFile() {
    Close();
}

bool DurableFile::SyncDue() {
    return std::chrono::steady_clock::now() - fLastSync >= std::chrono::seconds(1);
}

#ifdef _WIN32

bool DurableFile::CreateNew(const fs::path& path, std::string& error) {
    Close();
    fExisted = false;
    HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        fExisted = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
        error = WindowsErrorText(code);
        return false;
    }
    fHandle = h;
    return true;
}

bool DurableFile::Append(std::string_view bytes, std::string& error) {
    if (fHandle == nullptr) {
        error = "file not open";
        return false;
    }
    auto h = static_cast<HANDLE>(fHandle);
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0) {
            error = WindowsErrorText(GetLastError());
            return false;
        }
        bytes.remove_prefix(written);
    }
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

void DurableFile::Close() {
    if (fHandle != nullptr) {
        Sync();
        CloseHandle(static_cast<HANDLE>(fHandle));
        fHandle = nullptr;
    }
}

bool DurableFile::IsOpen() const {
    return fHandle != nullptr;
}

LocalTime Now() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

#else

bool DurableFile::CreateNew(const fs::path& path, std::string& error) {
    Close();
    fExisted = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        fExisted = errno == EEXIST;
        error = ErrnoText(errno);
        return false;
    }
    fFd = fd;
    return true;
}

bool DurableFile::Append(std::string_view bytes, std::string& error) {
    if (fFd < 0) {
        error = "file not open";
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fFd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = ErrnoText(n < 0 ? errno : EIO);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (SyncDue() && !Sync()) {
        error = ErrnoText(errno);
        return false;
    }
    return true;
}

bool DurableFile::Sync() {
    fLastSync = std::chrono::steady_clock::now();
    return ::fsync(fFd) == 0;
}

void DurableFile::Close() {
    if (fFd >= 0) {
        Sync();
        ::close(fFd);
        fFd = -1;
    }
}

bool DurableFile::IsOpen() const {
    return fFd >= 0;
}

LocalTime Now() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

#endif

}  // namespace rm::journal
