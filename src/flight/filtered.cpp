// filtered.cpp -- the flight step's operations in double, with the bounds that prove them.
//
// Notation: u = 2^-53 is the unit roundoff of double, e = 2^-64 that of the extended format. With
// rounding to nearest every operation gives its exact result times (1 + delta), |delta| <= u (double)
// or <= e (extended), while nothing overflows and nothing falls below the normal range; each function
// below says why its values stay there or checks it. A result r is kept through keepFloat (or
// keepDouble) with a bound b on |r - E|, E the extended result before its last rounding to float (or
// double): the two ends r -/+ b are formed in double, each with one more rounding, and kept when both
// round alike; rounding is monotonic, so E, lying between them, rounds the same way. Every bound below
// exceeds the distance it must cover by a factor of three or more, which also covers the rounding of
// the bound itself and of the two ends.
//
// Products of two floats are exact in double and in extended (48 significant bits); a nonzero one is
// at least 2^-298 and below 2^256. Sums and differences of such values, and of floats, are multiples
// of 2^-298 (2^-149 for floats): a nonzero one is a normal double, and where one is too small to round
// it is exact. A double computation in which no operation rounded gives the exact value, which the
// extended computation, wider, gives too, zeros with the same signs: the two follow the same rules
// for the sign of a zero sum or product. The sums use that where their interval cannot decide (near
// zero).
#include "flight/filtered.h"

#include <cmath>
#include <limits>

#include "flight/exact.h"
#include "flight/real.h"

bool filteredStep = false;

namespace {

double flightBoundScale = 1.0;
FlightFilterCounts flightCounts = {0, 0};

constexpr double doubleRoundoff = 0x1p-53;     // u
constexpr double extendedRoundoff = 0x1p-64;   // e
constexpr double smallestProduct = 0x1p-1000;  // below this a product of a float and a double may be subnormal

// On where the extended type is the software one. The x87's own operations are quicker than the
// double path with its checks (a step is one long chain of dependent operations), so there it is off
// unless a test turns it on.
bool enabled = !AEROVANT_EXTENDED_IS_NATIVE;

bool exactShortcutsAllowed() { return flightBoundScale < std::numeric_limits<double>::infinity(); }

bool kept(bool ok) {
    ++(ok ? flightCounts.kept : flightCounts.fellBack);
    return ok;
}

}  // namespace

void beginFilteredStep() { filteredStep = enabled && defaultRounding(); }
void endFilteredStep() { filteredStep = false; }
void setFilteredFlight(bool on) { enabled = on; }
void setFlightBoundScale(double scale) { flightBoundScale = scale; }
FlightFilterCounts flightFilterCounts() { return flightCounts; }
void resetFlightFilterCounts() { flightCounts = {0, 0}; }

// a, b, c the exact squares (all >= 0). Extended: E1 = (a + b)(1 + d1), E = (E1 + c)(1 + d2), so with
// S = a + b + c, |E - S| <= e (a + b) + e (S + e (a + b)) <= 2.01 e S. Here: a + b = s1 + t1 and
// s1 + c = s2 + t2 exactly (two-sums), lo = t1 + t2 rounded: |s2 + lo - S| <= u |t1 + t2| <= 2.01 u^2 S.
// So |E - (s2 + lo)| <= 2.02 e S; the bound used is 16 e s2 (s2 >= S (1 - 2u)).
bool provenLengthSquared(const Vec3& v, double& out) {
    const double a = double{v.x} * v.x, b = double{v.y} * v.y, c = double{v.z} * v.z;
    const DoubleDouble s1 = twoSum(a, b), s2 = twoSum(s1.hi, c);
    return kept(keepDouble(s2.hi, s1.lo + s2.lo, 16 * extendedRoundoff * flightBoundScale * s2.hi, out));
}

// p = a b and q = c d exact; r = (p - q)(1 + d1), E = (p - q)(1 + d2): |r - E| <= (u + e) |p - q|
// <= 1.01 u |r|. The bound used is 4 u |r|. r = 0 means p = q: both give the same zero.
bool provenCrossComponent(float a, float b, float c, float d, float& out) {
    const double r = double{a} * b - double{c} * d;
    if (keepFloat(r, 4 * doubleRoundoff * flightBoundScale * std::fabs(r), out)) return kept(true);
    if (r == 0 && exactShortcutsAllowed()) {
        out = static_cast<float>(r);
        return kept(true);
    }
    return kept(false);
}

