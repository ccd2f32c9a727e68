// What the run journal needs of the operating system: the two folders it may write to, a file
// created new whose every appended piece is on the disk before the call returns, and the local
// time. The system's own calls are in JournalFilesWindows.cpp and JournalFilesPosix.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace rm::journal {

// Logs beside the Net settings folder, under the working directory (Logs\ on Windows). Empty
// when the working directory cannot be had.
std::filesystem::path WorkingLogsFolder();

// The user's own folder for the journals: %APPDATA%\Ratemend\Logs on Windows,
// $XDG_DATA_HOME/Ratemend/Logs (else ~/.local/share/Ratemend/Logs) elsewhere. Empty when the
// system names no such folder.
std::filesystem::path UserLogsFolder();

// The text of an error of the file system, in UTF-8.
std::string ErrorText(const std::error_code& error);

// A path from UTF-8 text, and back.
std::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8FromPath(const std::filesystem::path& path);

// A journal file: created new (never one that is already there), or an existing one opened to be
// continued, written only at its end. Every Append reaches the operating system before it
// returns, so a crash of the program leaves what was appended; an Append whose write fails leaves
// the file as it was before it (no piece of it stays behind), one whose forcing fails leaves the
// piece written (on the disk or not: it may be the only record of its item). The file is forced to
// the disk by the first Append a second or more after the last forcing, and at Close: a power cut
// loses what was appended since, the last second of a run going on (or more, when the run waits
// meanwhile, on a box or a slow commit). Forcing every line to the disk would cost a disk flush per
// item, as much again as the item's own durable commit.
class DurableFile {
  public:
    DurableFile() = default;
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Creates the file; false when it exists already or cannot be made (error: why).
    bool CreateNew(const std::filesystem::path& path, std::string& error);
    // Opens an existing file to append to it, cut back first to `keep` bytes when it is longer.
    bool OpenExisting(const std::filesystem::path& path, std::uint64_t keep, std::string& error);
    // Writes the bytes (and forces the file to the disk when the last time is a second ago);
    // false and why on a failure.
    bool Append(std::string_view bytes, std::string& error);
    // Forces the file to the disk and closes it; false and why when the system could not force
    // it (what was appended may then be lost to a power cut). The file is closed either way.
    bool Finish(std::string& error);
    // Closes the file, forcing it to the disk as well as it can.
    void Close();
    bool IsOpen() const;
    // The error of the last failed call was "the file exists already".
    bool Existed() const { return fExisted; }

  private:
#ifdef _WIN32
    void* fHandle = nullptr;
#else
    int fFd = -1;
#endif
    std::uint64_t fSize = 0;  // bytes in the file: where the next Append goes
    bool fExisted = false;
    std::chrono::steady_clock::time_point fLastSync{};
    bool SyncDue();
    bool Sync();
};

// The mark of the item being saved, in a small file beside its journal: rewritten in place for
// every item, removed at the run's end. While its run's program lives the file is held locked,
// so that another program can tell a live mark from one left behind by a program that ended.
class PendingMark {
  public:
    PendingMark() = default;
    ~PendingMark();
    PendingMark(const PendingMark&) = delete;
    PendingMark& operator=(const PendingMark&) = delete;

    bool Create(const std::filesystem::path& path, std::string& error);
    // Puts bytes at the start of the file (what follows them there is stale).
    bool Write(std::string_view bytes, std::string& error);
    // Closes and deletes the file.
    void Remove();
    // Closes the file and leaves it where it is, for the next start to find as left behind.
    void Leave();
    void Swap(PendingMark& other) noexcept;
    bool IsOpen() const;

  private:
#ifdef _WIN32
    void* fHandle = nullptr;
#else
    int fFd = -1;
#endif
    std::filesystem::path fPath;
};

// Reads a mark left behind by a program that has ended; false when its program still runs or
// the file cannot be read.
bool ReadLeftMark(const std::filesystem::path& path, std::string& content);

// The last `count` bytes of a file (all of it when shorter) and the file's size; false when it
// cannot be read.
bool ReadTail(const std::filesystem::path& path, std::size_t count, std::string& tail,
              std::uint64_t& size);

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

LocalTime Now();

}  // namespace rm::journal
