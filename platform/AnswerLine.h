// A line of the operator's answer, read a byte at a time: the same on every system.
#pragma once

#include <string>

namespace rm::platform {

// Adds a byte of the answer to line; true when the byte ends the line (the line then holds the
// answer without its end, and without a carriage return before it).
inline bool TakeAnswerByte(std::string& line, char c) {
    if (c != '\n') {
        line += c;
        return false;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

}  // namespace rm::platform
