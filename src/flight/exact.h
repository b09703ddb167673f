// exact.h -- exact arithmetic in plain double, for every double path of the flight and the view.
//
// The error-free sums and products (the exact result as a rounded value and its remainder), a double
// cut into halves whose products are exact, the checks that keep a double result as the float or
// double that the extended expression gives, the rounding-mode checks every double path makes first,
// and the extended quotient and sum rounded to a double, formed in double where that gives the same
// bits. Used by the flight step's double path (filtered.*), the trig (realmath.cpp), the camera
// (view/camera.cpp) and the projection's fast paths (view/fastpoint.cpp, view/fastlanes.cpp, whose
// lanes repeat keepFloat and exactSum operation for operation). Every form here holds while nothing
// overflows, with rounding to nearest and no flushing of subnormals (defaultRounding says so).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// A value hi + lo; as a result of the sums and products below, |lo| <= half a unit in the last place of
// hi (about 106 bits).
struct DoubleDouble {
    double hi, lo;
};

// The exact sum of two doubles (Knuth's two-sum).
constexpr DoubleDouble twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// The exact sum when |a| >= |b| (Dekker).
constexpr DoubleDouble quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// The exact product of two doubles, without a fused multiply-add (Dekker's splitting).
constexpr DoubleDouble twoProduct(double a, double b) {
    constexpr double splitter = 134217729.0;   // 2^27 + 1
    const double ca = splitter * a, cb = splitter * b;
    const double aHi = ca - (ca - a), aLo = a - aHi;
    const double bHi = cb - (cb - b), bLo = b - bHi;
    const double p = a * b;
    return {p, ((aHi * bHi - p) + aHi * bLo + aLo * bHi) + aLo * bLo};
}

// True when s = a + b rounded is the exact sum (the remainder of twoSum is zero).
inline bool exactSum(double a, double b, double s) {
    const double bb = s - a;
    return (a - (s - bb)) + (b - bb) == 0;
}

// v cut into a high part of 26 bits (the significand's low 27 bits cleared) and the exact rest, of 27
// bits at most and below 2^-25 |v|: the products of such parts are exact, but for low times low (54 bits).
inline void cutInHalves(double v, double& high, double& low) {
    high = __builtin_bit_cast(double, __builtin_bit_cast(std::uint64_t, v) & ~std::uint64_t{0x7FFFFFF});
    low = v - high;
}

// v kept as the float it rounds to, when every value within bound of v rounds to that float and none
// of them is zero or of the other sign (so the sign of a zero never depends on the path taken). The
// float is rounded from v itself, which lies between the two ends: what comes next need not wait for
// the check.
inline bool keepFloat(double v, double bound, float& out) {
    out = static_cast<float>(v);
    const double lo = v - bound, hi = v + bound;
    if (!(lo > 0 || hi < 0)) return false;   // straddles zero, or NaN
    const float a = static_cast<float>(lo), b = static_cast<float>(hi);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// hi + lo kept as the double it rounds to, when every value within bound of it rounds to that double
// (rounded from hi + lo itself, as keepFloat does).
inline bool keepDouble(double hi, double lo, double bound, double& out) {
    out = hi + lo;
    const double up = hi + (lo + bound), down = hi + (lo - bound);
    return up == down;   // false for NaN too
}

// Rounding to the extended format and then to a double gives the value rounded once to a double, but
// where the first rounding lands on a halfway point between two doubles that the value is not. Given a
// double h and the remainder of the value beyond it (rest / scale, h being the value rounded once),
// false where that can happen: the remainder within 2^-10 of half the spacing of doubles beside h (an
// extended last place is 2^-11 of it), unless it is exactly half and the remainder exact (halfwayAllowed:
// the extended format then holds the halfway point itself, and both round it to the even neighbour).
// Also false at powers of two, where the spacing changes, and for zero, NaN, infinities and
// subnormals. For values from 2^-300 to 2^300 and their remainders, no product overflows.
inline bool roundedOnceAsTwice(double h, double rest, double scale, bool halfwayAllowed) {
    const double magnitude = std::fabs(h);
    const double power = __builtin_bit_cast(double, __builtin_bit_cast(std::uint64_t, magnitude) & 0x7FF0000000000000);
    const double r = std::fabs(rest), half = std::fabs(scale) * power * 0x1p-53;
    return (magnitude != power) & ((r < half - std::fabs(scale) * power * 0x1p-62) | (halfwayAllowed & (r == half)));
}

// The default rounding, as the program starts: to nearest, no flushing of subnormals, every exception
// masked; on x86 in both the SSE control register and the x87 control word. For every double path
// (the flight step's and the view's), checked once a pass.
bool defaultRounding();
// The same for the double unit alone (the SSE control register on x86): for computations in double
// only, such as the view's sine, cosine and arctangent.
bool defaultDoubleRounding();

// The extended operations rounded to a double, in double arithmetic where that gives the same bits:
// static_cast<double>(Extended{v} / u) for floats u != 0 and v, and static_cast<double>(Extended{a} + b)
// for doubles below 2^300. The double forms hold in the default rounding alone: checkExtendedRounding
// looks at it (aimCamera, once a pass), and until a look finds the default again both take the
// extended operation. The program starts in the default.
void checkExtendedRounding();
double extendedQuotientRounded(double v, double u);
double extendedSumRounded(double a, double b);
