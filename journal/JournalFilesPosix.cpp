// The journal's files on POSIX systems: the system's error texts, the user's folder
// ($XDG_DATA_HOME, else ~/.local/share), files written at their end and cut back when a write
// fails, the mark held under an exclusive lock, the local time.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

#include "journal/JournalFiles.h"

namespace rm::journal {

namespace fs = std::filesystem;

namespace {

// A mark holds one line; more than this is not a mark of ours.
constexpr std::size_t kMarkLimit = 64 * 1024;

std::string ErrnoText(int code) {
    return std::strerror(code);
}

}  // namespace

std::string ErrorText(const std::error_code& error) {
    return error.message();
}

fs::path UserLogsFolder() {
    // An XDG_DATA_HOME that is not absolute is to be ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return PathFromUtf8(dataHome) / "Ratemend" / "Logs";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return PathFromUtf8(home) / ".local" / "share" / "Ratemend" / "Logs";
}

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

bool DurableFile::Finish(std::string& error) {
    if (fFd < 0) {
        error = "file not open";
        return false;
    }
    bool forced = Sync();
    if (!forced) {
        error = ErrnoText(errno);
    }
    if (::close(fFd) != 0 && forced) {
        forced = false;
        error = ErrnoText(errno);
    }
    fFd = -1;
    return forced;
}

void DurableFile::Close() {
    std::string unused;
    if (fFd >= 0) {
        Finish(unused);
    }
}

bool DurableFile::IsOpen() const {
    return fFd >= 0;
}

// A program that ends without removing its mark leaves it for the next start.
PendingMark::~PendingMark() {
    Leave();
}

// Held under an exclusive lock while this program lives: ReadLeftMark cannot take it meanwhile.
// The file is made and locked under a name of its own, then renamed into place, so another
// program's start never finds it unlocked: it would take the new, empty mark for one left behind
// and delete it, and a crash during the run's commits would then leave no mark.
bool PendingMark::Create(const fs::path& path, std::string& error) {
    Remove();
    fs::path fresh = path;
    fresh += ".new";
    const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(fresh.c_str(), path.c_str()) != 0) {
        error = ErrnoText(errno);
        if (fd >= 0) {
            ::unlink(fresh.c_str());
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

void PendingMark::Leave() {
    if (fFd >= 0) {
        ::close(fFd);
        fFd = -1;
    }
}

void PendingMark::Swap(PendingMark& other) noexcept {
    std::swap(fFd, other.fFd);
    std::swap(fPath, other.fPath);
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
    // Opened just before its program removed it at its run's end, and locked just after: gone.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        ::close(fd);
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

}  // namespace rm::journal
