// Named parameter references to positional placeholders, the text keeping its length.
#include "data/fb/ParameterText.h"

#include <algorithm>

namespace rm::fb {

namespace {

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

// The index after the end of what starts at i and is no parameter reference (a string literal
// with '' inside, a quoted name, a comment), or i when nothing of that kind starts there.
std::size_t SkipNonParameter(const std::string& sql, std::size_t i) {
    const std::size_t n = sql.size();
    const char c = sql[i];
    if (c == '\'') {
        ++i;
        while (i < n) {
            if (sql[i] == '\'') {
                if (i + 1 < n && sql[i + 1] == '\'') {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        }
        return i + 1;
    }
    if (c == '"') {
        const auto end = sql.find('"', i + 1);
        return end == std::string::npos ? n : end + 1;
    }
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
        const auto end = sql.find('\n', i);
        return end == std::string::npos ? n : end + 1;
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
        const auto end = sql.find("*/", i + 2);
        return end == std::string::npos ? n : end + 2;
    }
    return i;
}

// "?" at i, blanks up to end.
void Placeholder(std::string& sql, std::size_t i, std::size_t end) {
    sql[i] = '?';
    std::fill(sql.begin() + static_cast<std::ptrdiff_t>(i + 1),
              sql.begin() + static_cast<std::ptrdiff_t>(end), ' ');
}

}  // namespace

std::vector<std::string> PrepareParameterText(std::string& sql) {
    std::vector<std::string> names;
    const std::size_t n = sql.size();
    std::size_t i = 0;
    while (i < n) {
        if (const std::size_t next = SkipNonParameter(sql, i); next != i) {
            i = next;
        } else if (sql[i] == ':' && i + 1 < n && sql[i + 1] == '"') {
            const auto end = sql.find('"', i + 2);
            if (end == std::string::npos) {
                break;  // unterminated: left for the server to refuse
            }
            names.push_back(sql.substr(i + 2, end - i - 2));
            Placeholder(sql, i, end + 1);
            i = end + 1;
        } else if (sql[i] == ':' && i + 1 < n && IsNameChar(sql[i + 1]) &&
                   !(sql[i + 1] >= '0' && sql[i + 1] <= '9')) {
            std::size_t end = i + 1;
            while (end < n && IsNameChar(sql[end])) {
                ++end;
            }
            names.push_back(sql.substr(i + 1, end - i - 1));
            Placeholder(sql, i, end);
            i = end;
        } else {
            ++i;
        }
    }
    return names;
}

}  // namespace rm::fb
