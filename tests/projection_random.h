// projection_random.h -- random camera poses and scene points for the tests of the filtered projection.
#pragma once

#include <cmath>
#include <cstdint>

#include "flight/vec3.h"

// A small deterministic generator (xorshift64*), so that a failure repeats.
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

// The camera poses of flights: the airplane a few to a few hundred units out, above or just below
// the ice, now and then straight above the eye or at enormous distances.
inline Vec3 randomTarget(Random& r) {
    switch (r.next() % 8) {
    case 0: return Vec3{0, 0, r.wide(-3, 8)};
    case 1: return Vec3{r.wide(-10, 30), r.wide(-10, 30), r.wide(-10, 30)};
    default:
        return Vec3{static_cast<float>(r.between(-400, 400)), static_cast<float>(r.between(-400, 400)),
                    static_cast<float>(r.between(-3, 150))};
    }
}

// Points of the scene (scenery, the model placed near the target, the horizon's far point) and wild
// ones of every magnitude.
inline Vec3 randomPoint(Random& r, const Vec3& target) {
    switch (r.next() % 6) {
    case 0: return Vec3{r.wide(-30, 40), r.wide(-30, 40), r.wide(-30, 40)};
    case 1: return Vec3{static_cast<float>(r.between(-2000, 2000)), static_cast<float>(r.between(-2000, 2000)), -2};
    default:
        return Vec3{target.x + static_cast<float>(r.between(-6, 6)), target.y + static_cast<float>(r.between(-6, 6)),
                    target.z + static_cast<float>(r.between(-3, 3))};
    }
}
