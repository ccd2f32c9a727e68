// Reading the goods list's filter text.
#include "goodslist/FilterText.h"

#include <charconv>
#include <utility>

namespace rm {

namespace {

// Only these four count as blanks between tokens; any other character, a non-breaking space
// included, ends the parse with a failure.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Name characters are ASCII only, so a field name with a Cyrillic letter is rejected at once.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool ParseFilter(const std::string& text, FilterExpr& out) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && IsBlank(text[i])) {
            ++i;
        }
    };
    skipBlanks();
    // An empty or all-blank text succeeds with an empty field, which means that every row is
    // shown.
    if (i == n) {
        out = FilterExpr{};
        return true;
    }
    bool paren = false;
    if (text[i] == '(') {
        paren = true;
        ++i;
        skipBlanks();
    }
    const std::size_t nameStart = i;
    while (i < n && IsNameChar(text[i])) {
        ++i;
    }
    // The name must exist and must not start with a digit, so "1A = 2" and "= 2" both fail.
    if (i == nameStart || (text[nameStart] >= '0' && text[nameStart] <= '9')) {
        return false;
    }
    std::string field = text.substr(nameStart, i - nameStart);
    skipBlanks();
    if (i == n || text[i] != '=') {
        return false;
    }
    ++i;
    skipBlanks();
    const std::size_t numStart = i;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    const char* first = text.data() + numStart;
    const char* last = text.data() + i;
    // A lone "+" leaves first equal to last, and from_chars then fails, so "A = +" is rejected; "A
    // = -5" goes to from_chars with its minus sign.
    if (first < last && *first == '+') {
        ++first;  // from_chars takes a minus sign only
    }
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // A value beyond the 64-bit range, such as twenty nines, gives result_out_of_range and fails.
    if (ec != std::errc() || ptr != last) {
        return false;  // no digits, or out of range
    }
    skipBlanks();
    if (paren) {
        if (i == n || text[i] != ')') {
            return false;
        }
        ++i;
        skipBlanks();
    }
    // Trailing text fails, so "A = 1)" without an opening parenthesis is refused.
    if (i != n) {
        return false;
    }
    // `out` is written only on success and keeps its old value on every failure.
    out.field = std::move(field);
    out.value = value;
    return true;
}

}  // namespace rm
