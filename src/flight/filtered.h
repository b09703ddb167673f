// filtered.h -- the flight step's sums, products and quotients in plain double, each kept only when an
// error bound proves it equal to what the extended-precision expression gives.
//
// The extended expressions stay the definition. A double result is kept when every value within its
// bound rounds to the same float (or double) as the result itself: the extended value, lying within
// the bound, then rounds to it too. Otherwise the caller evaluates the extended expression. The
// software extended type of other processors costs several times more per operation than double,
// and with this most of a step's operations are never made in it; with the x87's own type the checks
// cost more than they save, and the double path is off unless a test turns it on. The derivations
// are in filtered.cpp. The checks (rounding mode, keeping a float or a double) serve the view's
// double path too (view/fastpoint.h).
#pragma once

#include <cstring>

#include "flight/vec3.h"

// True inside stepFlight while the double results may be used: the switch is on and the rounding is
// the default one (to nearest, subnormals kept, every exception masked). Set by beginFilteredStep,
// first in stepFlight, and cleared by endFilteredStep, last in it: outside a step (the view's
// lengths, the tests) every operation is made in extended precision.
extern bool filteredStep;
void beginFilteredStep();
void endFilteredStep();

// On: the double results where proven (the default with the software extended type); off: every
// operation in extended precision (the default with the x87's).
void setFilteredFlight(bool on);
// Multiplies the error bounds (1 by default): infinite sends every operation to the extended path, a
// tiny factor accepts results it has no right to. For the tests.
void setFlightBoundScale(double scale);
// Operations that kept the double result, and that fell back to the extended path.
struct FlightFilterCounts {
    long kept;
    long fellBack;
};
FlightFilterCounts flightFilterCounts();
void resetFlightFilterCounts();

// The default rounding, as the program starts: to nearest, no flushing of subnormals, every exception
// masked; on x86 in both the SSE control register and the x87 control word. For every double path
// (the flight step's and the view's), checked once a pass.
bool defaultRounding();
// The same for the double unit alone (the SSE control register on x86): for computations in double
// only, such as the view's sine, cosine and arctangent.
bool defaultDoubleRounding();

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

// True when s = a + b rounded is the exact sum (the error term of Knuth's two-sum is zero).
inline bool exactSum(double a, double b, double s) {
    const double bb = s - a;
    return (a - (s - bb)) + (b - bb) == 0;
}

// The step's operations in double: true, with the result, when it is proven to be the bits of the
// extended expression given; false when the caller must evaluate that expression. Each counts itself.
//   lengthSquared    double(x*x + y*y + z*z), the squares of the three floats summed in that order
//   crossComponent   float(a*b - c*d) of four floats
//   quotient         float(x / length) of a float and a double
//   product          float(f * g) of a float and a double
//   sum6             float(((((a + b) + c) + d) + e) + f) of six floats
//   sum2             float(a + b) of two floats
//   sumWithProduct   float(a + f * g) of two floats and a double
bool provenLengthSquared(const Vec3& v, double& out);
bool provenCrossComponent(float a, float b, float c, float d, float& out);
bool provenQuotient(float x, double length, float& out);
bool provenProduct(float f, double g, float& out);
bool provenSum6(float a, float b, float c, float d, float e, float f, float& out);
bool provenSum2(float a, float b, float& out);
bool provenSumWithProduct(float a, float f, double g, float& out);
