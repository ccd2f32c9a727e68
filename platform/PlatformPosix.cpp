// The platform interface on Linux and other POSIX systems.
#include "platform/Platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#ifdef __linux__
#include <sys/signalfd.h>
#endif
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <atomic>
#include <cerrno>
#include <new>
#include <system_error>

#include "platform/AnswerLine.h"
#include "platform/Utf8.h"

namespace rm::platform {

namespace {

// The C library's text for an errno value, through the generic category.
std::string ErrnoText(int code) {
    return std::generic_category().message(code);
}

}  // namespace

// ---- Folders

std::string WorkingDirectory() {
    // Starts at 256 bytes and doubles while getcwd reports ERANGE, so a path of any length fits.
    // Any other error, such as a removed directory, gives an empty string.
    std::string buf(256, '\0');
    for (;;) {
        if (getcwd(buf.data(), buf.size()) != nullptr) {
            // getcwd leaves a null-terminated path in the larger buffer, and cutting at the first
            // null keeps only the path.
            buf.resize(buf.find('\0'));
            return buf;
        }
        if (errno != ERANGE) {
            return {};
        }
        buf.assign(buf.size() * 2, '\0');
    }
}

std::string ExecutableFolder() {
    std::string buf(256, '\0');
    for (;;) {
        // readlink neither terminates the path nor reports a cut. A result that fills the buffer
        // may be cut short, so the buffer doubles and the link is read again until the length is
        // below the buffer size.
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) {
            const int code = errno;
            throw SystemError(code, ErrnoText(code));
        }
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            break;
        }
        buf.resize(buf.size() * 2);
    }
    // Everything before the last slash, without it: /opt/rm/bin/app gives /opt/rm/bin.
    return buf.substr(0, buf.find_last_of('/'));
}

// ---- This computer

std::string ComputerName() {
    // One byte more than the 256 handed to gethostname, so there is always room for a terminator.
    char buf[257] = {};
    if (gethostname(buf, 256) != 0) {
        return {};
    }
    buf[256] = '\0';  // a name cut at the buffer's end need not be terminated
    return std::string(buf);
}

std::string UserDecimalSeparator() {
    // The empty name takes LC_ALL, LC_NUMERIC and LANG from the environment into a separate locale
    // object, and the process's own locale stays untouched.
    const locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) {
        return ".";
    }
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    std::string sep = (radix != nullptr && *radix != '\0') ? radix : ".";
    // radix points into the locale's data, so it is copied into sep before the locale is freed.
    freelocale(loc);
    return sep;
}

// ---- System errors

std::string SystemMessage(int code) {
    return ErrnoText(code);
}

// ---- Text

std::wstring Widen(std::string_view utf8In) {
    std::wstring out;
    out.reserve(utf8In.size());
    for (std::size_t i = 0; i < utf8In.size();) {
        const std::size_t len = utf8::SequenceLength(utf8In, i);
        const char32_t cp = utf8::CodePoint(utf8In, i, len);
        // A one-byte step whose value is 0x80 or more becomes U+FFFD.
        out += (len == 1 && cp >= 0x80) ? L'\xFFFD' : static_cast<wchar_t>(cp);
        i += len;
    }
    return out;
}

std::string Narrow(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (const wchar_t w : wide) {
        const auto cp = static_cast<char32_t>(w);
        // Surrogates D800 to DFFF and values above 10FFFF are not code points and become U+FFFD.
        const bool valid = cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF);
        utf8::Append(out, valid ? cp : U'\xFFFD');
    }
    return out;
}

// Here the system's 8-bit text is UTF-8, so both directions copy the bytes unchanged.
std::string AnsiToUtf8(std::string_view bytes) {
    return std::string(bytes);
}

std::string Utf8ToAnsi(std::string_view utf8) {
    return std::string(utf8);
}

char32_t LowerCase(char32_t ch) {
    // C.UTF-8 has the whole Unicode case table and does not depend on the user's settings.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (unicode != static_cast<locale_t>(0)) {
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(ch), unicode));
    }
    // Without it: Latin and Russian letters at least.
    if (ch >= 'A' && ch <= 'Z') {
        return ch + 0x20;
    }
    if (ch >= 0x0410 && ch <= 0x042F) {
        return ch + 0x20;  // А..Я
    }
    if (ch >= 0x0400 && ch <= 0x040F) {
        return ch + 0x50;  // Ѐ..Џ, Ё among them
    }
    return ch;
}

// ---- Files

InputFile::~InputFile() {
    if (fHandle >= 0) {
        close(static_cast<int>(fHandle));
    }
}

bool InputFile::Open(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe with no writer before fstat can refuse it.
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        // A missing file, or a path part that is not a folder, counts as absent and gives false
        // rather than an exception.
        if (code == ENOENT || code == ENOTDIR) {
            return false;
        }
        throw FileError(FileError::Step::Open, ErrnoText(code));
    }
    // Stored before the checks, so the destructor closes the descriptor when one of them throws.
    fHandle = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        throw FileError(FileError::Step::Open, ErrnoText(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        throw FileError(FileError::Step::Open, ErrnoText(EISDIR));
    }
    if (!S_ISREG(st.st_mode)) {
        throw FileError(FileError::Step::Open, "Not a regular file");
    }
    return true;
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
    for (;;) {
        // A read interrupted by a signal is retried, and 0 means the end of the file.
        const ssize_t n = read(static_cast<int>(fHandle), buffer, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            throw FileError(FileError::Step::Read, ErrnoText(errno));
        }
    }
}

