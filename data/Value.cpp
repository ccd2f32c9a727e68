// Reading field values as integers and as text, as the datasets and the goods list do.
#include "data/Value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace rm {

namespace {

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Decimal text with an optional sign, blanks around it allowed; false when it is not such text
// or does not fit 64 bits.
bool ParseInt64(std::string_view text, std::int64_t& out) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && IsBlank(text[b])) {
        ++b;
    }
    while (e > b && IsBlank(text[e - 1])) {
        --e;
    }
    if (b < e && text[b] == '+') {
        ++b;  // from_chars takes a minus sign only
        if (b < e && text[b] == '-') {
            return false;
        }
    }
    const char* first = text.data() + b;
    const char* last = text.data() + e;
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last && first != last;
}

std::int64_t TextAsInt64(std::string_view text) {
    std::int64_t result = 0;
    return ParseInt64(text, result) ? result : 0;
}

// 2^63 is exactly representable; anything at or beyond it does not fit.
constexpr double kInt64Limit = 9223372036854775808.0;

std::int64_t DoubleAsInt64(double d) {
    if (std::isnan(d)) {
        return 0;
    }
    if (d >= kInt64Limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (d < -kInt64Limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(d);  // truncates toward zero
}

// Beyond 2^53 a double no longer holds every whole number: such a value may be another key
// rounded.
constexpr double kExactDoubleLimit = 9007199254740992.0;

}  // namespace

ValueView ViewOf(const Value& v) {
    switch (v.index()) {
        case 1:
            return std::get<std::int64_t>(v);
        case 2:
            return std::get<double>(v);
        case 3:
            return std::string_view(std::get<std::string>(v));
        default:
            return {};
    }
}

Value ValueOf(const ValueView& v) {
    switch (v.index()) {
        case 1:
            return std::get<std::int64_t>(v);
        case 2:
            return std::get<double>(v);
        case 3:
            return std::string(std::get<std::string_view>(v));
        default:
            return {};
    }
}

std::int64_t ValueAsInt64(const ValueView& v) {
    switch (v.index()) {
        case 1:
            return std::get<std::int64_t>(v);
        case 2:
            return DoubleAsInt64(std::get<double>(v));
        case 3:
            return TextAsInt64(std::get<std::string_view>(v));
        default:
            return 0;
    }
}

bool ExactInt64(const ValueView& v, std::int64_t& out) {
    switch (v.index()) {
        case 1:
            out = std::get<std::int64_t>(v);
            return true;
        case 2: {
            const double d = std::get<double>(v);
            if (!(d >= -kExactDoubleLimit && d <= kExactDoubleLimit) || std::trunc(d) != d) {
                return false;
            }
            out = static_cast<std::int64_t>(d);
            return true;
        }
        case 3:
            return ParseInt64(std::get<std::string_view>(v), out);
        default:
            return false;
    }
}

std::int64_t ValueAsInt64(const Value& v) {
    return ValueAsInt64(ViewOf(v));
}

std::string ValueAsString(const ValueView& v) {
    char buf[64];
    switch (v.index()) {
        case 1: {
            auto r = std::to_chars(buf, buf + sizeof buf, std::get<std::int64_t>(v));
            return std::string(buf, r.ptr);
        }
        case 2: {
            // 15 significant digits: what a double holds reliably, so 0.1 + 0.2 reads "0.3".
            auto r = std::to_chars(buf, buf + sizeof buf, std::get<double>(v),
                                   std::chars_format::general, 15);
            return std::string(buf, r.ptr);
        }
        case 3:
            return std::string(std::get<std::string_view>(v));
        default:
            return std::string();
    }
}

std::string ValueAsString(const Value& v) {
    if (const auto* text = std::get_if<std::string>(&v)) {
        return *text;
    }
    return ValueAsString(ViewOf(v));
}

}  // namespace rm
