// Connecting: the target from the settings file or the file dialog, every failure's boxes in
// order, the path box and the control states, on real Firebird (embedded and the private
// server).
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/ConnectionTarget.h"
#include "tests/form/ConnectChecks.h"
#include "tests/form/GoodsData.h"
#include "tests/support/HostMachine.h"
#include "tests/support/Utf8Locale.h"

using rm::Control;
using rm::test::FormFixture;
using Lines = std::vector<std::string>;
using namespace rm::test;

// Folders of Russian letters reach the client library as the program's do.
static const bool kUtf8 = rm::test::UseUtf8Locale();

namespace {

// The start of every general failure line, as BoxLines joins a box into caption, text and flags
// with "|"; the type name of the failure follows it.
const char* const kGeneralPrefix = "Ошибка|Ошибка при подключении к БД ";

// The general failure box: caption, prefix with the type name, flags 0x130.
void ExpectGeneralBox(const std::string& line, const std::string& typeAndStart) {
    // Only the head and the flags are compared, so the error detail the client library or server
    // adds in between may vary from one machine to another.
    const std::string head = kGeneralPrefix + typeAndStart;
    EXPECT_EQ(line.substr(0, head.size()), head) << line;
    // "|0x130" is six characters long, so the last six characters of the line hold exactly the
    // flags part.
    EXPECT_EQ(line.substr(line.size() - 6), "|0x130") << line;
}

}  // namespace

// Each good target must connect on FormCreate without any box, and the connection's DBName must
// equal the target the window shows in its path box.
TEST(FormConnect, GoodTargetsFromTheSettingsFile) {
    struct Case {
        const char* name;
        bool server;
    };
    for (const auto& tc : std::vector<Case>{{"embedded path", false}, {"server and path", true}}) {
        SCOPED_TRACE(tc.name);
        // The embedded case needs the embedded engine. Without it, only the server case runs.
        if (!tc.server && !kEmbeddedEngine) {
            continue;
        }
        FormFixture f(rm::test::GoodsSql());
        std::string target = f.dbPath;
        if (tc.server) {
            // ServerTarget gives "host:path", or "" when no private server runs. The text before
            // the first colon becomes the Server key and the host's own path becomes Database.
            target = rm::test::ServerTarget(f.dbPath);
            ASSERT_FALSE(target.empty()) << "no private server";
            const auto colon = target.find(':');
            // The section and key names are written in other letter cases and with CRLF endings. A
            // connect here shows that they are matched whatever their case.
            f.WriteSettings("[connect]\r\nserver = \"" + target.substr(0, colon) +
                            "\"\r\nDATABASE=" + HostPath(f.dbPath) + "\r\n");
        } else {
            // The path is padded with two spaces on each side and the line ends in LF. DBName
            // still equals f.dbPath, so the value is trimmed before use.
            f.WriteSettings("[Connect]\nDatabase=  " + f.dbPath + "  \n");
        }
        f.form.FormCreate();
        // gtest builds the streamed message only when the expectation fails, that is, when a box
        // exists, so index 0 is then in range.
        EXPECT_TRUE(f.s.boxes.empty()) << f.s.BoxLines()[0];
        ExpectConnected(f, target);
        EXPECT_EQ(f.form.Components().Database.DBName(), target);
    }
}

