// The platform interface on Linux and other POSIX systems.
#include "platform/Platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <new>
#include <system_error>

#include "platform/Utf8.h"

namespace rm::platform {

namespace {

std::string ErrnoText(int aCode) {
    return std::generic_category().message(aCode);
}

}  // namespace

// ---- Folders

std::string WorkingDirectory() {
    std::string buf(256, '\0');
    for (;;) {
        if (getcwd(buf.data(), buf.size()) != nullptr) {
            buf.resize(buf.find('\0'));
            return buf;
        }
        if (errno != ERANGE)
            return {};
        buf.assign(buf.size() * 2, '\0');
    }
}

std::string ExecutableFolder() {
    std::string buf(256, '\0');
    for (;;) {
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
    return buf.substr(0, buf.find_last_of('/'));
}

// ---- This computer

std::string ComputerName() {
    char buf[257] = {};
    if (gethostname(buf, 256) != 0)
        return {};
    buf[256] = '\0';  // a name cut at the buffer's end need not be terminated
    return std::string(buf);
}

std::string UserDecimalSeparator() {
    const locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0))
        return ".";
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    std::string sep = (radix != nullptr && *radix != '\0') ? radix : ".";
    freelocale(loc);
    return sep;
}

// ---- System errors

std::string SystemMessage(int aCode) {
    return ErrnoText(aCode);
}

// ---- Text

std::wstring Widen(std::string_view aUtf8) {
    std::wstring out;
    out.reserve(aUtf8.size());
    for (std::size_t i = 0; i < aUtf8.size();) {
        const std::size_t len = utf8::SequenceLength(aUtf8, i);
        const char32_t cp = utf8::CodePoint(aUtf8, i, len);
        out += (len == 1 && cp >= 0x80) ? L'\xFFFD' : static_cast<wchar_t>(cp);
        i += len;
    }
    return out;
}

std::string Narrow(std::wstring_view aWide) {
    std::string out;
    out.reserve(aWide.size());
    for (const wchar_t w : aWide) {
        const auto cp = static_cast<char32_t>(w);
        const bool valid = cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF);
        utf8::Append(out, valid ? cp : U'\xFFFD');
    }
    return out;
}

std::string AnsiToUtf8(std::string_view aBytes) {
    return std::string(aBytes);
}

std::string Utf8ToAnsi(std::string_view aUtf8) {
    return std::string(aUtf8);
}

char32_t LowerCase(char32_t aChar) {
    // C.UTF-8 has the whole Unicode case table and does not depend on the user's settings.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (unicode != static_cast<locale_t>(0))
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(aChar), unicode));
    // Without it: Latin and Russian letters at least.
    if (aChar >= 'A' && aChar <= 'Z')
        return aChar + 0x20;
    if (aChar >= 0x0410 && aChar <= 0x042F)
        return aChar + 0x20;  // А..Я
    if (aChar >= 0x0400 && aChar <= 0x040F)
        return aChar + 0x50;  // Ѐ..Џ, Ё among them
    return aChar;
}

// ---- Files

InputFile::~InputFile() {
    if (fHandle >= 0)
        close(static_cast<int>(fHandle));
}

bool InputFile::Open(const std::string& aPath) {
    const int fd = open(aPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return false;
        throw FileError(FileError::Step::Open, ErrnoText(code));
    }
    fHandle = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0)
        throw FileError(FileError::Step::Open, ErrnoText(errno));
    if (S_ISDIR(st.st_mode))
        throw FileError(FileError::Step::Open, ErrnoText(EISDIR));
    if (!S_ISREG(st.st_mode))
        throw FileError(FileError::Step::Open, "Not a regular file");
    return true;
}

std::size_t InputFile::Read(char* aBuffer, std::size_t aSize) {
    for (;;) {
        const ssize_t n = read(static_cast<int>(fHandle), aBuffer, aSize);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw FileError(FileError::Step::Read, ErrnoText(errno));
    }
}

// ---- Memory

#ifdef __linux__

void* MapBlock(std::size_t aBytes) {
    void* p = mmap(nullptr, aBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return p;
}

void* RemapBlock(void* aBlock, std::size_t aOldBytes, std::size_t aBytes) {
    void* p = mremap(aBlock, aOldBytes, aBytes, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return p;
}

void UnmapBlock(void* aBlock, std::size_t aBytes) noexcept {
    munmap(aBlock, aBytes);
}

void PopulateBlock([[maybe_unused]] void* aBlock, [[maybe_unused]] std::size_t aBytes) noexcept {
#ifdef MADV_POPULATE_WRITE
    // Without it (a kernel before 5.14) the pages fault in one by one, as anywhere else.
    madvise(aBlock, aBytes, MADV_POPULATE_WRITE);
#endif
}

#endif  // __linux__

// ---- Libraries

LibraryProcedure LoadLibraryProcedure(const std::string& aFileName, const char* aProcedureName) {
    // The codes and texts of a Russian Windows workstation for the same failures.
    constexpr int kModuleNotFound = 126;
    constexpr int kProcNotFound = 127;
    constexpr int kBadModule = 193;

    LibraryProcedure result;
    dlerror();
    void* library = dlopen(aFileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* err = dlerror();
        const std::string text = err != nullptr ? err : "";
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
    void* symbol = dlsym(library, aProcedureName);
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

}  // namespace rm::platform
