// The character encoding a test program runs with, as the program does on a desktop: UTF-8. On
// Linux the client library converts file names to and from the process's encoding (LC_CTYPE),
// fixed at its first use, so a test whose database names hold letters outside ASCII calls this
// before anything loads the library (at its start, as a static). On Windows a name marked as
// UTF-8 needs no locale.
#pragma once

#include <clocale>

namespace rm::test {

inline bool UseUtf8Locale() {
#ifdef _WIN32
    return true;
#else
    return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
#endif
}

}  // namespace rm::test
