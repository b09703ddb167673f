// vec3.h -- the vector of every position, velocity, axis and model point, and its operations.
#pragma once

// Three 32-bit floats: every value stored into a component is rounded to float at that moment.
struct Vec3 {
    float x;
    float y;
    float z;
};

// The Euclidean length: x*x + y*y + z*z summed in that order in extended precision, rounded to a
// double for the square root.
double vecLength(const Vec3& v);
// The double under that square root (which keeps the order of two lengths, so comparisons may start here).
double vecLengthSquared(const Vec3& v);
// out = a cross b, written x, then y, then z: out must be a vector other than a and b.
void vecCross(const Vec3& a, const Vec3& b, Vec3& out);
// dst = src / its length (taken before dst is written, so dst may be src). A zero vector has no
// direction: its components come out as NaN, as the divisions give them.
void vecNormalize(const Vec3& src, Vec3& dst);
