// A transaction of a connection, started with a fixed list of parameter lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/fb/Database.h"

namespace rm::fb {

namespace detail {
struct TransactionImpl;
}

class Transaction {
  public:
    // params: the parameter lines, e.g. {"read","nowait","rec_version","read_committed"}; they
    // map to isc_tpb_version3 followed by one byte each, in order.
    Transaction(Database& db, std::string componentPath, std::vector<std::string> params);
    ~Transaction();  // rolls back when active; never throws
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    const std::vector<std::string>& TRParams() const;
    // Raises EDatabaseError on a line that names no transaction parameter.
    std::vector<std::uint8_t> ParameterBlock() const;
    bool Active() const;
    void StartTransaction();  // when not active
    void Commit();            // full commit: ends the transaction; a failure leaves it active
    void Rollback();          // ends the transaction; a failure leaves it active

  private:
    friend struct detail::Access;
    std::unique_ptr<detail::TransactionImpl> fImpl;
};

}  // namespace rm::fb
