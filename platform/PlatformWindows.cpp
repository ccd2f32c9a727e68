// The platform interface on Windows: the wide (UTF-16) functions throughout, UTF-8 outside.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <climits>
#include <cstdlib>

#include "platform/AnswerLine.h"
#include "platform/Platform.h"

namespace rm::platform {

namespace {

// The Win32 conversion calls take their lengths as int. A size above INT_MAX would wrap to a
// negative count, so it throws std::length_error before any call is made.
int CheckedLength(std::size_t n) {
    if (n > static_cast<std::size_t>(INT_MAX)) {
        throw std::length_error("text too long for the system's conversion");
    }
    return static_cast<int>(n);
}

std::wstring ToWide(UINT codePage, std::string_view bytes) {
    // An empty input returns at once, because a zero length would make the conversion call fail
    // rather than produce an empty result.
    if (bytes.empty()) {
        return {};
    }
    const int len = CheckedLength(bytes.size());
    // The first call has a null buffer and size 0, so it only returns the number of UTF-16 units
    // needed. The second call fills a string of exactly that size. The explicit length means no
    // terminator is counted or written.
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), len, nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), len, w.data(), n);
    return w;
}

std::string FromWide(UINT codePage, std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int len = CheckedLength(wide.size());
    // The same two-call sizing as ToWide. The default-character arguments stay null, which CP_UTF8
    // requires.
    const int n = WideCharToMultiByte(codePage, 0, wide.data(), len, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), len, s.data(), n, nullptr, nullptr);
    return s;
}

// The system's message for a code without its line break and full stop: a reason inside a
// longer text.
std::string Reason(DWORD code) {
    std::string text = SystemMessage(static_cast<int>(code));
    // Trailing bytes up to 32 (including CR and LF) and full stops are dropped, so "Access is
    // denied.\r\n" becomes "Access is denied". A message with nothing left falls back to a text
    // carrying the numeric code.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.')) {
        text.pop_back();
    }
    return text.empty() ? "System Error.  Code: " + std::to_string(code) : text;
}

HANDLE AsHandle(std::intptr_t handle) {
    // fHandle keeps the handle as an integer. This turns it back for the Win32 calls, with -1
    // meaning no handle, which is also the value of INVALID_HANDLE_VALUE.
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// ---- Folders

std::string WorkingDirectory() {
    // With size 0 the call returns the size needed, terminator included. A later call returns the
    // length without the terminator when it fits (n < size), or the new needed size if the
    // directory changed in between. Failure gives an empty string, not an exception.
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    for (;;) {
        if (size == 0) {
            return {};
        }
        std::wstring buf(size, L'\0');
        const DWORD n = GetCurrentDirectoryW(size, buf.data());
        if (n == 0) {
            return {};
        }
        if (n < size) {
            buf.resize(n);
            return Narrow(buf);
        }
        size = n;  // changed meanwhile: n is the size it needs now
    }
}

std::string ExecutableFolder() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        // The call returns the buffer's size when the path was cut short, so only n < size means
        // the whole path fit. Otherwise the buffer doubles and the call is retried.
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) {
            const DWORD code = GetLastError();
            throw SystemError(static_cast<int>(code), SystemMessage(static_cast<int>(code)));
        }
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(buf.size() * 2);
    }
    const std::string path = Narrow(buf);
    // Everything before the last separator: "C:\\app\\rm.exe" gives "C:\\app". A path without a
    // separator gives an empty string.
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

// ---- This computer

std::string ComputerName() {
    wchar_t buf[256] = {};
    DWORD size = 256;
    if (!GetComputerNameW(buf, &size)) {
        return {};
    }
    std::size_t len = 0;
    // The length comes from scanning for the terminator, bounded by the 256-unit buffer.
    while (len < 256 && buf[len] != L'\0') {
        ++len;
    }
    return Narrow(std::wstring_view(buf, len));
}

std::string UserDecimalSeparator() {
    wchar_t buf[8] = {};
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8);
    // The returned count includes the terminator, hence n - 1 characters. A failed or empty answer
    // (n <= 1) falls back to ".".
    return n > 1 ? Narrow(std::wstring_view(buf, static_cast<std::size_t>(n - 1)))
                 : std::string(".");
}

// ---- System errors

