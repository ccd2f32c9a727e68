// A statement that commits itself (the window's update statement): prepared once per connection,
// its transaction started when needed and fully committed after each successful execution.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/fb/Database.h"
#include "data/fb/Transaction.h"

namespace rm::fb {

namespace detail {
struct AutoCommitStatementImpl;
}

// A failed execution raises; nothing is committed or rolled back and the transaction stays
// active, so the next successful execution commits it. A failed commit is another matter: the
// transaction then holds the statement's work, so it is rolled back before the error is raised,
// and the next execution starts a transaction of its own.
class AutoCommitStatement {
  public:
    AutoCommitStatement(Database& db, Transaction& tr, std::string componentPath, std::string sql);
    ~AutoCommitStatement();
    AutoCommitStatement(const AutoCommitStatement&) = delete;
    AutoCommitStatement& operator=(const AutoCommitStatement&) = delete;
    const std::string& SQL() const;
    // Passed as a 64-bit integer: a value its column cannot hold is refused by the server.
    void SetParamInt(const std::string& name, std::int64_t value);
    void ExecQuery();
    // The last ExecQuery() raised from its commit: the statement had run. When the connection
    // went meanwhile, whether the commit reached the database cannot be known.
    bool CommitFailed() const;
    // The rows the last successful execution changed (0 when its condition matched none).
    std::uint64_t RowsAffected() const;
    // On by default. Off: a successful execution leaves its transaction open (tests use it to
    // hold a row locked from another attachment).
    void SetAutoCommit(bool on);
    // The most rows one execution may change (0: no limit). An execution that changed more is
    // rolled back and raises EDatabaseError: nothing of it is committed.
    void SetRowLimit(std::uint64_t rows);

  private:
    std::unique_ptr<detail::AutoCommitStatementImpl> fImpl;
};

}  // namespace rm::fb
