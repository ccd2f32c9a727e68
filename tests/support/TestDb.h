// Test support: fresh product databases made from the fixture script, and targets for the
// private test server.
//
// A database file is named by its path in this process. On Linux the tests open it directly,
// through the embedded engine. The Windows build's tests run under Wine, where the engine does
// not run: there every database is made and opened through the private server, which finds the
// file by its Linux path (HostMachine.h).
#pragma once

#include <string>

namespace rm::test {

// Whether this process opens a database file directly, through the embedded engine.
#ifdef _WIN32
inline constexpr bool kEmbeddedEngine = false;
#else
inline constexpr bool kEmbeddedEngine = true;
#endif

// A new empty folder under the system temp dir, unique per call (UTF-8; the tag may hold any
// letters).
std::string MakeTempDir(const std::string& tag);

// Whether the engine writes every page through to the disk before a commit returns. A product
// database has them on (Firebird's default); test data need no synchronous writes.
enum class ForcedWrites { Off, On };

// Creates a fresh product database (the three tables of the fixture script, dialect 3,
// UTF8) at `path` and runs `extraSql` (statements separated by ";" at line ends) in it.
// Works through LocalTarget(path). Throws std::runtime_error on failure.
void CreateProductDb(const std::string& path, const std::string& extraSql = "",
                     ForcedWrites forcedWrites = ForcedWrites::Off);

// Creates an empty UTF8 database of the given SQL dialect at `target` (a local path or a
// server target) without the fixture tables. Throws std::runtime_error on failure.
void CreateEmptyDb(const std::string& target, int dialect = 3);

// Runs SQL statements (";"-separated) on an existing database, committing at the end.
// A statement that itself holds ";" (EXECUTE BLOCK) must not end a line with it.
void ExecSql(const std::string& target, const std::string& sql);

// The private test server, "localhost/PORT" (RATEMEND_TEST_SERVER); empty when not set.
std::string TestServer();

// SQL that makes the database refuse one commit: the first that would make the move of `item`
// to rate 20 durable (a full disk or a commit-time constraint does the same). The sequence counts
// outside every transaction, so only that one commit is refused. For ExecSql.
std::string RefuseOneCommitOf(int item);

// "localhost/PORT:path" for the private test server (TestServer()), with the server's path of
// the file (HostPath). Empty when the variable is not set.
std::string ServerTarget(const std::string& path);

// How the tests reach the database file at `path` unless they say otherwise: the path itself
// (the embedded engine), or where that cannot run ServerTarget(path). Throws std::runtime_error
// when neither is there.
std::string LocalTarget(const std::string& path);

// The lines of section [Connect] of the settings file that make the window reach the file at
// `path` as LocalTarget does: "Database=path", or "Server=localhost/PORT" and "Database=" the
// server's path. Each line ends with "\n".
std::string LocalConnectLines(const std::string& path);

// Makes a plain "host:path" target (default port) reach the private test server: points the
// client library of this process at the server's client configuration (env FIREBIRD, the folder
// RATEMEND_TEST_SERVER_DIR/client as this process names it).
// Must be called before the process loads the client library (before any connection or
// database of this file is made). Returns false when RATEMEND_TEST_SERVER_DIR is not set.
bool UseServerPortForDefault();

// The path of the fixture script (RATEMEND_FIXTURE_SQL, or the source tree's copy).
std::string FixtureSqlPath();

}  // namespace rm::test
