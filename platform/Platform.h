// Every call into the operating system that the utility makes outside its window, behind one
// small interface: PlatformPosix.cpp implements it for Linux and other POSIX systems,
// PlatformWindows.cpp for Windows. Texts are UTF-8 unless a function says otherwise.
//
// Include <windows.h>, where a file needs it, before this header: nothing here depends on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rm::platform {

// ---- Folders

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The process's current working directory at the moment of the call, of any length; empty when
// it cannot be had (for example when it has been removed).
std::string WorkingDirectory();

// The folder of the running executable: its path up to the last separator, so that the folder,
// a separator and a name make the path of a file beside it. Throws SystemError.
std::string ExecutableFolder();

// ---- This computer

// This computer's name as the system gives it, up to its first null character; empty when it
// cannot be had. Windows: GetComputerNameW with a buffer of 256 characters; elsewhere the host
// name.
std::string ComputerName();

// The decimal separator of the user's regional settings, read at each call; "." when it cannot
// be had. Windows: the user's locale; elsewhere the numeric locale that the environment selects
// (LC_ALL, LC_NUMERIC, LANG), read without touching the process's own locale.
std::string UserDecimalSeparator();

// ---- System errors

// A failed system call: its error code and the system's own message for it.
class SystemError : public std::runtime_error {
  public:
    SystemError(int code, const std::string& systemText)
        : std::runtime_error(systemText), fCode(code) {}
    int Code() const noexcept { return fCode; }

  private:
    int fCode;
};

// The system's own message for an error code, as the system words it (in the user's language,
// trailing line break included); empty when the system has none. Windows: FormatMessageW.
std::string SystemMessage(int code);

// The operator's text of an operating-system error: "System Error.  Code: N." CR LF and the
// system's text without its trailing characters of code 0 to 32 and full stops; code 0 gives
// "A call to an OS function failed".
inline std::string OsErrorText(int code, std::string_view systemText) {
    if (code == 0) {
        return "A call to an OS function failed";
    }
    while (!systemText.empty()) {
        const auto c = static_cast<unsigned char>(systemText.back());
        if (c > 32 && c != '.') {
            break;
        }
        systemText.remove_suffix(1);
    }
    return "System Error.  Code: " + std::to_string(code) + ".\r\n" + std::string(systemText);
}

// ---- Text

// UTF-8 to the system's wide text and back: UTF-16 on Windows, UTF-32 elsewhere. A byte that
// starts no valid UTF-8 sequence becomes U+FFFD, and so does a lone surrogate on the way back.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// 8-bit text in the system's own code page to UTF-8 and back. Windows: the ANSI code page
// (1251 on a Russian workstation); a character the code page lacks becomes its default
// character ("?"). Elsewhere the system's 8-bit text is UTF-8 and passes unchanged.
std::string AnsiToUtf8(std::string_view bytes);
std::string Utf8ToAnsi(std::string_view utf8);

// One character in lower case by the system's Unicode tables, whatever the process's locale:
// every letter that has a lower case gets it (Ґ, É, Ω, not only Latin and Russian letters).
// Windows: LCMapStringEx with the invariant locale; elsewhere towlower_l in C.UTF-8.
char32_t LowerCase(char32_t ch);

// ---- Files

// A file opened for reading piece by piece; only regular files are read, so that a folder, a
// pipe or a device is refused rather than waited on or read without end.
class FileError : public std::runtime_error {
  public:
    enum class Step { Open, Read };
    FileError(Step step, const std::string& why) : std::runtime_error(why), fStep(step) {}
    Step GetStep() const noexcept { return fStep; }

  private:
    Step fStep;
};

class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False when the file does not exist; throws FileError (Step::Open, the system's reason)
    // for a path that exists but cannot be read.
    bool Open(const std::string& path);
    // Up to size bytes into buffer; 0 at the end of the file. Throws FileError (Step::Read).
    std::size_t Read(char* buffer, std::size_t size);

  private:
    std::intptr_t fHandle = -1;
};

// ---- Memory

