// One product database as the console program works on it: the window's connection, statements
// and lists, read without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "form/Components.h"

namespace rm::cli {

struct RateRow {
    std::int64_t id = 0;
    std::string name;
    std::string tax;
    std::int64_t goods = 0;  // goods of this rate as the window lists them
};

struct GoodsRow {
    std::int64_t id = 0;
    std::string name;  // the full name, as the journal records it
    std::string group;
};

class ShopDatabase {
  public:
    // Connects as the window does. Throws the connection's error.
    explicit ShopDatabase(const std::string& target);
    ~ShopDatabase();
    ShopDatabase(const ShopDatabase&) = delete;
    ShopDatabase& operator=(const ShopDatabase&) = delete;

    // The rate list (the window's), with the number of goods of each when counted. A rate whose
    // key is not a whole number is refused, as the window refuses it.
    std::vector<RateRow> Rates(bool counted);
    // The goods of a rate, as the window lists them (item key 0 left out, goods without a group
    // left out). An item whose key is not a whole number is refused.
    std::vector<GoodsRow> GoodsOfRate(std::int64_t rate);
    // The item's rate now; false when there is no such item.
    bool RateOfItem(std::int64_t item, std::int64_t& rate);

    fb::AutoCommitStatement& Update() { return fData.qApplyNDS; }

  private:
    RatemendComponents fData;
    fb::Dataset fCounts;
    fb::Dataset fItemRate;
};

}  // namespace rm::cli
