// What a test reads from or holds in a product database through another attachment of its own,
// opened as the window opens its: the goods of a rate, and an item held locked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "form/Components.h"
#include "form/Statements.h"

namespace rm::test {

// Ids of the goods of a rate, read straight from the database.
inline std::vector<std::int64_t> IdsOfRate(const std::string& target, std::int64_t ndsId) {
    fb::Database db("Test.Database");
    OpenAsTheWindow(db, target);
    fb::Transaction tr(db, "Test.Tr", ParamLines(sql::kTrReadParams));
    fb::Dataset ds(db, tr, "Test.ds",
                   "select \"ItemID\" from \"dcItems\" where \"NdsID\" = :\"NdsID\" "
                   "order by \"ItemID\"");
    ds.SetParamInt("NdsID", ndsId);
    ds.Open();
    std::vector<std::int64_t> ids;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ids.push_back(ds.FieldAsInteger("ItemID"));
    }
    ds.Close();
    tr.Rollback();
    db.Close();
    return ids;
}

// Another attachment that holds one item locked by an uncommitted update until Release.
class RowLock {
  public:
    RowLock(const std::string& target, int itemId) : fDb("Test.Other") {
        OpenAsTheWindow(fDb, target);
        fTr = std::make_unique<fb::Transaction>(fDb, "Test.Tr", ParamLines(sql::kTrWriteParams));
        fb::AutoCommitStatement hold(
            fDb, *fTr, "Test.Hold",
            "update \"dcItems\" set \"UnitID\" = 3 where \"ItemID\" = " + std::to_string(itemId));
        hold.SetAutoCommit(false);
        hold.ExecQuery();
    }
    ~RowLock() { Release(); }
    bool Held() const { return fTr && fTr->Active(); }
    void Release() {
        if (fTr && fTr->Active()) {
            fTr->Rollback();
        }
        fDb.Close();
    }

  private:
    fb::Database fDb;
    std::unique_ptr<fb::Transaction> fTr;
};

}  // namespace rm::test
