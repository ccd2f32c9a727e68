// The program ended by the system, as processes on a real database: the real program signalled
// from outside while it starts up, and a driver of the same program (RunDriver.cpp) that signals
// itself at rest and in the middle of a run, or whose display goes away in the middle of a run
// (its X server killed). Each must end with exit status 0, its attachment detached (a disconnect
// trigger counts it), exactly the items finished before the end moved, and the journal saying so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "form/Components.h"
#include "form/Statements.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CsvRead.h"
#include "tests/support/RateReads.h"
#include "tests/support/TestDb.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::int64_t>;
using rm::test::IdsOfRate;
using namespace std::chrono_literals;

// Goods 101..105 at rate 0; a disconnect trigger counts the attachments that detach (a process
// killed, or stopped by the client library's own handlers, is not counted).
const char* const kSeed =
    "insert into \"dcNds\" values (0, 'Без НДС', 0);\n"
    "insert into \"dcNds\" values (20, 'НДС 20%', 20);\n"
    "insert into \"dcItemsGrps\" values (1, 'Продукты');\n"
    "insert into \"dcItems\" values (101, 'Хлеб', 'Хлеб', 0, 1, 1);\n"
    "insert into \"dcItems\" values (102, 'Вода', 'Вода', 0, 1, 1);\n"
    "insert into \"dcItems\" values (103, 'Соль', 'Соль', 0, 1, 1);\n"
    "insert into \"dcItems\" values (104, 'Сок', 'Сок', 0, 1, 1);\n"
    "insert into \"dcItems\" values (105, 'Сахар', 'Сахар', 0, 1, 1);\n"
    "create table \"Detached\" (\"Attachment\" bigint);\n"
    "create trigger \"trDetached\" on disconnect as begin insert into \"Detached\" values "
    "(current_connection); end;\n";

Ids Column(const std::string& db, const std::string& sql) {
    rm::fb::Database conn("Test.Database");
    rm::OpenAsTheWindow(conn, db);
    rm::fb::Transaction tr(conn, "Test.Tr", rm::ParamLines(rm::sql::kTrReadParams));
    rm::fb::Dataset ds(conn, tr, "Test.ds", sql);
    ds.Open();
    Ids values;
    for (; !ds.Eof(); ds.Next()) {
        values.push_back(ds.FieldAsInteger("V"));
    }
    ds.Close();
    tr.Rollback();
    conn.Close();
    return values;
}

// Whether the process has this file open.
bool HasOpen(pid_t pid, const std::string& path) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        if (fs::read_symlink(fd.path(), ec) == path) {
            return true;
        }
    }
    return false;
}

// The process's wait status once it has ended; -1 (and the process killed) when it has not
// ended in time.
int WaitEnd(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

std::string Describe(int status) {
    if (status == -1) {
        return "still running after the signal (killed by the test)";
    }
    if (WIFSIGNALED(status)) {
        return "ended by signal " + std::to_string(WTERMSIG(status));
    }
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

// The item keys the journals in dir/Logs record as moved, and whether a mark of an item being
// saved is left beside them.
Ids JournaledMoves(const std::string& dir, bool& markLeft) {
    Ids moved;
    markLeft = false;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir + "/Logs", ec)) {
        markLeft = markLeft || e.path().extension() == ".pending";
    }
    for (const auto& file : rm::test::JournalFiles(dir + "/Logs")) {
        const auto rows = rm::test::ReadJournal(file);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (rows[i].at(7) == "изменён") {
                moved.push_back(std::stoll(rows[i].at(1)));
            }
        }
    }
    return moved;
}

// A product database of 101..105 at rate 0, and Net/ConnectionInfo.ini naming it through
// `server` ("HOST/PORT"; empty: the embedded engine). Returns the target.
std::string MakeProduct(const std::string& dir, const std::string& server) {
    const std::string db = dir + "/product.fdb";
    rm::test::CreateProductDb(db, kSeed);
    fs::create_directories(dir + "/Net");
    std::ofstream ini(dir + "/Net/ConnectionInfo.ini");
    ini << "[Connect]\n";
    if (!server.empty()) {
        ini << "Server=" << server << "\n";
    }
    ini << "Database=" << db << "\n";
    return server.empty() ? db : server + ":" + db;
}

}  // namespace

