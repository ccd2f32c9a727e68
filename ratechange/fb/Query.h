// The update statement: prepared once per connection, its transaction started when needed and
// fully committed after each successful execution.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Database.h"
#include "Transaction.h"

namespace rm::fb {

namespace detail {
struct QueryImpl;
}

// A failed execution raises; nothing is committed or rolled back and the transaction stays
// active, so the next successful execution commits it.
class Query {
  public:
    Query(Database& db, Transaction& tr, std::string componentPath, std::string sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    const std::string& SQL() const;
    void SetParamInt(const std::string& name, std::int32_t value);
    void ExecQuery();
    // On by default. Off: a successful execution leaves its transaction open (tests use it to
    // hold a row locked from another attachment).
    void SetAutoCommit(bool on);

  private:
    std::unique_ptr<detail::QueryImpl> fImpl;
};

}  // namespace rm::fb
