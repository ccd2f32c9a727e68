#include "journal/JournalFiles.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace rm::journal {

namespace fs = std::filesystem;

namespace {

const char* const kAppFolder = "Ratemend";
const char* const kLogsFolder = "Logs";
// A mark holds one line; more than this is not a mark of ours.
constexpr std::size_t kMarkLimit = 64 * 1024;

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

bool ReadTail(const fs::path& path, std::size_t count, std::string& tail, std::uint64_t& size) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    size = static_cast<std::uint64_t>(in.tellg());
    const std::uint64_t from = size > count ? size - count : 0;
    tail.assign(static_cast<std::size_t>(size - from), '\0');
    in.seekg(static_cast<std::streamoff>(from));
    return static_cast<bool>(in.read(tail.data(), static_cast<std::streamsize>(tail.size())));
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

PendingMark::~PendingMark() {
    if (fHandle != nullptr) {
        CloseHandle(static_cast<HANDLE>(fHandle));
    }
}

// Others may read the mark but not write it: a program that opens it without sharing the write
// access (ReadLeftMark) fails while this one holds it.
bool PendingMark::Create(const fs::path& path, std::string& error) {
    Remove();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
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

void PendingMark::Remove() {
    if (fHandle != nullptr) {
        CloseHandle(static_cast<HANDLE>(fHandle));
        fHandle = nullptr;
        DeleteFileW(fPath.c_str());
    }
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
    fSize = 0;
    return true;
}

bool DurableFile::OpenExisting(const fs::path& path, std::uint64_t keep, std::string& error) {
    Close();
    fExisted = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = ErrnoText(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    const std::uint64_t size =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), keep);
    if (size < static_cast<std::uint64_t>(st.st_size) &&
        ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        error = ErrnoText(errno);
        ::close(fd);
        return false;
    }
    fFd = fd;
    fSize = size;
    return true;
}

bool DurableFile::Append(std::string_view bytes, std::string& error) {
    if (fFd < 0) {
        error = "file not open";
        return false;
    }
    const std::size_t total = bytes.size();
    while (!bytes.empty()) {
        const ssize_t n = ::write(fFd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int code = n < 0 ? errno : EIO;
            error = ErrnoText(code);
            // Nothing of this piece stays: a line is in the file whole or not at all.
            if (::ftruncate(fFd, static_cast<off_t>(fSize)) != 0) {
                error += "; " + ErrnoText(errno);
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    fSize += total;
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

PendingMark::~PendingMark() {
    if (fFd >= 0) {
        ::close(fFd);
    }
}

// Held under an exclusive lock while this program lives: ReadLeftMark cannot take it meanwhile.
bool PendingMark::Create(const fs::path& path, std::string& error) {
    Remove();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = ErrnoText(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    fFd = fd;
    fPath = path;
    return true;
}

bool PendingMark::Write(std::string_view bytes, std::string& error) {
    if (fFd < 0) {
        error = "file not open";
        return false;
    }
    ssize_t n = 0;
    do {
        n = ::pwrite(fFd, bytes.data(), bytes.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(bytes.size())) {
        error = ErrnoText(n < 0 ? errno : ENOSPC);
        return false;
    }
    return true;
}

void PendingMark::Remove() {
    if (fFd >= 0) {
        ::unlink(fPath.c_str());
        ::close(fFd);
        fFd = -1;
    }
}

bool PendingMark::IsOpen() const {
    return fFd >= 0;
}

bool ReadLeftMark(const fs::path& path, std::string& content) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);  // its program still runs
        return false;
    }
    content.clear();
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && content.size() < kMarkLimit) {
        content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return n >= 0;
}

LocalTime Now() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

#endif

}  // namespace rm::journal
