// Integers kept in the narrowest width that holds them (1, 2, 4 or 8 bytes): the width a value
// needs, and reading and writing a value of a width. The row store's own helpers.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace rm::cells {

// The smallest width whose signed range holds x: 127 gives 1, 128 gives 2, -129 gives 2, 40000
// gives 4, and 2^31 gives 8.
inline unsigned WidthFor(std::int64_t x) {
    if (x >= std::numeric_limits<std::int8_t>::min() &&
        x <= std::numeric_limits<std::int8_t>::max()) {
        return 1;
    }
    if (x >= std::numeric_limits<std::int16_t>::min() &&
        x <= std::numeric_limits<std::int16_t>::max()) {
        return 2;
    }
    if (x >= std::numeric_limits<std::int32_t>::min() &&
        x <= std::numeric_limits<std::int32_t>::max()) {
        return 4;
    }
    return 8;
}

// memcpy reads the bytes at any alignment in host byte order, and every value comes back
// sign-extended, so a byte 0xFF at width 1 reads as -1. Any width other than 1, 2 or 4 reads 8
// bytes.
inline std::int64_t ReadInt(const unsigned char* p, unsigned width) {
    switch (width) {
        case 1:
            return static_cast<std::int8_t>(*p);
        case 2: {
            std::int16_t x;
            std::memcpy(&x, p, sizeof x);
            return x;
        }
        case 4: {
            std::int32_t x;
            std::memcpy(&x, p, sizeof x);
            return x;
        }
        default: {
            std::int64_t x;
            std::memcpy(&x, p, sizeof x);
            return x;
        }
    }
}

// Only the low bytes of x are stored, so the width must come from WidthFor. For example, 300
// written at width 1 reads back as 44. Widths other than 1, 2 or 4 write 8 bytes.
inline void WriteInt(unsigned char* p, unsigned width, std::int64_t x) {
    switch (width) {
        case 1:
            *p = static_cast<unsigned char>(static_cast<std::int8_t>(x));
            break;
        case 2: {
            const auto v = static_cast<std::int16_t>(x);
            std::memcpy(p, &v, sizeof v);
            break;
        }
        case 4: {
            const auto v = static_cast<std::int32_t>(x);
            std::memcpy(p, &v, sizeof v);
            break;
        }
        default:
            std::memcpy(p, &x, sizeof x);
            break;
    }
}

}  // namespace rm::cells