std::string SystemMessage(int code) {
    wchar_t* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its pointer
    // through &text, which is why the odd cast is needed. That block must be released with
    // LocalFree. The text keeps its trailing line break; Reason strips it.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    if (n > 0 && text != nullptr) {
        // If Narrow throws (a length or allocation error), the system buffer is freed before the
        // exception goes on.
        try {
            result = Narrow(std::wstring_view(text, n));
        } catch (...) {
            LocalFree(text);
            throw;
        }
    }
    LocalFree(text);
    return result;
}

// ---- Text

std::wstring Widen(std::string_view utf8) {
    return ToWide(CP_UTF8, utf8);
}

std::string Narrow(std::wstring_view wide) {
    return FromWide(CP_UTF8, wide);
}

std::string AnsiToUtf8(std::string_view bytes) {
    // Code pages are converted through UTF-16, the only route the Win32 conversion calls offer.
    return Narrow(ToWide(CP_ACP, bytes));
}

std::string Utf8ToAnsi(std::string_view utf8) {
    return FromWide(CP_ACP, Widen(utf8));
}

char32_t LowerCase(char32_t ch) {
    // Values beyond U+10FFFF and lone surrogates come back unchanged.
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        return ch;
    }
    wchar_t in[2];
    int n = 1;
    if (ch >= 0x10000) {
        // Characters above U+FFFF go in as a surrogate pair. For U+10400: 0x10400 - 0x10000 =
        // 0x400, giving high 0xD801 and low 0xDC00.
        in[0] = static_cast<wchar_t>(0xD800 + ((ch - 0x10000) >> 10));
        in[1] = static_cast<wchar_t>(0xDC00 + ((ch - 0x10000) & 0x3FF));
        n = 2;
    } else {
        in[0] = static_cast<wchar_t>(ch);
    }
    wchar_t out[4] = {};
    // The invariant locale makes the mapping the same whatever the user's language.
    const int got =
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, n, out, 4, nullptr, nullptr, 0);
    if (got == 1) {
        return out[0];
    }
    // A pair coming back is decoded: D801 DC28 gives 0x10000 + (1 << 10) + 0x28 = U+10428. A
    // failure (0) or any other result length leaves ch unchanged.
    if (got == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 && out[1] <= 0xDFFF) {
        return 0x10000 + ((char32_t(out[0]) - 0xD800) << 10) + (char32_t(out[1]) - 0xDC00);
    }
    return ch;
}

// ---- Files

InputFile::~InputFile() {
    if (fHandle != -1) {
        CloseHandle(AsHandle(fHandle));
    }
}

bool InputFile::Open(const std::string& pathIn) {
    const std::wstring path = Widen(pathIn);
    const DWORD attrs = GetFileAttributesW(path.c_str());
    // A directory is rejected up front with its own message, before CreateFileW could fail on it
    // with a less telling code.
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw FileError(FileError::Step::Open, "Is a directory");
    }
    // The share flags let other processes keep reading, writing or deleting the file while it is
    // open here.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A missing file or folder is an ordinary false. Every other failure throws with the
        // system's reason.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return false;
        }
        throw FileError(FileError::Step::Open, Reason(code));
    }
    // The handle is stored before the type check, so the destructor closes it when the check
    // throws.
    fHandle = reinterpret_cast<std::intptr_t>(h);
    // Pipes, consoles and devices pass CreateFileW but are refused here.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        throw FileError(FileError::Step::Open, "Not a regular file");
    }
    return true;
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
    // ReadFile takes a DWORD count, so one call asks for at most 1 GiB. A call may return fewer
    // bytes than asked, and 0 at end of file.
    const DWORD want = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    DWORD got = 0;
    if (!ReadFile(AsHandle(fHandle), buffer, want, &got, nullptr)) {
        throw FileError(FileError::Step::Read, Reason(GetLastError()));
    }
    return got;
}

// ---- Libraries

LibraryProcedure LoadLibraryProcedure(const std::string& fileName, const char* procedureName) {
    LibraryProcedure result;
    const HMODULE library = LoadLibraryW(Widen(fileName).c_str());
    if (library == nullptr) {
        // The code is read before anything else can overwrite the thread's last error. The library
        // is left unset in the result.
        const DWORD code = GetLastError();
        result.errorCode = static_cast<int>(code);
        result.errorText = SystemMessage(result.errorCode);
        return result;
    }
    const FARPROC procedure = GetProcAddress(library, procedureName);
    if (procedure == nullptr) {
        // The error code is taken before FreeLibrary, which may change the last error. The library
        // is released because the caller gets no procedure to use it with.
        const DWORD code = GetLastError();
        FreeLibrary(library);
        result.errorCode = static_cast<int>(code);
        result.errorText = SystemMessage(result.errorCode);
        return result;
    }
    // On success the library stays loaded, and the result holds it.
    result.library = library;
    // Procedure is void (*)(), which any procedure's type may be cast to without a warning.
    result.procedure = reinterpret_cast<Procedure>(procedure);
    return result;
}

