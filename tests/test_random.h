// test_random.h -- the tests' small deterministic random generator (xorshift64*), so that a failure
// repeats.
#pragma once

#include <cmath>
#include <cstdint>

struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ull;
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }   // [0, 1)
    double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // A magnitude spread over many binary orders, with either sign.
    float wide(int lowExponent, int highExponent) {
        const double m = std::ldexp(1.0 + uniform(), static_cast<int>(between(lowExponent, highExponent)));
        return static_cast<float>(next() & 1 ? m : -m);
    }
};

