// A transaction: its parameter block from the parameter lines, start, commit and rollback. An
// active transaction is rolled back when its connection closes or the object goes.
#include "data/fb/Transaction.h"

#include <algorithm>
#include <map>

#include "data/fb/internal/Impl.h"

namespace rm::fb {

using namespace Firebird;
using detail::TransactionImpl;

namespace detail {

namespace {

// isc_tpb_version3, then the item of each parameter line, in order.
std::vector<std::uint8_t> ParameterBlockOf(const std::vector<std::string>& lines,
                                           const std::string& componentPath) {
    // Lookup is by exact text and case-sensitive; for example {"read","nowait"} yields the block
    // {isc_tpb_version3, isc_tpb_read, isc_tpb_nowait}, three bytes.
    static const std::map<std::string, std::uint8_t> kItems = {
        {"consistency", isc_tpb_consistency},
        {"concurrency", isc_tpb_concurrency},
        {"shared", isc_tpb_shared},
        {"protected", isc_tpb_protected},
        {"exclusive", isc_tpb_exclusive},
        {"wait", isc_tpb_wait},
        {"nowait", isc_tpb_nowait},
        {"read", isc_tpb_read},
        {"write", isc_tpb_write},
        {"lock_read", isc_tpb_lock_read},
        {"lock_write", isc_tpb_lock_write},
        {"verb_time", isc_tpb_verb_time},
        {"commit_time", isc_tpb_commit_time},
        {"ignore_limbo", isc_tpb_ignore_limbo},
        {"read_committed", isc_tpb_read_committed},
        {"autocommit", isc_tpb_autocommit},
        {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version},
        {"restart_requests", isc_tpb_restart_requests},
        {"no_auto_undo", isc_tpb_no_auto_undo},
    };
    // The version byte always leads, so an empty list yields a block of that one byte.
    std::vector<std::uint8_t> tpb{isc_tpb_version3};
    for (const auto& p : lines) {
        auto it = kItems.find(p);
        if (it == kItems.end()) {
            RaiseDatabaseError(componentPath, "Unknown transaction parameter \"" + p + "\"");
        }
        tpb.push_back(it->second);
    }
    return tpb;
}

}  // namespace

TransactionImpl::TransactionImpl(Database& database, std::string path,
                                 std::vector<std::string> lines)
    : db(&Access::Of(database)), componentPath(std::move(path)), params(std::move(lines)) {
    // Registered so that closing the connection can reach and roll back this transaction.
    db->transactions.push_back(this);
}

TransactionImpl::~TransactionImpl() {
    // A null db means the connection object is gone: there is no list to leave and nothing to roll
    // back.
    if (!db) {
        return;
    }
    // Rolled back while still registered, before leaving the connection's list.
    RollbackQuietly();
    auto& list = db->transactions;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TransactionImpl::Start() {
    // An already active transaction is kept as it is, so Start may be called before every request.
    if (tra) {
        return;
    }
    if (!db || !db->Connected()) {
        RaiseDatabaseError(componentPath, "Database not connected");
    }
    if (tpb.empty()) {
        // Built once and kept for later starts; when it throws, tpb stays empty and the next Start
        // builds it again.
        tpb = ParameterBlockOf(params, componentPath);  // an unknown line is refused here
    }
    auto st = db->StatusFor(componentPath);
    // A failing call raises through the status and leaves tra empty, so the transaction is still
    // not active.
    tra = Ref<ITransaction>(
        db->att->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data()));
}

// Commit or rollback; either ends the transaction. A failure leaves it active.
void TransactionImpl::End(bool commit) {
    if (!tra) {
        RaiseDatabaseError(componentPath, "Transaction is not active");
    }
    auto st = db->StatusFor(componentPath);
    if (commit) {
        // If commit or rollback raises, Ended below is not reached and tra stays set: the
        // transaction is still active.
        tra->commit(&st);
    } else {
        tra->rollback(&st);
    }
    // Forgets the pointer without releasing it, because the successful call has already released
    // the interface.
    tra.Ended();
}

void TransactionImpl::CommitRollingBackOnFailure() {
    try {
        End(true);
    } catch (...) {
        // The rollback cannot throw, so the commit's own error is what is rethrown.
        RollbackQuietly();
        throw;
    }
}

void TransactionImpl::RollbackQuietly() noexcept {
    if (!tra) {
        return;
    }
    auto st = db->StatusFor(componentPath);
    // On failure EndQuietly drops the reference, so tra is empty either way and the destructor
    // never throws.
    EndQuietly(tra, [&st](ITransaction* t) { t->rollback(&st); });
}

}  // namespace detail

Transaction::Transaction(Database& db, std::string componentPath, std::vector<std::string> params)
    : fImpl(std::make_unique<TransactionImpl>(db, std::move(componentPath), std::move(params))) {}

Transaction::~Transaction() = default;

const std::vector<std::string>& Transaction::TRParams() const {
    return fImpl->params;
}

bool Transaction::Active() const {
    // Active exactly while the implementation holds a transaction interface.
    return static_cast<bool>(fImpl->tra);
}

std::vector<std::uint8_t> Transaction::ParameterBlock() const {
    // Built fresh on each call, without touching the kept tpb; an unknown line raises
    // EDatabaseError here as in Start.
    return detail::ParameterBlockOf(fImpl->params, fImpl->componentPath);
}

void Transaction::StartTransaction() {
    fImpl->Start();
}

void Transaction::Commit() {
    // Unlike CommitRollingBackOnFailure, a failed commit here leaves the transaction active for
    // the caller to retry or roll back.
    fImpl->End(true);
}

void Transaction::Rollback() {
    fImpl->End(false);
}

}  // namespace rm::fb
