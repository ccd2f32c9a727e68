/*
 * Returns the text between the first and last bytes above 32; text made only of such low bytes
 * becomes empty.
 */
#include "settings/Trim.h"

namespace rm {

std::string TrimControl(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) {
        ++b;
    }
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) {
        --e;
    }
    return s.substr(b, e - b);
}

}  // namespace rm
