// Files for tests on every platform: a temporary folder, writing files byte for byte, text in
// the system's 8-bit code page and in UTF-16, the executable's folder, and a working-directory
// change undone on exit. Paths go to the code under test as UTF-8.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace rmtest {

namespace fs = std::filesystem;

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// The path as the UTF-8 text the utility works with, and back.
inline std::string Utf8(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}
inline fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path p =
                fs::temp_directory_path() / ("rm-test-" + std::to_string(rd() % 1000000000u));
            if (fs::create_directory(p)) {
                fPath = p;
                return;
            }
        }
        throw std::runtime_error("cannot create a temporary folder");
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(fPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return fPath; }
    std::string operator/(const std::string& name) const { return Utf8(fPath / PathOf(name)); }

  private:
    fs::path fPath;
};

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + Utf8(path));
    }
}
inline void WriteBytes(const std::string& utf8Path, const std::string& bytes) {
    WriteBytes(PathOf(utf8Path), bytes);
}

// UTF-8 text as Windows-1251 bytes: ASCII, the Russian alphabet and the other Cyrillic letters of
// that code page. Written out here, independent of the system's conversions under test.
inline std::string Cp1251(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (i + 1 >= utf8.size() || (b & 0xE0) != 0xC0) {
            throw std::invalid_argument("Cp1251: not a two-byte letter");
        }
        const unsigned cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        i += 2;
        // The Cyrillic letters outside А..я that the code page holds, and their bytes.
        static constexpr struct {
            unsigned cp;
            unsigned char byte;
        } kOthers[] = {{0x401, 0xA8}, {0x451, 0xB8}, {0x490, 0xA5}, {0x491, 0xB4}, {0x404, 0xAA},
                       {0x454, 0xBA}, {0x406, 0xB2}, {0x456, 0xB3}, {0x407, 0xAF}, {0x457, 0xBF}};
        unsigned char c = 0;
        if (cp >= 0x410 && cp <= 0x44F) {
            c = static_cast<unsigned char>(cp - 0x410 + 0xC0);  // А..я
        } else {
            for (const auto& other : kOthers) {
                if (other.cp == cp) {
                    c = other.byte;
                }
            }
            if (c == 0) {
                throw std::invalid_argument("Cp1251: letter not in the table");
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

// A file's text in the system's 8-bit code page, the one a file without a byte-order mark is
// read in: Windows-1251 on the Russian Windows the tests run on, UTF-8 elsewhere.
inline std::string SystemBytes(const std::string& utf8) {
    return kWindows ? Cp1251(utf8) : utf8;
}

// Whether this Windows has the Russian ANSI code page (always true elsewhere).
inline bool RussianCodePage() {
#ifdef _WIN32
    return GetACP() == 1251;
#else
    return true;
#endif
}

// UTF-16 with its byte-order mark, little- or big-endian.
inline std::string Utf16(const std::u16string& text, bool littleEndian) {
    std::string out;
    for (const char16_t u : u"\xFEFF" + text) {
        const char low = static_cast<char>(u & 0xFF);
        const char high = static_cast<char>(u >> 8);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    }
    return out;
}
inline std::string Utf16LE(const std::u16string& text) {
    return Utf16(text, true);
}
inline std::string Utf16BE(const std::u16string& text) {
    return Utf16(text, false);
}

#ifdef _WIN32
// The system's message for an error code as UTF-8, asked for here directly (FormatMessageW), with
// its trailing line break and full stop removed.
inline std::string SystemText(DWORD code) {
    wchar_t buf[1024] = {};
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buf, 1024, nullptr);
    while (n > 0 && (buf[n - 1] <= 32 || buf[n - 1] == L'.')) {
        --n;
    }
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), out.data(), bytes, nullptr, nullptr);
    return out;
}
#endif

inline fs::path ExecutableFolder() {
#ifdef _WIN32
    wchar_t buf[4096] = {};
    const DWORD n = GetModuleFileNameW(nullptr, buf, 4096);
    return fs::path(std::wstring(buf, n)).parent_path();
#else
    return fs::read_symlink("/proc/self/exe").parent_path();
#endif
}

class WorkingDirectory {
  public:
    explicit WorkingDirectory(const fs::path& dir) : fSaved(fs::current_path()) {
        fs::current_path(dir);
    }
    ~WorkingDirectory() {
        std::error_code ec;
        fs::current_path(fSaved, ec);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    fs::path fSaved;
};

}  // namespace rmtest