// r = (x / L)(1 + d1), E = (x / L)(1 + d2) while x / L is normal (checked on r: at least 2^-1000):
// |r - E| <= 1.01 u |r|, bound 4 u |r|. A zero x over a finite nonzero length is a zero in both.
bool provenQuotient(float x, double length, float& out) {
    const double r = x / length;
    if (std::fabs(r) >= smallestProduct &&
        keepFloat(r, 4 * doubleRoundoff * flightBoundScale * std::fabs(r), out))
        return kept(true);
    if (x == 0 && length != 0 && std::isfinite(length) && exactShortcutsAllowed()) {
        out = static_cast<float>(r);
        return kept(true);
    }
    return kept(false);
}

// r = f g (1 + d1), E = f g (1 + d2) while f g is normal (checked on r): bound 4 u |r|. A zero factor
// and a finite other one give a zero in both.
bool provenProduct(float f, double g, float& out) {
    const double r = f * g;
    if (std::fabs(r) >= smallestProduct &&
        keepFloat(r, 4 * doubleRoundoff * flightBoundScale * std::fabs(r), out))
        return kept(true);
    if ((f == 0 || g == 0) && std::isfinite(f) && std::isfinite(g) && exactShortcutsAllowed()) {
        out = static_cast<float>(r);
        return kept(true);
    }
    return kept(false);
}

// Recursive summation of n = 6 terms: |r - S| <= gamma_5(u) T and |E - S| <= gamma_5(e) T with
// T = sum |x_i| (the partial sums of floats cannot fall below the normal range without being exact),
// so |r - E| <= 5.01 u T. The bound used is 16 u T.
bool provenSum6(float a, float b, float c, float d, float e, float f, float& out) {
    const double s1 = double{a} + b, s2 = s1 + c, s3 = s2 + d, s4 = s3 + e, r = s4 + f;
    const double total = ((((std::fabs(double{a}) + std::fabs(double{b})) + std::fabs(double{c})) +
                           std::fabs(double{d})) + std::fabs(double{e})) + std::fabs(double{f});
    if (keepFloat(r, 16 * doubleRoundoff * flightBoundScale * total, out)) return kept(true);
    if (exactShortcutsAllowed() && exactSum(a, b, s1) && exactSum(s1, c, s2) && exactSum(s2, d, s3) &&
        exactSum(s3, e, s4) && exactSum(s4, f, r)) {
        out = static_cast<float>(r);
        return kept(true);
    }
    return kept(false);
}

// One rounding in each: |r - E| <= (u + e) |a + b| <= 1.01 u |r|; bound 4 u |r|.
bool provenSum2(float a, float b, float& out) {
    const double r = double{a} + b;
    if (keepFloat(r, 4 * doubleRoundoff * flightBoundScale * std::fabs(r), out)) return kept(true);
    if (exactShortcutsAllowed() && exactSum(a, b, r)) {
        out = static_cast<float>(r);
        return kept(true);
    }
    return kept(false);
}

// p = f g (1 + d1) (normal: checked, or an exact zero), r = (a + p)(1 + d2); with S = a + f g,
// |r - S| <= u |f g| + u |a + p| <= 2.01 u (|a| + |p|), and the extended path alike with e: the
// bound used is 16 u (|a| + |p|).
bool provenSumWithProduct(float a, float f, double g, float& out) {
    const double p = f * g;
    const bool exactZero = p == 0 && (f == 0 || g == 0) && std::isfinite(f) && std::isfinite(g);
    if (!(std::fabs(p) >= smallestProduct || exactZero)) return kept(false);
    const double r = a + p;
    if (keepFloat(r, 16 * doubleRoundoff * flightBoundScale * (std::fabs(double{a}) + std::fabs(p)), out))
        return kept(true);
    if (exactZero && exactShortcutsAllowed() && exactSum(a, p, r)) {
        out = static_cast<float>(r);
        return kept(true);
    }
    return kept(false);
}
