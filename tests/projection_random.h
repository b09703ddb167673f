// projection_random.h -- random camera poses and scene points for the tests of the view's fast path.
#pragma once

#include <cmath>
#include <cstdint>

#include "flight/vec3.h"
#include "test_random.h"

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

// Placed components the interval cannot decide but exactness can: sums to zero or to a small whole
// number, zero signs included. Each must equal the extended result bit for bit and keep the double one.
struct ExactPlacement {
    Vec3 model;
    float right, nose, up, centre;
};
inline const ExactPlacement exactPlacements[] = {
    {{0.5f, -0.25f, 0}, 0.5f, 1, 0, 0},     // 0.25 - 0.25: +0
    {{0, 0, 0}, -1, -1, -1, -0.0f},        // all zero products and a -0 centre
    {{-0.0f, 0, 0}, 1, 0, 0, -0.0f},       // -0 + 0 + 0 + -0
    {{1, 2, 3}, 0.5f, 0.25f, 1, -3.5f},    // 0.5 + 0.5 + 3 - 3.5 = +0.5
    {{3, 0, 0}, 1, 0, 0, -3},              // the airplane on the centre line
};
