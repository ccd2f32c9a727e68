// The goods list's filter text: "Field = integer", optionally in one pair of parentheses, or an
// empty text that shows every row.
#pragma once

#include <cstdint>
#include <string>

namespace rm {

struct FilterExpr {
    std::string field;  // "" for the filter that shows every row
    std::int64_t value = 0;
};

// Reads "Field = integer", optionally in one pair of parentheses, blanks anywhere between the
// tokens. False for anything else.
bool ParseFilter(const std::string& text, FilterExpr& out);

}  // namespace rm
