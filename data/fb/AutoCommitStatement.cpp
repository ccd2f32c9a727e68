// The update statement: each execution starts its transaction when needed, runs the prepared
// statement with the bound parameters and, when it succeeded, commits fully.
#include "data/fb/AutoCommitStatement.h"

#include "data/fb/internal/Impl.h"

namespace rm::fb {

using namespace Firebird;
using detail::AutoCommitStatementImpl;
using detail::RaiseDatabaseError;

// Runs one update statement through an implementation object that holds the prepared statement,
// its parameters, the transaction and the outcome of the last execution. ExecQuery starts the
// transaction when needed, executes, checks the changed row count against the limit, and commits
// when auto-commit is on. RowsAffected and CommitFailed report on the last ExecQuery call, so they
// are read after it.
AutoCommitStatement::AutoCommitStatement(Database& db, Transaction& tr, std::string componentPath,
                                         std::string sql)
    : fImpl(std::make_unique<AutoCommitStatementImpl>(db, tr, std::move(componentPath),
                                                      std::move(sql))) {}

AutoCommitStatement::~AutoCommitStatement() = default;

const std::string& AutoCommitStatement::SQL() const {
    return fImpl->text;
}

void AutoCommitStatement::SetParamInt(const std::string& name, std::int64_t value) {
    fImpl->SetParam(name, value);
}

void AutoCommitStatement::ExecQuery() {
    auto& q = *fImpl;
    // Reset first, so a call that throws before the end reports 0 rows and, unless its commit
    // failed, no commit failure.
    q.commitFailed = false;
    q.rowsAffected = 0;
    ITransaction* tra = q.Begin();
    auto st = q.db->StatusFor(q.componentPath);
    // A failure goes to the caller with the transaction left as it is.
    q.prepared.stmt->execute(&st, tra, q.prepared.inMeta.Get(), q.prepared.InData(), nullptr,
                             nullptr);
    const std::uint64_t rows = q.prepared.stmt->getAffectedRecords(&st);
    // With a limit of 1 and 3 rows changed, the transaction is rolled back and the call raises,
    // leaving RowsAffected at 0.
    if (q.rowLimit != 0 && rows > q.rowLimit) {
        q.tr->RollbackQuietly();
        RaiseDatabaseError(q.componentPath,
                           "изменение отменено: затронуто строк: " + std::to_string(rows) +
                               ", а допустимо не больше " + std::to_string(q.rowLimit));
    }
    if (q.autoCommit) {
        try {
            q.tr->CommitRollingBackOnFailure();
        } catch (...) {
            q.commitFailed = true;
            throw;
        }
    }
    // Set only after the commit succeeds, or, with auto-commit off, after the execution.
    q.rowsAffected = rows;
}

std::uint64_t AutoCommitStatement::RowsAffected() const {
    return fImpl->rowsAffected;
}

bool AutoCommitStatement::CommitFailed() const {
    return fImpl->commitFailed;
}

void AutoCommitStatement::SetAutoCommit(bool on) {
    fImpl->autoCommit = on;
}

void AutoCommitStatement::SetRowLimit(std::uint64_t rows) {
    fImpl->rowLimit = rows;
}

}  // namespace rm::fb
