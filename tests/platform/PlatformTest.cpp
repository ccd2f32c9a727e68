// The platform layer on the system it runs on: text conversions, letter case, folders and
// loading a library with the system's error codes and texts.
#include "tests/support/TestFiles.h"  // first: it brings <windows.h> on Windows

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <locale.h>
#include <cerrno>
#include <cstdlib>
#endif

#include "platform/Platform.h"

namespace platform = rm::platform;
namespace fs = std::filesystem;
using rmtest::kWindows;
using rmtest::PathOf;
using rmtest::TempDir;
using rmtest::Utf8;

namespace {

// Whether the text is well-formed UTF-8 (each character survives the way to wide text and back
// without a replacement character).
bool ValidUtf8(const std::string& s) {
    return platform::Narrow(platform::Widen(s)) == s &&
           platform::Widen(s).find(L'\xFFFD') == std::wstring::npos;
}

bool HasCyrillic(const std::string& s) {
    for (const wchar_t w : platform::Widen(s)) {
        if (w >= 0x400 && w <= 0x4FF) {
            return true;
        }
    }
    return false;
}

// The user's interface language is Russian (always false outside Windows).
bool RussianMessages() {
#ifdef _WIN32
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
#else
    return false;
#endif
}

}  // namespace

TEST(PlatformText, WideTextThereAndBack) {
    for (const std::string s :
         {"", "plain", "C:\\Мои базы\\ґанок.fdb", "Été Ω", "𐐀 beyond", "\x7f\x01"}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(platform::Narrow(platform::Widen(s)), s);
    }
    EXPECT_EQ(platform::Widen("Жґ"), std::wstring(L"\x0416\x0491"));
    // UTF-16 on Windows: a character beyond the basic plane takes two units.
    EXPECT_EQ(platform::Widen("𐐀").size(), kWindows ? 2u : 1u);
    // A byte that starts no character becomes the replacement character.
    EXPECT_EQ(platform::Widen("a\xFF"
                              "b"),
              std::wstring(L"a\xFFFD"
                           L"b"));
}

TEST(PlatformText, TheSystemsEightBitCodePage) {
    const std::string text = "C:\\Мои базы\\Ґанок.fdb";
    if (kWindows) {
        if (!rmtest::RussianCodePage()) {
            GTEST_SKIP() << "the ANSI code page is not 1251: run with Russian settings";
        }
        EXPECT_EQ(platform::AnsiToUtf8(rmtest::Cp1251(text)), text);
        EXPECT_EQ(platform::Utf8ToAnsi(text), rmtest::Cp1251(text));
        // A letter the code page lacks becomes its default character.
        EXPECT_EQ(platform::Utf8ToAnsi("数"), "?");
    } else {
        // UTF-8 is the 8-bit text here: nothing changes, not even bytes that are no UTF-8.
        for (const std::string& s : {text, std::string("\xC0\xFF x")}) {
            EXPECT_EQ(platform::AnsiToUtf8(s), s);
            EXPECT_EQ(platform::Utf8ToAnsi(s), s);
        }
    }
}

TEST(PlatformText, LowerCaseOfEveryLetter) {
    struct Case {
        char32_t upper;
        char32_t lower;
    };
    const std::vector<Case> cases = {
        {U'A', U'a'},
        {U'Я', U'я'},
        {U'Ё', U'ё'},
        {U'Ґ', U'ґ'},
        {U'Є', U'є'},
        {U'Ї', U'ї'},
        {U'É', U'é'},
        {U'Æ', U'æ'},
        {U'Ω', U'ω'},
        {U'Ž', U'ž'},
        // already lower case, or no letter at all: unchanged
        {U'a', U'a'},
        {U'ґ', U'ґ'},
        {U'1', U'1'},
        {U'[', U'['},
        {U'ß', U'ß'},
        {U'€', U'€'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.upper));
        EXPECT_EQ(static_cast<unsigned>(platform::LowerCase(c.upper)),
                  static_cast<unsigned>(c.lower));
    }
}

TEST(PlatformFolders, WorkingDirectoryIsTheCurrentOneOfAnyName) {
    TempDir dir;
    const fs::path inner = dir.path() / PathOf("Каталог ґ");
    fs::create_directories(inner);
    rmtest::WorkingDirectory cwd(inner);
    EXPECT_EQ(platform::WorkingDirectory(), Utf8(fs::current_path()));
    EXPECT_NE(platform::WorkingDirectory().find("Каталог ґ"), std::string::npos);
}

