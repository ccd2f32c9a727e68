// Text trimmed as the settings and the window trim names and paths: the characters of code 0 to 32
// taken off both ends (bytes below 0x80 only, so UTF-8 text stays whole).
#pragma once

#include <string>

namespace rm {

std::string TrimControl(const std::string& s);

}  // namespace rm