// ---- Console

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int n = 0;
    // The process's own UTF-16 command line is parsed, so argc and argv (in the ANSI code page)
    // are used only if parsing fails. The returned array is released with LocalFree.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide == nullptr) {
        std::vector<std::string> args;
        for (int i = 0; i < argc; ++i) {
            args.push_back(AnsiToUtf8(argv[i]));
        }
        return args;
    }
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i) {
        args.push_back(Narrow(wide[i]));
    }
    LocalFree(wide);
    return args;
}

namespace {

HANDLE StreamHandle(int stream) {
    // Stream 0 is input, 1 is output, and any other value is error output.
    return GetStdHandle(stream == 0 ? STD_INPUT_HANDLE
                                    : (stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
}

bool IsConsole(HANDLE h) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, so a redirected file or pipe counts as no
    // terminal.
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

// The console output code page that was in use before PrepareConsole set UTF-8. 0 means it was not
// changed, which makes both the restore and a second PrepareConsole do nothing.
UINT gOutputCodePage = 0;

void GiveBackCodePage() {
    if (gOutputCodePage != 0) {
        SetConsoleOutputCP(gOutputCodePage);
    }
}

// Only the first request is kept: the compare-exchange from 0 means a Ctrl+C followed by a close
// stays Interrupt.
std::atomic<int> gStop{0};  // a StopRequest
// A manual-reset event, so once set by any request it stays signalled for every waiter.
HANDLE gStopEvent = nullptr;

// Runs on a thread the system starts for each console event. Returning TRUE means the default
// action (ending the process) is not taken for Ctrl+C or Ctrl+Break.
BOOL WINAPI OnConsoleControl(DWORD type) {
    const int request = (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT)
                            ? static_cast<int>(StopRequest::Interrupt)
                            : static_cast<int>(StopRequest::Terminate);
    int none = 0;
    gStop.compare_exchange_strong(none, request);
    if (gStopEvent != nullptr) {
        SetEvent(gStopEvent);
    }
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
        // The process ends when this returns: give the item in progress its time.
        Sleep(5000);
    }
    return TRUE;
}

}  // namespace

bool IsTerminal(int stream) {
    return IsConsole(StreamHandle(stream));
}

void PrepareConsole() {
    // UTF-8 output is set only when standard output or error is a console. atexit puts the earlier
    // code page back when the process ends normally.
    if (gOutputCodePage == 0 && (IsTerminal(1) || IsTerminal(2))) {
        gOutputCodePage = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
        std::atexit(GiveBackCodePage);
    }
}

void HoldStopRequests() {
    // The event is created once, as manual-reset and unsignalled, and the handler is then
    // registered.
    if (gStopEvent == nullptr) {
        gStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

StopRequest StopRequested() {
    return static_cast<StopRequest>(gStop.load());
}

int StopRequestsDescriptor() {
    // -1 means there is no descriptor to wait on here.
    return -1;
}

bool ReadAnswerLine(std::string& line) {
    line.clear();
    const HANDLE in = StreamHandle(0);
    // On a console one ReadConsoleW call takes up to 255 UTF-16 units. A stop request during the
    // wait makes the read count as failed.
    if (IsConsole(in)) {
        wchar_t buffer[256];
        DWORD read = 0;
        if (!ReadConsoleW(in, buffer, 255, &read, nullptr) ||
            StopRequested() != StopRequest::None) {
            return false;
        }
        std::wstring wide(buffer, read);
        // The CR LF that ends a console line is stripped.
        while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r')) {
            wide.pop_back();
        }
        line = Narrow(wide);
        return true;
    }
    // Other input is read one byte at a time until TakeAnswerByte reports a finished line, so no
    // byte after the line is taken from the stream. At end of input a partly collected line still
    // counts as an answer.
    for (;;) {
        char c = 0;
        DWORD read = 0;
        if (!ReadFile(in, &c, 1, &read, nullptr) || read == 0) {
            return !line.empty();
        }
        if (TakeAnswerByte(line, c)) {
            return true;
        }
    }
}

}  // namespace rm::platform