// Blocks of memory of their own pages, for the goods list's large columns. Where the system can
// grow and shrink such a block in place and fill its pages in ahead of use (Linux: anonymous
// mappings, mremap, MADV_POPULATE_WRITE), a million-row list is never copied on its way and does
// not fault page by page; elsewhere PagedBlocks() is false and such columns live in the C heap.
#ifdef __linux__
inline constexpr bool PagedBlocks() {
    return true;
}
// Zero-filled pages for at least bytes; throws std::bad_alloc.
void* MapBlock(std::size_t bytes);
// The block at bytes, its first min(oldBytes, bytes) bytes kept, possibly moved; throws
// std::bad_alloc and leaves the block as it was.
void* RemapBlock(void* block, std::size_t oldBytes, std::size_t bytes);
void UnmapBlock(void* block, std::size_t bytes) noexcept;
// Makes bytes from block resident and writable in one request, rather than one fault a page.
// A hint: nothing happens where the system cannot.
void PopulateBlock(void* block, std::size_t bytes) noexcept;
#else
inline constexpr bool PagedBlocks() {
    return false;
}
// Never called where PagedBlocks() is false.
inline void* MapBlock(std::size_t) {
    throw std::bad_alloc();
}
inline void* RemapBlock(void*, std::size_t, std::size_t) {
    throw std::bad_alloc();
}
inline void UnmapBlock(void*, std::size_t) noexcept {}
inline void PopulateBlock(void*, std::size_t) noexcept {}
#endif

// ---- Libraries

// Any procedure of a loaded library; cast to its real type before the call.
using Procedure = void (*)();

struct LibraryProcedure {
    void* library = nullptr;        // stays loaded for the rest of the process
    Procedure procedure = nullptr;  // nullptr: the load or the look-up failed
    int errorCode = 0;              // then the system's error code...
    std::string errorText;          // ...and its own message for it
};

// Loads a library by its file name (the system's search order) and looks up one procedure in
// it. On failure the library is released again. Windows: LoadLibraryW and GetProcAddress, the
// code from GetLastError (126: module not found, 127: procedure not found) and its message.
// Elsewhere the loader has no error codes of its own: a library that is nowhere to be found
// gives 126, a missing procedure 127 and any other failure 193, each with the text that a
// Russian Windows workstation shows for that code (193: the loader's own text).
LibraryProcedure LoadLibraryProcedure(const std::string& fileName, const char* procedureName);

// ---- Console (the console program)

// The arguments of the program in UTF-8. Windows: the wide command line (argv holds the ANSI
// code page's text); elsewhere argv as it is.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Standard input, output and error: 0, 1, 2.
bool IsTerminal(int stream);

// Output to the console in UTF-8. Windows: the console's output code page becomes UTF-8 (and is
// given back at exit). POSIX: output to a pipe whose reader has gone fails as a write error
// (SIGPIPE ignored) instead of ending the program in the middle of a run.
void PrepareConsole();

// How the system or the user asked the program to stop.
enum class StopRequest {
    None,
    Interrupt,  // Ctrl+C (SIGINT; Windows: CTRL_C_EVENT, CTRL_BREAK_EVENT)
    Terminate,  // SIGTERM, SIGHUP, SIGQUIT; Windows: the console closed, log-off, shut-down
};

// From now on a stop request does not end the program: it is kept until asked for. Call first
// in main, before any thread starts (POSIX: the signals are held in every thread, including the
// client library's, whose own handlers then never run).
void HoldStopRequests();

// The first stop request received so far, or None; never waits. Once a request is seen it stays.
StopRequest StopRequested();

// For a program with a message loop instead (the Linux window): a descriptor that becomes
// readable when a held stop request arrives, to be watched by the loop and read by the caller
// (signalfd_siginfo records on Linux). -1 where the system has none (Windows: the window hears
// the end of the session itself) or when it cannot be made. Not for use with StopRequested.
int StopRequestsDescriptor();

// One line from standard input, without its line end, in UTF-8. False at the end of the input
// or when a stop request arrives while waiting.
bool ReadAnswerLine(std::string& line);

}  // namespace rm::platform