// Each failure must leave the window disconnected. After FormShow, no control is focused and the
// last box is the one with the utility's caption.
TEST(FormConnect, FailuresFromTheSettingsFile) {
    struct Case {
        const char* name;
        std::function<std::string(FormFixture&)> settings;  // ini body; "" writes no file
        std::string libraryName;                            // "" keeps the default
        std::function<void(const Lines&)> check;
    };
    const std::vector<Case> cases = {
        {"no settings file", [](FormFixture&) { return std::string(); }, "",
         [](const Lines& b) { EXPECT_EQ(b, Lines{kNoSettingsBox}); }},
        {"server without database",
         [](FormFixture&) { return std::string("[Connect]\nServer=srv1\nDatabase=\n"); }, "",
         [](const Lines& b) { EXPECT_EQ(b, Lines{kNoSettingsBox}); }},
        {"database file missing",
         [](FormFixture& f) { return "[Connect]\n" + LocalConnectLines(f.dir + "/absent.fdb"); },
         "",
         [](const Lines& b) {
             // An ASSERT inside the lambda returns from the lambda only; the loop still checks the
             // disconnected state.
             ASSERT_EQ(b.size(), 2u);
             ExpectGeneralBox(b[0], "EFIBInterBaseError:RatemendForm.Database:\r\n");
             EXPECT_EQ(b[1], kNotConnectedBox);
         }},
        {"server unreachable",
         [](FormFixture& f) {
             // A server on port 1 cannot be reached. It fails through the same general box as a
             // missing file, then the not-connected box.
             return "[Connect]\nServer=127.0.0.1/1\nDatabase=" + f.dbPath + "\n";
         },
         "",
         [](const Lines& b) {
             ASSERT_EQ(b.size(), 2u);
             ExpectGeneralBox(b[0], "EFIBInterBaseError:RatemendForm.Database:\r\n");
             EXPECT_EQ(b[1], kNotConnectedBox);
         }},
        {"client library missing",
         [](FormFixture& f) { return "[Connect]\n" + LocalConnectLines(f.dbPath); },
         rmtest::kWindows ? "C:\\nonexistent\\fbclient.dll" : "/nonexistent/libfbclient.so.2",
         [](const Lines& b) { EXPECT_EQ(b, LoadFailureBoxes(126)); }},
        {"library without the entry point",
         [](FormFixture& f) { return "[Connect]\n" + LocalConnectLines(f.dbPath); },
         rmtest::kWindows ? "kernel32.dll" : "libc.so.6",
         [](const Lines& b) { EXPECT_EQ(b, LoadFailureBoxes(127)); }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        FormFixture f(rm::test::GoodsSql());
        const std::string body = tc.settings(f);
        if (!body.empty()) {
            f.WriteSettings(body);
        }
        if (!tc.libraryName.empty()) {
            // The library is set before FormCreate so that the connect attempt tries to load this
            // one instead of the default.
            f.form.SetClientLibrary(tc.libraryName);
        }
        f.form.FormCreate();
        tc.check(f.s.BoxLines());
        ExpectDisconnected(f);
        f.form.FormShow();
        EXPECT_FALSE(f.s.focused.has_value());
        EXPECT_EQ(f.s.boxes.back().caption, "Утилита изменения ставки НДС");
    }
}

// The settings file lies in the fixture's folder, which is the working directory; after a move to
// an empty folder, FormCreate must not find it.
TEST(FormConnect, SettingsAreLookedUpInTheWorkingDirectory) {
    FormFixture f(rm::test::GoodsSql());
    f.WriteSettings("[Connect]\nDatabase=" + f.dbPath + "\n");
    const auto elsewhere = rm::test::MakeTempDir("elsewhere");
    std::filesystem::current_path(rmtest::PathOf(elsewhere));
    f.form.FormCreate();
    EXPECT_EQ(f.s.BoxLines(), Lines{kNoSettingsBox});
    ExpectDisconnected(f);
    // Goes back to the fixture's folder so that the fixture's later steps see their own working
    // directory.
    std::filesystem::current_path(rmtest::PathOf(f.dir));
}

// A Database value that already names a host is not split: DBName is Server, a colon and the whole
// value, and port 1 makes the connect fail with two boxes.
TEST(FormConnect, BothHostPartsReachTheClientLibraryUnchanged) {
    FormFixture f(rm::test::GoodsSql());
    const std::string inner = rm::test::ServerTarget(f.dbPath);
    f.WriteSettings("[Connect]\nServer=127.0.0.1/1\nDatabase=" + inner + "\n");
    f.form.FormCreate();
    EXPECT_EQ(f.form.Components().Database.DBName(), "127.0.0.1/1:" + inner);
    EXPECT_EQ(f.s.boxes.size(), 2u);
    ExpectDisconnected(f);
}

// The settings file as the operator's workstation keeps it: without a byte-order mark, in the
// system's 8-bit code page (Windows-1251 on a Russian Windows; UTF-8 elsewhere), naming a
// database in a folder of Russian letters on the server. The name reaches the server whole and
// the window connects.
TEST(FormConnect, ASettingsFileInTheSystemCodePageNamesAFolderOfRussianLetters) {
    // kUtf8 is set while statics are initialised, before any test runs. Without the locale, the
    // Russian folder name could not be passed on unchanged.
    ASSERT_TRUE(kUtf8) << "no C.UTF-8 locale";
    ASSERT_TRUE(rmtest::RussianCodePage()) << "the system's ANSI code page is not 1251";
    FormFixture f(rm::test::GoodsSql(), "Базы товаров");
    const std::string server = TestServer();
    ASSERT_FALSE(server.empty()) << "no private server";
    const std::string path = HostPath(f.dbPath);
    ASSERT_NE(path.find("Базы товаров"), std::string::npos) << path;
    // SystemBytes writes the text in the system's 8-bit code page without a byte-order mark, as
    // the operator's workstation keeps it.
    f.WriteSettings(
        rmtest::SystemBytes("[Connect]\r\nServer=" + server + "\r\nDatabase=" + path + "\r\n"));
    f.form.FormCreate();
    EXPECT_TRUE(f.s.boxes.empty()) << f.s.BoxLines()[0];
    ExpectConnected(f, server + ":" + path);
    // All five goods of the rate listed shows that the connection reached the right database, not
    // just some server.
    EXPECT_EQ(f.ListedIds(), (std::vector<std::int64_t>{101, 102, 103, 104, 105}));
}
