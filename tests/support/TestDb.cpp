/*
 * Makes and fills the tests' Firebird databases through the bare client's dispatcher, and names
 * how the tests reach them. CreateProductDb creates the file, then Run executes the fixture script
 * and the test's extra SQL, cutting each into statements with SplitStatements and giving each DDL
 * statement a commit of its own. LocalTarget and LocalConnectLines pick one of two routes: on the
 * embedded engine the plain path, otherwise the private server from RATEMEND_TEST_SERVER with the
 * path the server sees. The fixture script is read once per process.
 */
#include "tests/support/TestDb.h"

#include "form/Components.h"
#include "form/Statements.h"
#include "tests/support/BareClient.h"
#include "tests/support/HostMachine.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFiles.h"

#include <firebird/Interface.h>
#include <ibase.h>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace rm::test {

namespace fs = std::filesystem;
using namespace Firebird;

using bare::AddString;
using bare::Master;
using bare::Status;

namespace {

// The window's login and connection character set.
std::vector<unsigned char> BaseDpb() {
    return fb::AttachParameterBlock(ParamLines(sql::kDBParams));
}

IAttachment* Attach(const std::string& target) {
    Status st;
    const auto dpb = BaseDpb();
    IAttachment* att = Master()->getDispatcher()->attachDatabase(
        &st, target.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    st.Check("attach " + target);
    return att;
}

IAttachment* Create(const std::string& target, int dialect,
                    ForcedWrites forcedWrites = ForcedWrites::Off) {
    Status st;
    auto dpb = BaseDpb();
    // The dialect goes as a 4-byte little-endian number: dialect 3 gives 3, 0, 0, 0.
    dpb.insert(dpb.end(), {isc_dpb_sql_dialect, 4, static_cast<unsigned char>(dialect), 0, 0, 0});
    AddString(dpb, isc_dpb_set_db_charset, "UTF8");
    const unsigned char forced = forcedWrites == ForcedWrites::On ? 1 : 0;
    dpb.insert(dpb.end(), {isc_dpb_force_write, 1, forced});
    // The bytes 0x00, 0x20 read little-endian are 0x2000, which is 8192.
    dpb.insert(dpb.end(), {isc_dpb_page_size, 4, 0x00, 0x20, 0, 0});  // 8 KiB
    IAttachment* att = Master()->getDispatcher()->createDatabase(
        &st, target.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    st.Check("create " + target);
    return att;
}

void Detach(IAttachment* att) {
    Status st;
    att->detach(&st);
    st.Check("detach");
}

// A statement ends at a line whose last non-blank character is ";". A ";" earlier on a line does
// not split, so an EXECUTE BLOCK stays whole if its inner ";" are not at line ends. Text left
// after the last ";" becomes a final statement, and statements holding only blanks are dropped.
std::vector<std::string> SplitStatements(const std::string& sql) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(sql);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::string trimmed = line;
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) {
            trimmed.pop_back();
        }
        const auto first = trimmed.find_first_not_of(" \t");
        // Only whole lines that start with "--" are skipped; a "--" after code on the same line
        // stays in the statement.
        if (first != std::string::npos && trimmed.compare(first, 2, "--") == 0) {
            continue;
        }
        if (!trimmed.empty() && trimmed.back() == ';') {
            trimmed.pop_back();
            cur += trimmed;
            if (cur.find_first_not_of(" \t\r\n") != std::string::npos) {
                out.push_back(cur);
            }
            cur.clear();
        } else {
            // The untrimmed line goes in with its line break, so the statement keeps its layout.
            cur += line;
            cur += '\n';
        }
    }
    if (cur.find_first_not_of(" \t\r\n") != std::string::npos) {
        out.push_back(cur);
    }
    return out;
}

bool IsDdl(const std::string& stmt) {
    const auto first = stmt.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return false;
    }
    std::string word;
    // Only the leading letters count, lowercased: "CREATE TABLE" gives "create", while "execute
    // block" is not DDL.
    for (auto i = first; i < stmt.size() && std::isalpha(static_cast<unsigned char>(stmt[i]));
         ++i) {
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(stmt[i])));
    }
    return word == "create" || word == "alter" || word == "drop" || word == "recreate" ||
           word == "grant" || word == "revoke" || word == "comment";
}

// Runs the statements: plain statements share one transaction, each DDL statement is
// committed on its own so that the statements after it can use what it made.
void Run(IAttachment* att, const std::string& sql, int dialect) {
    Status st;
    ITransaction* tra = nullptr;
    // Does nothing when no transaction is open. Clearing tra makes the next statement start a new
    // transaction.
    auto commit = [&] {
        if (!tra) {
            return;
        }
        tra->commit(&st);
        st.Check("commit");
        tra = nullptr;
    };
    try {
        for (const auto& stmt : SplitStatements(sql)) {
            const bool ddl = IsDdl(stmt);
            // Work of the earlier plain statements is committed first, so the DDL statement runs
            // alone in its own transaction.
            if (ddl) {
                commit();
            }
            if (!tra) {
                tra = att->startTransaction(&st, 0, nullptr);
                st.Check("start transaction");
            }
            att->execute(&st, tra, 0, stmt.c_str(), static_cast<unsigned>(dialect), nullptr,
                         nullptr, nullptr, nullptr);
            st.Check(stmt);
            if (ddl) {
                commit();
            }
        }
        commit();
    } catch (...) {
        // The rollback's status is ignored, so the original exception is the one rethrown.
        if (tra) {
            Status rs;
            tra->rollback(&rs);
        }
        throw;
    }
}

int ProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(rmtest::PathOf(path), std::ios::binary);
    if (!f) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

std::string MakeTempDir(const std::string& tag) {
    // The process id plus a per-process counter keeps names apart across processes and calls. When
    // a folder already exists, create_directory returns false and the loop tries the next number.
    static std::atomic<int> counter{0};
    const fs::path base = fs::temp_directory_path() / "ratemend-tests";
    fs::create_directories(base);
    for (;;) {
        const fs::path dir = base / rmtest::PathOf(tag + "-" + std::to_string(ProcessId()) + "-" +
                                                   std::to_string(counter++));
        if (fs::create_directory(dir)) {
            return rmtest::Utf8(dir);
        }
    }
}

std::string FixtureSqlPath() {
    if (const std::string env = EnvOrEmpty("RATEMEND_FIXTURE_SQL"); !env.empty()) {
        // The variable holds the machine's path, which LocalPath turns into this process's name
        // for it.
        return LocalPath(env);
    }
    // From tests/support/TestDb.cpp, two parents up is tests, which gives
    // tests/fixtures/product.sql.
    return rmtest::Utf8(fs::path(__FILE__).parent_path().parent_path() / "fixtures" /
                        "product.sql");
}

void CreateEmptyDb(const std::string& target, int dialect) {
    Detach(Create(target, dialect));
}

void CreateProductDb(const std::string& path, const std::string& extraSql,
                     ForcedWrites forcedWrites) {
    // Static, so the file is read on the first call only. If that read throws, the next call tries
    // again.
    static const std::string schema = ReadFile(FixtureSqlPath());
    IAttachment* att = Create(LocalTarget(path), 3, forcedWrites);
    try {
        Run(att, schema, 3);
        Run(att, extraSql, 3);
    } catch (...) {
        // On failure the detach status is ignored so the run's exception is the one that
        // propagates.
        Status st;
        att->detach(&st);
        throw;
    }
    Detach(att);
}

void ExecSql(const std::string& target, const std::string& sql) {
    IAttachment* att = Attach(target);
    try {
        Run(att, sql, 3);
    } catch (...) {
        Status st;
        att->detach(&st);
        throw;
    }
    Detach(att);
}

std::string RefuseOneCommitOf(int item) {
    // The trigger runs at every commit. gen_id increments outside transactions, so the first
    // commit that sees the item at rate 20 gets 1 and is refused. A retried commit gets 2 and
    // passes.
    return "create sequence \"gRefused\";\n"
           "create exception \"eCommitRefused\" 'commit refused';\n"
           "create trigger \"trCommitGuard\" on transaction commit as begin "
           "if (exists(select 1 from \"dcItems\" where \"ItemID\" = " +
           std::to_string(item) +
           " and \"NdsID\" = 20)) then if (gen_id(\"gRefused\", 1) = 1) then exception "
           "\"eCommitRefused\"; end;\n";
}

std::string TestServer() {
    return EnvOrEmpty("RATEMEND_TEST_SERVER");
}

std::string ServerTarget(const std::string& path) {
    const std::string server = TestServer();
    if (server.empty()) {
        return {};
    }
    // For example "localhost/PORT" + ":" + the server's path of the file.
    return server + ":" + HostPath(path);
}

std::string LocalTarget(const std::string& path) {
    // True off Windows, where the engine opens the file itself.
    if (kEmbeddedEngine) {
        return path;
    }
    const std::string target = ServerTarget(path);
    if (target.empty()) {
        throw std::runtime_error("no private server (RATEMEND_TEST_SERVER) to reach " + path);
    }
    return target;
}

std::string LocalConnectLines(const std::string& path) {
    if (kEmbeddedEngine) {
        return "Database=" + path + "\n";
    }
    if (TestServer().empty()) {
        throw std::runtime_error("no private server (RATEMEND_TEST_SERVER) to reach " + path);
    }
    // The Database line takes the server's path of the file, not this process's.
    return "Server=" + TestServer() + "\nDatabase=" + HostPath(path) + "\n";
}

bool UseServerPortForDefault() {
    const std::string dir = EnvOrEmpty("RATEMEND_TEST_SERVER_DIR");
    if (dir.empty()) {
        return false;
    }
    // The result is whether setting FIREBIRD succeeded.
    return SetEnv("FIREBIRD", LocalPath(dir + "/client").c_str());
}

}  // namespace rm::test