TEST(Termination, TheProgramEndsCleanlyWhenTheSystemAsks) {
    const char* app = std::getenv("RATEMEND_APP");
    const char* driver = std::getenv("RATEMEND_DRIVER");
    if (!app || !driver) {
        GTEST_SKIP() << "RATEMEND_APP and RATEMEND_DRIVER are set by ctest";
    }
    struct Case {
        const char* what;
        std::string exe;
        std::vector<std::string> args;  // empty: the test sends the signal
        int signal;
        Ids moved;
    };
    const std::string term = std::to_string(SIGTERM);
    const std::string intr = std::to_string(SIGINT);
    const std::string hup = std::to_string(SIGHUP);
    const std::string quit = std::to_string(SIGQUIT);
    const Case cases[] = {
        {"the program starting up, SIGTERM", app, {}, SIGTERM, {}},
        {"the program starting up, SIGINT", app, {}, SIGINT, {}},
        {"at rest, SIGTERM", driver, {"rest", term}, SIGTERM, {}},
        {"in a run, at item 2 of 5, SIGTERM", driver, {"run", term}, SIGTERM, {101, 102}},
        {"in a run, at item 2 of 5, SIGINT", driver, {"run", intr}, SIGINT, {101, 102}},
        {"in a run, at item 2 of 5, SIGHUP", driver, {"run", hup}, SIGHUP, {101, 102}},
        {"in a run, at item 2 of 5, SIGQUIT", driver, {"run", quit}, SIGQUIT, {101, 102}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = rm::test::MakeTempDir("termination");
        const std::string db = MakeProduct(dir, "");
        // Each count is read before its own attachment detaches: the program's detach makes
        // the second count exceed the first by two.
        const auto Detached = [&db] {
            return Column(db, "select count(*) as \"V\" from \"Detached\"").at(0);
        };
        const std::int64_t before = Detached();

        const pid_t pid = rm::test::Spawn(c.exe, c.args, dir);
        ASSERT_GT(pid, 0);
        if (c.args.empty()) {
            // Once the database is open, the client library has put its own handlers in place.
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (!HasOpen(pid, db) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(10ms);
            }
            ASSERT_TRUE(HasOpen(pid, db)) << "the program did not open the database";
            kill(pid, c.signal);
        }
        const int status = WaitEnd(pid, 30s);
        EXPECT_EQ(Describe(status), "exit status 0");

        EXPECT_EQ(Detached(), before + 2) << "the program did not detach";
        EXPECT_EQ(IdsOfRate(db, 20), c.moved);
        Ids rest;
        for (std::int64_t id = 101; id <= 105; ++id) {
            if (std::find(c.moved.begin(), c.moved.end(), id) == c.moved.end()) {
                rest.push_back(id);
            }
        }
        EXPECT_EQ(IdsOfRate(db, 0), rest);
        bool markLeft = true;
        EXPECT_EQ(JournaledMoves(dir, markLeft), c.moved);
        EXPECT_FALSE(markLeft);
        if (!c.moved.empty()) {
            // The run's journal ends saying who stopped it.
            const auto files = rm::test::JournalFiles(dir + "/Logs");
            ASSERT_EQ(files.size(), 1u);
            const auto rows = rm::test::ReadJournal(files[0]);
            EXPECT_EQ(rows.back().at(7), "итог");
            EXPECT_EQ(rows.back().at(2),
                      "Смена ставки НДС остановлена системой (завершение работы)");
        }
        fs::remove_all(dir);
    }
}

// The display goes away in the middle of a run (the session ends, the X server dies): Qt then
// ends the process from inside its message loop. Through a server, where the client library's own
// exit handlers crashed the program there: it must end cleanly all the same, detached, with the
// journal saying what the database holds.
TEST(Termination, TheProgramEndsCleanlyWhenItsDisplayGoesAway) {
    const char* driver = std::getenv("RATEMEND_DRIVER");
    const std::string server = rm::test::TestServer();
    if (!driver || server.empty()) {
        GTEST_SKIP() << "RATEMEND_DRIVER and RATEMEND_TEST_SERVER are set by ctest";
    }
    const std::string dir = rm::test::MakeTempDir("display");
    const std::string target = MakeProduct(dir, server);
    const auto Detached = [&target] {
        return Column(target, "select count(*) as \"V\" from \"Detached\"").at(0);
    };
    const std::int64_t before = Detached();

    // An X server of the test's own, on a display number it picks itself.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string fd = std::to_string(fds[1]);
    const pid_t xvfb = rm::test::Spawn(
        "/usr/bin/Xvfb", {"-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
        dir);
    ASSERT_GT(xvfb, 0);
    ::close(fds[1]);
    char number[16] = {};
    const ssize_t n = ::read(fds[0], number, sizeof number - 1);
    ::close(fds[0]);
    ASSERT_GT(n, 0) << "Xvfb did not start";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0) {
            env.push_back(v);
        }
    }
    env.push_back("DISPLAY=:" + std::string(number, std::strcspn(number, "\n")));
    env.push_back("QT_QPA_PLATFORM=xcb");

    const pid_t pid = rm::test::Spawn(driver, {"display", std::to_string(xvfb)}, dir, env);
    ASSERT_GT(pid, 0);
    const int status = WaitEnd(pid, 60s);
    ::kill(xvfb, SIGKILL);
    ::waitpid(xvfb, nullptr, 0);
    EXPECT_EQ(Describe(status), "exit status 0");

    EXPECT_EQ(Detached(), before + 2) << "the program did not detach";
    const Ids moved = IdsOfRate(target, 20);
    EXPECT_FALSE(moved.empty());
    bool markLeft = true;
    EXPECT_EQ(JournaledMoves(dir, markLeft), moved);
    EXPECT_FALSE(markLeft);
    Ids all = moved;
    const Ids rest = IdsOfRate(target, 0);
    all.insert(all.end(), rest.begin(), rest.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (Ids{101, 102, 103, 104, 105}));
    fs::remove_all(dir);
}
