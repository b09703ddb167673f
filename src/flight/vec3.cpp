// vec3.cpp -- length, cross product and normalisation of the three-float vector.
//
// Every sum and product is carried in extended precision; a component is rounded to float only
// when it is stored, a length to double when it is returned. Inside a flight step the same values
// come from double arithmetic where that is proven to give them (filtered.h).
#include "flight/vec3.h"

#include <cmath>

#include "flight/filtered.h"
#include "flight/real.h"

double vecLengthSquared(const Vec3& v) {
    // The products of two floats are exact in extended precision; only the sum rounds, once to a double.
    double sumOfSquares;
    if (filteredStep && provenLengthSquared(v, sumOfSquares)) return sumOfSquares;
    return Extended(v.x) * v.x + Extended(v.y) * v.y + Extended(v.z) * v.z;
}

double vecLength(const Vec3& v) { return std::sqrt(vecLengthSquared(v)); }

void vecCross(const Vec3& a, const Vec3& b, Vec3& out) {
    if (filteredStep && provenCrossComponent(a.y, b.z, a.z, b.y, out.x) &&
        provenCrossComponent(a.z, b.x, a.x, b.z, out.y) && provenCrossComponent(a.x, b.y, a.y, b.x, out.z))
        return;
    out.x = static_cast<float>(Extended(a.y) * b.z - Extended(a.z) * b.y);
    out.y = static_cast<float>(Extended(a.z) * b.x - Extended(a.x) * b.z);
    out.z = static_cast<float>(Extended(a.x) * b.y - Extended(a.y) * b.x);
}

void vecNormalize(const Vec3& src, Vec3& dst) {
    // The length is taken before dst is written, and each component of src is read before the same
    // component of dst is stored, so dst may be src itself.
    const double length = vecLength(src);
    Vec3 proven;
    if (filteredStep && provenQuotient(src.x, length, proven.x) && provenQuotient(src.y, length, proven.y) &&
        provenQuotient(src.z, length, proven.z)) {
        dst = proven;
        return;
    }
    dst.x = static_cast<float>(Extended(src.x) / length);
    dst.y = static_cast<float>(Extended(src.y) / length);
    dst.z = static_cast<float>(Extended(src.z) / length);
}
