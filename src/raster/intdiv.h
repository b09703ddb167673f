// intdiv.h -- integer division rounded down, for the edge steppers of the rasterizer and the dirty-part
// tracker.
#pragma once

#include <cstdint>

// The floor quotient and remainder: num = q den + r with 0 <= r < den, for den > 0.
inline void floorDivide(std::int64_t num, std::int64_t den, std::int64_t& q, std::int64_t& r) {
    q = num / den;
    r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
}