TEST(PlatformFolders, ExecutableFolderHoldsThisProgram) {
    const std::string folder = platform::ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), platform::kPathSeparator);
    const std::string program = folder + platform::kPathSeparator + RM_TEST_PROGRAM;
    EXPECT_TRUE(fs::exists(PathOf(program))) << program;
}

TEST(PlatformLibraries, LoadsAProcedureAndReportsFailuresWithTheSystemsCodes) {
    const platform::LibraryProcedure probe =
        platform::LoadLibraryProcedure(RM_PROBE_LIBRARY, "rm_probe_answer");
    ASSERT_NE(probe.procedure, nullptr) << probe.errorCode << " " << probe.errorText;
    EXPECT_NE(probe.library, nullptr);
    using Answer = int (*)(int);
    EXPECT_EQ(reinterpret_cast<Answer>(probe.procedure)(7), 42);

    TempDir dir;
    const std::string broken = dir / (kWindows ? "broken.dll" : "libbroken.so");
    rmtest::WriteBytes(broken, "not a library\n");
    struct Case {
        const char* what;
        std::string library;
        const char* procedure;
        int code;
        std::string posixText;  // the loader's text elsewhere; Windows: the system's own
    };
    const std::vector<Case> cases = {
        {"library missing", kWindows ? "rm-no-such-library.dll" : "librm-no-such-library.so", "x",
         126, "Не найден указанный модуль"},
        {"procedure missing", RM_PROBE_LIBRARY, "fb_get_master_interface", 127,
         "Не найдена указанная процедура"},
        {"not a library", broken, "x", 193, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const platform::LibraryProcedure r = platform::LoadLibraryProcedure(c.library, c.procedure);
        EXPECT_EQ(r.procedure, nullptr);
        EXPECT_EQ(r.library, nullptr);
        EXPECT_EQ(r.errorCode, c.code);
        if (kWindows) {
#ifdef _WIN32
            // The system's own message for the code, as UTF-8 (never empty, never in the ANSI
            // code page), in the user's language.
            EXPECT_EQ(platform::OsErrorText(r.errorCode, r.errorText),
                      "System Error.  Code: " + std::to_string(c.code) + ".\r\n" +
                          rmtest::SystemText(static_cast<DWORD>(c.code)));
            EXPECT_FALSE(r.errorText.empty());
#endif
            EXPECT_TRUE(ValidUtf8(r.errorText)) << r.errorText;
            if (RussianMessages()) {
                EXPECT_TRUE(HasCyrillic(r.errorText)) << r.errorText;
            }
        } else if (!c.posixText.empty()) {
            EXPECT_EQ(r.errorText, c.posixText);
        } else {
            EXPECT_NE(r.errorText.find(broken), std::string::npos) << r.errorText;
        }
    }
}

#ifndef _WIN32
// A Linux desktop in Russian: the window's toolkit takes the locale from the environment, and the
// C library then words the loader's failures in Russian. A missing library is still told as one.
// The Russian locale is made for the test (localedef into a folder of its own, found through
// LOCPATH); without the C library's Russian messages there is nothing to show.
TEST(PlatformLibraries, AMissingLibraryIsToldAsOneInARussianLocale) {
    TempDir dir;
    const std::string locales = Utf8(dir.path());
    const std::string make =
        "localedef -i ru_RU -f UTF-8 '" + locales + "/ru_RU.UTF-8' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        GTEST_SKIP() << "no localedef or no ru_RU locale source (package locales)";
    }
    const char* const oldPath = std::getenv("LOCPATH");
    const std::string keptPath = oldPath != nullptr ? oldPath : "";
    setenv("LOCPATH", locales.c_str(), 1);
    const bool russian = setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr;
    const std::string noFile = russian ? std::strerror(ENOENT) : "";
    platform::LibraryProcedure r;
    if (russian) {
        r = platform::LoadLibraryProcedure("librm-no-such-library.so", "x");
    }
    setlocale(LC_ALL, "C");
    if (oldPath != nullptr) {
        setenv("LOCPATH", keptPath.c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
    if (!russian || noFile == "No such file or directory") {
        GTEST_SKIP() << "no Russian messages of the C library (package libc-l10n)";
    }
    EXPECT_EQ(r.errorCode, 126) << r.errorText;
    EXPECT_EQ(r.errorText, "Не найден указанный модуль");
}
#endif
