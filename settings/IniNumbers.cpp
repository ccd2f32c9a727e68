// Numbers in settings files: the integer rule (decimal, or hexadecimal after "$" or "0x", a 32-bit
// pattern) and the number rule (the workstation's decimal separator, no group separators), both
// independent of the process's locale.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "settings/IniText.h"

namespace rm::ini {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

bool ParseInt32(std::string_view text, std::int32_t& out) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size()) {
        return false;  // no digits
    }
    std::uint64_t v = 0;
    if (hex) {
        for (; i < text.size(); ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0) {
                return false;
            }
            v = v * 16 + static_cast<unsigned>(d);
            if (v > 0xFFFFFFFFull) {
                return false;
            }
        }
        // A 32-bit pattern; the sign negates the pattern's value.
        std::uint32_t bits = static_cast<std::uint32_t>(v);
        if (negative) {
            bits = 0u - bits;
        }
        out = static_cast<std::int32_t>(bits);
        return true;
    }
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) {
            return false;
        }
        v = v * 10 + static_cast<unsigned>(text[i] - '0');
        if (v > limit) {
            return false;
        }
    }
    out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v))
                   : static_cast<std::int32_t>(v);
    return true;
}

bool ParseNumber(std::string_view text, std::string_view separator, double& out) {
    if (separator.empty()) {
        separator = ".";
    }
    const std::string_view t = TrimBlanks(text);
    // Checked here by hand and rewritten with ".", so that the conversion below does not depend
    // on the process's locale.
    std::string norm;
    norm.reserve(t.size() + 1);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        norm += t[i++];
    }
    std::size_t digits = 0;
    while (i < t.size() && IsDigit(t[i])) {
        norm += t[i++];
        ++digits;
    }
    if (t.substr(i, separator.size()) == separator) {
        i += separator.size();
        norm += '.';
        while (i < t.size() && IsDigit(t[i])) {
            norm += t[i++];
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        norm += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            norm += t[i++];
        }
        std::size_t expDigits = 0;
        while (i < t.size() && IsDigit(t[i])) {
            norm += t[i++];
            ++expDigits;
        }
        if (expDigits == 0) {
            return false;
        }
    }
    if (i != t.size()) {
        return false;
    }

    // from_chars reads the C form whatever the process's locale; it takes no "+".
    const char* first = norm.data() + (norm[0] == '+' ? 1 : 0);
    double v = 0;
    const auto [end, ec] = std::from_chars(first, norm.data() + norm.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large is beyond its range.
        const auto e = norm.find('e');
        if (e == std::string::npos || norm[e + 1] != '-') {
            return false;
        }
        v = norm[0] == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc() || end != norm.data() + norm.size()) {
        return false;
    }
    out = v;
    return true;
}

}  // namespace rm::ini