// ---- Memory

#ifdef __linux__

void* MapBlock(std::size_t bytes) {
    // Anonymous private pages come zero-filled, and a failure becomes std::bad_alloc as it would
    // from new.
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return p;
}

void* RemapBlock(void* block, std::size_t oldBytes, std::size_t bytes) {
    // MREMAP_MAYMOVE lets the kernel move the block when it cannot grow in place.
    void* p = mremap(block, oldBytes, bytes, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return p;
}

void UnmapBlock(void* block, std::size_t bytes) noexcept {
    munmap(block, bytes);
}

void PopulateBlock([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    // Without it (a kernel before 5.14) the pages fault in one by one, as anywhere else.
    madvise(block, bytes, MADV_POPULATE_WRITE);
#endif
}

#endif  // __linux__

// ---- Libraries

LibraryProcedure LoadLibraryProcedure(const std::string& fileName, const char* procedureName) {
    // The codes and texts of a Russian Windows workstation for the same failures.
    constexpr int kModuleNotFound = 126;
    constexpr int kProcNotFound = 127;
    constexpr int kBadModule = 193;

    LibraryProcedure result;
    // The loader's text in the C library's own words, whatever the user's language (the window's
    // toolkit takes the locale from the environment): a missing library is told by that text.
    const locale_t plain = newlocale(LC_ALL_MASK, "C", locale_t{});
    // uselocale changes only this thread's locale, and before is restored afterwards. If the C
    // locale cannot be made, the thread keeps its own.
    const locale_t before = plain != locale_t{} ? uselocale(plain) : locale_t{};
    // Clears any earlier loader error, so dlerror below reports only this dlopen.
    dlerror();
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at a
    // later call.
    void* library = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* err = library == nullptr ? dlerror() : nullptr;
    const std::string text = err != nullptr ? err : "";
    if (plain != locale_t{}) {
        uselocale(before);
        freelocale(plain);
    }
    if (library == nullptr) {
        // The library itself, or one it needs, is nowhere to be found.
        if (text.find("cannot open shared object file: No such file or directory") !=
            std::string::npos) {
            result.errorCode = kModuleNotFound;
            result.errorText = "Не найден указанный модуль";
        } else {
            result.errorCode = kBadModule;
            result.errorText = text;
        }
        return result;
    }
    dlerror();
    void* symbol = dlsym(library, procedureName);
    // The library is closed again, so a failed look-up leaves nothing loaded.
    if (symbol == nullptr) {
        dlclose(library);
        result.errorCode = kProcNotFound;
        result.errorText = "Не найдена указанная процедура";
        return result;
    }
    result.library = library;
    result.procedure = reinterpret_cast<Procedure>(symbol);
    return result;
}

// ---- Console

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return {argv, argv + argc};
}

bool IsTerminal(int stream) {
    return isatty(stream) == 1;
}

void PrepareConsole() {
    // With SIGPIPE ignored, a write to a pipe whose reader has gone fails with EPIPE instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);
}

namespace {

// 0 is StopRequest::None. It is set only by compare-exchange from 0, so the first request seen
// wins and later ones never replace it.
std::atomic<int> gStop{0};  // a StopRequest

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The terminal or the session went away, or the quit key of a terminal.
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGQUIT);
    return set;
}

}  // namespace

void HoldStopRequests() {
    const sigset_t set = StopSignals();
    // Blocks the signals in the calling thread, and threads created later inherit the mask, hence
    // the call before any thread starts.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The held signals wait in the process's pending set; the first one taken decides.
StopRequest StopRequested() {
    const sigset_t set = StopSignals();
    // With a zero timeout, sigtimedwait takes a pending stop signal if there is one and otherwise
    // fails at once, ending the loop.
    const timespec now{0, 0};
    siginfo_t info;
    for (;;) {
        const int sig = sigtimedwait(&set, &info, &now);
        if (sig < 0) {
            break;
        }
        // SIGINT is an Interrupt; SIGTERM, SIGHUP and SIGQUIT are Terminate.
        const int request = sig == SIGINT ? static_cast<int>(StopRequest::Interrupt)
                                          : static_cast<int>(StopRequest::Terminate);
        int none = 0;
        gStop.compare_exchange_strong(none, request);
    }
    return static_cast<StopRequest>(gStop.load());
}

int StopRequestsDescriptor() {
#ifdef __linux__
    const sigset_t set = StopSignals();
    // The signals must already be blocked by HoldStopRequests, or they would not reach the
    // descriptor. signalfd's -1 on failure is returned as it is.
    return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
#else
    return -1;
#endif
}

bool ReadAnswerLine(std::string& line) {
    line.clear();
    for (;;) {
        // Checked before each wait, so Ctrl+C during the question ends the answer with false
        // within about 100 ms.
        if (StopRequested() != StopRequest::None) {
            return false;
        }
        pollfd in{0, POLLIN, 0};
        // Waits at most 100 ms, so stop requests are checked between waits. A poll interrupted by
        // a signal simply loops.
        const int ready = poll(&in, 1, 100);
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready <= 0) {
            continue;
        }
        char c = 0;
        // One byte at a time, so nothing past the line end is taken from standard input.
        const ssize_t n = read(0, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // At the end of input or on a read error, a partial line is still given as the answer,
            // and an empty one gives false.
            return !line.empty();
        }
        if (TakeAnswerByte(line, c)) {
            return true;
        }
    }
}

}  // namespace rm::platform
