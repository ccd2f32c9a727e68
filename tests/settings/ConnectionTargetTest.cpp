// The connection target from the settings file in the working directory, and the computer name.

#include "tests/settings/SettingsTestUtil.h"  // first: it brings <windows.h> on Windows

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/ConnectionTarget.h"
#include "settings/IniSettings.h"
#include "settings/Trim.h"

#ifndef _WIN32
#include <sys/utsname.h>
#endif

using rmtest::SystemBytes;
using rmtest::TempDir;
using rmtest::Utf8;
using rmtest::WorkingDirectory;
using rmtest::WriteBytes;
namespace fs = std::filesystem;

namespace {

// The settings file's name under the working directory, with this system's separators.
#ifdef _WIN32
const std::string kSettingsName = "Net\\ConnectionInfo.ini";
const std::string kSep = "\\";
#else
const std::string kSettingsName = "Net/ConnectionInfo.ini";
const std::string kSep = "/";
#endif

}  // namespace

TEST(SettingsFilePath, IsTheRelativeNameUnderTheWorkingDirectoryNow) {
    TempDir dir;
    // A folder name with letters outside ASCII reaches the file name unchanged.
    const fs::path inner = dir.path() / rmtest::PathOf("Каталог ґ") / "still";
    fs::create_directories(inner);
    {
        WorkingDirectory cwd(dir.path());
        EXPECT_EQ(rm::Database_GetPathToSettingsFile(),
                  Utf8(fs::current_path()) + kSep + kSettingsName);
    }
    {
        WorkingDirectory cwd(inner);
        EXPECT_EQ(rm::Database_GetPathToSettingsFile(),
                  Utf8(fs::current_path()) + kSep + kSettingsName);
        EXPECT_NE(rm::Database_GetPathToSettingsFile().find("Каталог ґ"), std::string::npos);
    }
    {
        // The root ends in a separator of its own ("/", "C:\\"): no second one is added.
        const fs::path root = dir.path().root_path();
        WorkingDirectory cwd(root);
        EXPECT_EQ(rm::Database_GetPathToSettingsFile(), Utf8(root) + kSettingsName);
    }
}

TEST(SettingsFilePath, WorksForAWorkingDirectoryOfAnyLength) {
    // Linux: about 4000 characters, more than some calls accept at once. Windows keeps its
    // working directory shorter than 260 characters, and one long folder name stays inside that.
    const int levels = rmtest::kWindows ? 1 : 40;
    TempDir dir;
    WorkingDirectory cwd(dir.path());
    fs::path deep = fs::current_path();
    for (int i = 0; i < levels; ++i) {
        const std::string name(100, 'd');
        std::error_code ec;
        fs::create_directory(name, ec);
        if (!ec) {
            fs::current_path(name, ec);  // step by step: the whole path may be too long at once
        }
        if (ec) {
            GTEST_SKIP() << "cannot go " << i + 1 << " folders deep here: " << ec.message();
        }
        deep /= name;
    }
    WriteBytes(fs::path("Net") / "ConnectionInfo.ini", "[Connect]\nDatabase=D:\\deep\\db.fdb\n");
    EXPECT_EQ(rm::Database_GetPathToSettingsFile(), Utf8(deep) + kSep + kSettingsName);
    EXPECT_EQ(rm::Database_GetSettings(), "D:\\deep\\db.fdb");
}

TEST(ConnectionTarget, ComposedFromServerAndDatabase) {
    if (!rmtest::RussianCodePage()) {
        GTEST_SKIP() << "the ANSI code page is not 1251: run the tests with Russian settings";
    }
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no settings file at all
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"server and database", "[Connect]\nServer=srv1\nDatabase=D:\\Base\\main.fdb\n",
         "srv1:D:\\Base\\main.fdb"},
        {"database alone", "[Connect]\nDatabase=D:\\Base\\main.fdb\n", "D:\\Base\\main.fdb"},
        {"empty server", "[Connect]\nServer=\nDatabase=/data/main.fdb\n", "/data/main.fdb"},
        {"database missing, server set", "[Connect]\nServer=srv1\n", ""},
        {"database empty, server set", "[Connect]\nServer=srv1\nDatabase=  \n", ""},
        {"database with its own host", "[Connect]\nServer=srv2\nDatabase=srv1:D:\\Base\\main.fdb\n",
         "srv2:srv1:D:\\Base\\main.fdb"},
        {"other letter case, quotes, blanks, UTF-8 with its mark",
         "\xEF\xBB\xBF[connect]\r\n  server = \"srv1\" \r\n DATABASE = 'C:\\Мои базы\\x.fdb'\r\n",
         "srv1:C:\\Мои базы\\x.fdb"},
        // Windows: the ANSI code page (1251 on a Russian workstation); elsewhere UTF-8.
        {"no byte-order mark", SystemBytes("[Connect]\r\nDatabase=C:\\Мои базы\\x.fdb\r\n"),
         "C:\\Мои базы\\x.fdb"},
        {"UTF-16 with its mark", rmtest::Utf16LE(u"[Connect]\r\nDatabase=C:\\Мои базы\\x.fdb\r\n"),
         "C:\\Мои базы\\x.fdb"},
        {"values in another section", "[Other]\nServer=srv1\nDatabase=x.fdb\n", ""},
        {"empty file", "", ""},
        {"no settings file", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.file) {
            WriteBytes(dir.path() / "Net" / "ConnectionInfo.ini", *c.file);
        }
        WorkingDirectory cwd(dir.path());
        EXPECT_EQ(rm::Database_GetSettings(), c.expected);
    }
}

TEST(ConnectionTarget, SettingsBesideTheExecutableAreNotUsed) {
    // The file counts only under the working directory. A working directory that has been removed
    // must not lead the reader to its own default file beside the executable either.
    rmtest::DefaultIniFile wrong("[Connect]\nServer=wrong\nDatabase=wrong.fdb\n");
    TempDir dir;
    fs::create_directory(dir.path() / "gone");
    WorkingDirectory cwd(dir.path() / "gone");
    EXPECT_EQ(rm::Database_GetSettings(), "");
#ifndef _WIN32
    // Windows does not let a working directory be removed.
    fs::remove(dir.path() / "gone");
    EXPECT_EQ(rm::Database_GetPathToSettingsFile(), kSettingsName);
    EXPECT_EQ(rm::Database_GetSettings(), "");
#endif
}

TEST(ComputerName, IsThisComputersName) {
#ifdef _WIN32
    // The name Windows also puts into the environment of every process.
    const wchar_t* env = _wgetenv(L"COMPUTERNAME");
    ASSERT_NE(env, nullptr);
    const std::string expected = Utf8(fs::path(env));
#else
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    const std::string expected = rm::TrimControl(u.nodename);
#endif
    const std::string name = rm::GetComputerNetName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name, expected);
}

TEST(TrimControl, RemovesCodesUpTo32AtBothEndsOnly) {
    EXPECT_EQ(rm::TrimControl(std::string("\0\x01 \t\r\n a b \x1f\x20", 13)), "a b");
    EXPECT_EQ(rm::TrimControl(" \xD0\x96 "), "\xD0\x96");  // bytes of a multibyte letter stay
    EXPECT_EQ(rm::TrimControl("\x7f"), "\x7f");
    EXPECT_EQ(rm::TrimControl("   "), "");
}
