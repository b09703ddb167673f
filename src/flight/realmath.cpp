// realmath.cpp -- sine, cosine and arctangent in double-double arithmetic, rounded once to double.
#include "flight/realmath.h"

#include "flight/exact.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
    DoubleDouble s = twoSum(a.hi, b.hi);
    const DoubleDouble t = twoSum(a.lo, b.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}

constexpr DoubleDouble operator-(DoubleDouble a) { return {-a.hi, -a.lo}; }
constexpr DoubleDouble operator-(DoubleDouble a, DoubleDouble b) { return a + -b; }

constexpr DoubleDouble operator*(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble p = twoProduct(a.hi, b.hi);
    return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr DoubleDouble operator/(DoubleDouble a, double b) {
    const double q1 = a.hi / b;
    const DoubleDouble p = twoProduct(q1, b);
    const double q2 = (((a.hi - p.hi) - p.lo) + a.lo) / b;
    return quickTwoSum(q1, q2);
}

constexpr DoubleDouble operator/(DoubleDouble a, DoubleDouble b) {
    const double q1 = a.hi / b.hi;
    DoubleDouble r = a - b * DoubleDouble{q1, 0};
    const double q2 = r.hi / b.hi;
    r = r - b * DoubleDouble{q2, 0};
    const double q3 = r.hi / b.hi;
    return DoubleDouble{q1, 0} + (DoubleDouble{q2, 0} + DoubleDouble{q3, 0});
}

// Rounds the careful evaluation, whose error stays below 2^-100 of the value.
double rounded(DoubleDouble v) { return v.hi + v.lo; }

constexpr DoubleDouble halfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

// The bits of 2/pi after the binary point, 64 to a word, most significant first: enough to reduce
// the largest double.
constexpr std::uint64_t twoOverPi[] = {
    0xa2f9836e4e441529, 0xfc2757d1f534ddc0, 0xdb6295993c439041, 0xfe5163abdebbc561, 0xb7246e3a424dd2e0,
    0x06492eea09d1921c, 0xfe1deb1cb129a73e, 0xe88235f52ebb4484, 0xe99c7026b45f7e41, 0x3991d639835339f4,
    0x9c845f8bbdf9283b, 0x1ff897ffde05980f, 0xef2f118b5a0a6d1f, 0x6d367ecf27cb09b7, 0x4f463f669e5fea2d,
    0x7527bac7ebe5f17b, 0x3d0739f78a5292ea, 0x6bfb5fb11f8d5d08, 0x56033046fc7b6bab, 0xf0cfbc209af4361d,
    0xa9e391615ee61b08,
};

// arctan(i / 8) for i = 1 .. 8.
constexpr DoubleDouble arctanOfEighths[] = {
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59}, {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56}, {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58}, {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56}, {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};

// x = quadrant * pi/2 + r with |r| <= pi/4, for a positive finite x above pi/4: x times 2/pi is
// formed exactly enough in integers (Payne and Hanek), whatever the size of x.
struct Reduced {
    int quadrant;   // 0 .. 3
    DoubleDouble r;
};

Reduced reduce(double x) {
    __extension__ typedef unsigned __int128 Wide;
    int exponent = 0;
    const double fraction = std::frexp(x, &exponent);   // x = fraction * 2^exponent, fraction in [1/2, 1)
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int e = exponent - 53;                       // x = m * 2^e
    // Bits of 2/pi above position e - 2 contribute multiples of 4 to x * 2/pi: skip them, take 256.
    const int first = e - 1 > 1 ? e - 1 : 1;            // position of the first bit taken, from 1
    const int word = (first - 1) / 64, shift = (first - 1) % 64;
    std::uint64_t window[4];                           // least significant first
    for (int k = 0; k < 4; ++k) {
        const std::uint64_t high = twoOverPi[word + k];
        const std::uint64_t low = shift ? twoOverPi[word + k + 1] >> (64 - shift) : 0;
        window[3 - k] = (high << shift) | low;
    }
    std::uint64_t product[6] = {};
    Wide carry = 0;
    for (int k = 0; k < 4; ++k) {
        const Wide p = Wide{m} * window[k] + carry;
        product[k] = static_cast<std::uint64_t>(p);
        carry = p >> 64;
    }
    product[4] = static_cast<std::uint64_t>(carry);
    // The product's binary point lies at this bit; the two bits above it are the quadrant.
    const int point = first + 255 - e;
    auto bitsAt = [&](int position) {   // the 64 bits from this position up
        const int w = position / 64, s = position % 64;
        const std::uint64_t lowPart = product[w] >> s;
        return s ? lowPart | (product[w + 1] << (64 - s)) : lowPart;
    };
    int quadrant = static_cast<int>(bitsAt(point) & 3);
    std::uint64_t f[3] = {bitsAt(point - 64), bitsAt(point - 128), bitsAt(point - 192)};   // most significant first
    bool negative = false;
    if (f[0] >> 63) {   // a fraction of 1/2 or more: reduce toward the next quadrant, r < 0
        quadrant = (quadrant + 1) & 3;
        negative = true;
        // f = 2^192 - f
        f[2] = ~f[2] + 1;
        f[1] = ~f[1] + (f[2] == 0);
        f[0] = ~f[0] + (f[2] == 0 && f[1] == 0);
    }
    // Normalize so that the top word's top bit is set, and take 117 bits as a double-double.
    int scale = 0;
    while (f[0] == 0 && scale < 192) {
        f[0] = f[1];
        f[1] = f[2];
        f[2] = 0;
        scale += 64;
    }
    if (f[0] == 0) return {quadrant, {0, 0}};
    const int lead = __builtin_clzll(f[0]);
    if (lead) {
        f[0] = (f[0] << lead) | (f[1] >> (64 - lead));
        f[1] = (f[1] << lead) | (f[2] >> (64 - lead));
    }
    scale += lead;
    const double hi = std::ldexp(static_cast<double>(f[0] >> 11), -53 - scale);
    const double lo = std::ldexp(static_cast<double>(((f[0] & 0x7FF) << 53) | (f[1] >> 11)), -117 - scale);
    DoubleDouble r = quickTwoSum(hi, lo) * halfPi;
    if (negative) r = -r;
    return {quadrant, r};
}

// Taylor series for |r| <= pi/4; the first term left out is below 2^-110 of the sum.
constexpr DoubleDouble sinSeries(DoubleDouble r) {
    const DoubleDouble r2 = r * r;
    DoubleDouble term = r, sum = r;
    for (int k = 1; k <= 15; ++k) {
        term = term * r2 / static_cast<double>((2 * k) * (2 * k + 1));
        sum = k % 2 ? sum - term : sum + term;
    }
    return sum;
}

constexpr DoubleDouble cosSeries(DoubleDouble r) {
    const DoubleDouble r2 = r * r;
    DoubleDouble term = {1, 0}, sum = {1, 0};
    for (int k = 1; k <= 15; ++k) {
        term = term * r2 / static_cast<double>((2 * k - 1) * (2 * k));
        sum = k % 2 ? sum - term : sum + term;
    }
    return sum;
}

// For |u| <= 1/16; the first term left out is below 2^-120 of the sum.
constexpr DoubleDouble atanSeries(DoubleDouble u) {
    const DoubleDouble u2 = u * u;
    DoubleDouble power = u, sum = u;
    for (int k = 1; k <= 15; ++k) {
        power = power * u2;
        const DoubleDouble term = power / static_cast<double>(2 * k + 1);
        sum = k % 2 ? sum - term : sum + term;
    }
    return sum;
}

// arctan t for 0 <= t <= 1: arctan c + arctan u with c the nearest eighth and u = (t - c) / (1 + t c),
// |u| <= 1/16.
constexpr DoubleDouble carefulArctan(DoubleDouble t) {
    const int eighths = static_cast<int>(t.hi * 8 + 0.5);
    if (eighths == 0) return atanSeries(t);
    const double c = eighths / 8.0;
    const DoubleDouble u = (t - DoubleDouble{c, 0}) / (DoubleDouble{1, 0} + t * DoubleDouble{c, 0});
    return arctanOfEighths[eighths - 1] + atanSeries(u);
}

// The quick phase. Each function is evaluated around a table of values exact to 2^-100, with the
// leading products and sums exact or nearly so and the small remaining terms in double gathered into
// one low part; the result (hi, lo) is used when every value within the phase's error bound of it
// rounds to the same double; otherwise the careful series above decide. Bounds below use u = 2^-53.
//
// Sine and cosine of 2^-27 <= x <= 6.3, the view's angles (no reduction by pi/2: the table runs on to
// 6.3). a = i/64 is the nearest table point (i from 64 x rounded by adding and subtracting 1.5 * 2^52,
// exactly to the nearest integer) and d = x - a is exact: for i >= 1, |d| <= 2^-7 <= x, and d is a
// multiple of x's last place. Then
//   sin x = S + C d + [S (cos d - 1) + C (sin d - d)],   cos x = C - S d + [C (cos d - 1) - S (sin d - d)]
// with S, C = sin a, cos a from the table, and every error is measured against M = |S| + |C d| for sin,
// M = |C| + |S d| for cos (the result itself may be far smaller near pi or pi/2: where the interval is
// then too wide to decide, the careful path does). C.hi d is formed as Ch dh + [Ch dl + Cl dh + Cl dl], each number
// cut into a high part of 26 bits and a low part of 27: the first product is exact, the bracket
// (below 2^-24 of it) rounds by less than 2^-76 |C d|; so for S.hi d. S.hi + Ch dh is summed exactly
// (twoSum). cos d - 1 = z (-1/2 + z/24 - z^2/720 + z^3/40320), z = d^2 rounded, |cos d - 1| <= d^2/2
// <= 2^-15; the terms left out are below 2^-76 of it, and z's rounding, the polynomial's last sum and
// the product give 3u (the inner terms, below 2^-17.5 of the sum, add less than 2^-15 u); with S.hi's
// own u and the product with it, 5u: below 2.501u d^2 |S|. sin d - d = d z (-1/6 + z/120 - z^2/5040 +
// z^3/362880), |.| <= |d| d^2/6, terms left out below 2^-78 of it, 7u with the constant -1/6
// rounded and the products: below 1.167u d^2 |C d|. Summing that bracket rounds by 0.5u d^2 M, and
// gathering the low parts (each below u M, C.hi d's rest 2^-24 M, the bracket d^2 M / 2) by less than
// 2^-76 M + 0.5u d^2 M. With C.hi d's 2^-76 and the table's 2^-100 the error is below
// (3.51u d^2 + 2^-74.9) M; the rounding test itself moves the ends of the interval by less than
// (0.5u d^2 + 2^-77) M more. The interval is taken twice as wide: (2^-50 z + 2^-73) M. Most of the error
// shrinks with d: near the zeros of sin and cos (the view's quarter turns among them) the interval
// still decides most results down to 2^-12 of M. The same holds for cos with S and C exchanged.
//
// Sine and cosine of pi/4 < |x| < 2^10, beyond the near table or where its test could not decide: x = k
// pi/2 + r with k the nearest integer to x 2/pi, pi/2 = P1 + P2 + P3 with P1, P2 of 42 bits: k P1 and k P2
// are exact, x - k P1 is exact (they are within a factor 2, Sterbenz), its difference with k P2 is formed
// exactly as a double-double, and k P3 (error below 2^-129, with P3's own below 2^-132) joins its low part
// (rounding below 2^-106 |r| + 2^-129). Where |r| < 2^-40 the careful path takes over; above, r is within
// 2^-88 of itself, and sin, cos near r pass that on at most once. r = a + d with a = i/128 the nearest
// table point, d = (r.hi - a) + r.lo to 2^-105, |d| <= 2^-8, and dc = d rounded to a double (|dc - d| <= u
// |d|), z = dc^2 <= 2^-16. Then sin r and cos r as above; the leading S + C.hi d.hi (or C - S.hi d.hi) is
// exact; the rest of C d (C.hi d.lo + C.lo d.hi, C.lo d.lo left out, below 2^-104 of it) and the low
// parts, each below u of M, are summed with errors below 20 u^2 M < 2^-101 M. The bracket, with cos d - 1
// = z (-1/2 + z/24 - z^2/720) and sin d - d = dc z (-1/6 + z/120 - z^2/5040) (the terms left out below
// 2^-79 of the ones kept) and dc's u taken twice in z, is within 11u 2^-17 (|S| + |C d| / 3) for sin and
// 11u 2^-17 (|C| + |S d| / 3) for cos; adding it to the low part rounds by at most u (2^-17 + 5u) M. For
// sin, M <= (i + 1/2) / 128 and |S| + |C d| / 3 <= (i + 1/6) / 128 while sin r >= 0.9 r >= 0.9 (i - 1/2) /
// 128 (for i = 0, S = 0 and everything is below 2^-18 of the result): at most 3.34 and 2.6 times the
// result. For cos the result is at least 0.70 and both factors at most 1.01, 1.45 times the result. So the
// error is below 11 * 2.6 * 2^-70 + 3.34 * 2^-70 + 2^-87 < 2^-65 of the result.
//
// arctan of 2^-27 <= t <= 2^60. The directions (256 - j, j), j = 0 .. 256, split the quarter turn: j is
// the nearest integer to 256 q with q = t / (1 + t) (rounded twice: within 2u of q), and theta = arctan t
// = theta_j + arctan u with theta_j = arctan(j / (256 - j)) and u = (t x - y) / (x + t y), x = 256 - j,
// y = j. As theta = arctan(q / (1 - q)) grows by 1 to 2 per unit of q, |theta - theta_j| <= 2 (1/512
// + 2u): |u| <= 2^-8 (1 + 2^-17), and (from theta >= q) |u| <= 1.02 theta and theta_j <= 2.02 theta.
// No case is set apart: j = 0 gives u = t, j = 256 gives u = -1/t. t = th + tl with th of 45 bits and
// tl of 8: the products with x, y (integers up to 256) are exact. The numerator N = th x - y + tl x and
// the denominator D = x + th y + tl y are formed as double-doubles within 2^-96 (the highs within 2u of
// N and D), D.hi's reciprocal taken once: q1 = N.hi (1/D.hi) is within 6u of u. The residual N - q1 D is
// formed with q1 and D.hi cut in halves as above (the first product exact and cancelling, the rest
// rounding by less than 2^-77 |N|): q2 = residual (1/D.hi) is u - q1 within 2^-76.9 |u|. Then
// arctan u = arctan q1 + (u - q1) / (1 + xi^2) for some xi between them, taken as q1 + p + q2 (1 - z):
// p = q1 z (-1/3 + z/5 - z^2/7 + z^3/9), z = q1^2, |p| <= 2^-17.58 |u|, the term left out below 2^-83.5
// |u|, formed within 5u of itself: 2^-68.26 |u|; (1 - z) for 1 / (1 + xi^2) errs by 2^-82 |u|. theta_j.hi +
// q1 is exact (twoSum); gathering the low parts rounds by less than 2^-69.58 |u| + 2^-102.4 (theta_j +
// |u|). With the table's 2^-100 theta_j the error is below 4.8 * 2^-70 theta < 2^-67.7 theta.
//
// The rounding tests take intervals twice as wide as the errors and the test's own rounding (low +- e
// rounded, then added once, moves the ends by less than 2^-70 of the value): (2^-50 z + 2^-73) M for
// sine and cosine near the table, 2^-66 of the result for arctan, 2^-64 in the medium range. The factors
// are atomic only so that no thread's call races another's test hook; relaxed, they cost nothing.
std::atomic<double> nearScale{1}, arctanBound{0x1p-66}, quickBound{0x1p-64};
std::atomic<long> fallbacks{0};   // how often the quick phases left a call to the careful path, for the tests

// pi/2 = P1 + P2 + P3, P1 and P2 of 42 bits.
constexpr double halfPiP1 = 0x1.921fb54443000p+0, halfPiP2 = -0x1.73dcb3b39a000p-43, halfPiP3 = 0x1.45c06e0e68948p-86;

// sin and cos of i/64 for i = 0 .. 403 (6.3 is 403.2 steps), the near table. Above pi/4 the point is
// first reduced by the nearest multiple of pi/2 as in the medium range; no point i/128 up to 6.3 comes
// nearer to one than 2^-11.01 (201/128, from pi/2), so the reduced angle is within 2^-124 of itself.
struct SinCos {
    DoubleDouble sin, cos;
};
constexpr int nearSteps = 64;
constexpr double nearLimit = 6.3;
constexpr SinCos sinCosOfPoint(int i, int steps) {
    const double a = static_cast<double>(i) / steps;
    const int k = static_cast<int>(a * 0x1.45f306dc9c883p-1 + 0.5);   // nearest multiple of pi/2
    if (k == 0) return {sinSeries({a, 0}), cosSeries({a, 0})};
    const double kd = k;
    const DoubleDouble s = twoSum(a - kd * halfPiP1, -(kd * halfPiP2));
    const DoubleDouble r = quickTwoSum(s.hi, s.lo - kd * halfPiP3);
    const DoubleDouble sinR = sinSeries(r), cosR = cosSeries(r);
    switch (k & 3) {
    case 1: return {cosR, -sinR};
    case 2: return {-sinR, -cosR};
    case 3: return {-cosR, sinR};
    default: return {sinR, cosR};
    }
}
// Built in two parts, each its own constant evaluation: one for the whole would pass the step limit
// some compilers set on them (clang's million steps).
constexpr int nearPoints = 404, nearPart = 202;
template <int part>
constexpr std::array<SinCos, nearPart> nearTablePart() {
    std::array<SinCos, nearPart> table{};
    for (int k = 0; k < nearPart; ++k) table[k] = sinCosOfPoint(part * nearPart + k, nearSteps);
    return table;
}
constexpr auto nearPart0 = nearTablePart<0>(), nearPart1 = nearTablePart<1>();
alignas(32) constexpr auto nearTable = [] {
    static_assert(2 * nearPart == nearPoints);
    std::array<SinCos, nearPoints> table{};
    for (int i = 0; i < nearPoints; ++i) table[i] = i < nearPart ? nearPart0[i] : nearPart1[i - nearPart];
    return table;
}();

// sin and cos of i/128 for i = 0 .. 103 (pi/4 + 2^-30 is 100.53 steps), the medium range's table.
constexpr int mediumSteps = 128;
alignas(32) constexpr auto mediumTable = [] {
    std::array<SinCos, 104> table{};
    for (int i = 0; i < static_cast<int>(table.size()); ++i) table[i] = sinCosOfPoint(i, mediumSteps);
    return table;
}();

// arctan(j / (256 - j)) for j = 0 .. 256.
constexpr int arctanSteps = 256;
constexpr auto arctanTable = [] {
    std::array<DoubleDouble, arctanSteps + 1> table{};
    for (int j = 0; j <= arctanSteps; ++j) {
        const DoubleDouble y = {static_cast<double>(j), 0}, x = {static_cast<double>(arctanSteps - j), 0};
        if (j == arctanSteps) table[j] = halfPi;
        else if (j <= arctanSteps / 2) table[j] = carefulArctan(y / x);
        else table[j] = halfPi - carefulArctan(x / y);
    }
    return table;
}();

// v with its sign flipped where x is negative.
inline double withSignOf(double v, double x) {
    return __builtin_bit_cast(double, __builtin_bit_cast(std::uint64_t, v) ^
                                 (__builtin_bit_cast(std::uint64_t, x) & 0x8000000000000000));
}

// A quick value hi + lo and the half-width of the interval around it that holds the exact value.
struct Quick {
    double hi, lo, width;
};

// Rounds the quick value when every value in its interval rounds to the same double.
inline bool quickRounded(const Quick& v, double& result) {
    const double up = v.hi + (v.lo + v.width), down = v.hi + (v.lo - v.width);
    result = up;
    return up == down;
}

// sin and cos of 2^-27 <= x <= 6.3 around the nearest table point, both from one lookup. The bounds
// hold in the default rounding only, which the callers check first. In any rounding the index stays
// inside the table: 64 x rounded upward from above 403 would be 404, one past its end.
inline void quickSinCosNear(double x, Quick& sine, Quick& cosine) {
    constexpr double shift = 0x1.8p52;   // adding it leaves 64 x's nearest integer in the last place
    const double nearest = (x * nearSteps + shift) - shift;
    const double steps = nearest < nearPoints - 1 ? nearest : nearPoints - 1;
    const SinCos& t = nearTable[static_cast<int>(steps)];
    const double d = x - steps * (1.0 / nearSteps);
    double dh, dl, sh, sl, ch, cl;
    cutInHalves(d, dh, dl);
    cutInHalves(t.sin.hi, sh, sl);
    cutInHalves(t.cos.hi, ch, cl);
    const double cd = ch * dh, cdRest = (ch * dl + cl * dh) + cl * dl;   // C.hi d
    const double sd = sh * dh, sdRest = (sh * dl + sl * dh) + sl * dl;   // S.hi d
    const double z = d * d;
    const double cosRest = z * (-0.5 + z * (1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320))));      // cos d - 1
    const double sinRest = d * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880))));   // sin d - d
    const double width = (z * 0x1p-50 + 0x1p-73) * nearScale.load(std::memory_order_relaxed);
    const DoubleDouble sinLead = twoSum(t.sin.hi, cd);
    sine = {sinLead.hi,
            ((sinLead.lo + cdRest) + (t.sin.lo + t.cos.lo * d)) + (t.sin.hi * cosRest + t.cos.hi * sinRest),
            width * (std::fabs(t.sin.hi) + std::fabs(cd))};
    const DoubleDouble cosLead = twoSum(t.cos.hi, -sd);
    cosine = {cosLead.hi,
              ((cosLead.lo - sdRest) + (t.cos.lo - t.sin.lo * d)) + (t.cos.hi * cosRest - t.sin.hi * sinRest),
              width * (std::fabs(t.cos.hi) + std::fabs(sd))};
}

// sin r (cosine = false) or cos r for |r| <= pi/4 + 2^-30.
DoubleDouble quickSinOrCosOfReduced(DoubleDouble r, bool cosine) {
    const bool negative = r.hi < 0;
    if (negative) r = -r;
    const int i = static_cast<int>(r.hi * mediumSteps + 0.5);
    const SinCos& t = mediumTable[i];
    // r.hi - i/128 is exact but where r.hi * 128 + 0.5 rounded up to the next integer from just below it.
    const DoubleDouble s = twoSum(r.hi, -static_cast<double>(i) / mediumSteps);
    const DoubleDouble d = quickTwoSum(s.hi, s.lo + r.lo);
    const double dc = d.hi, z = dc * dc;
    const double cosRest = z * (-0.5 + z * (1.0 / 24 + z * (-1.0 / 720)));                  // cos d - 1
    const double sinRest = dc * z * (-1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040)));      // sin d - d
    if (cosine) {
        const DoubleDouble p = twoProduct(t.sin.hi, d.hi), lead = twoSum(t.cos.hi, -p.hi);
        const double low = (((t.cos.lo - (t.sin.hi * d.lo + t.sin.lo * d.hi)) - p.lo) + lead.lo) +
            (t.cos.hi * cosRest - t.sin.hi * sinRest);
        return quickTwoSum(lead.hi, low);
    }
    const DoubleDouble p = twoProduct(t.cos.hi, d.hi), lead = twoSum(t.sin.hi, p.hi);
    const double low = (((t.sin.lo + (t.cos.hi * d.lo + t.cos.lo * d.hi)) + p.lo) + lead.lo) +
        (t.sin.hi * cosRest + t.cos.hi * sinRest);
    const DoubleDouble v = quickTwoSum(lead.hi, low);
    return negative ? -v : v;
}

// sin (cosine = false) or cos of x, quickly where that decides the rounding; pi/4 < |x| < 2^10.
bool quickSinOrCosMedium(double magnitude, bool cosine, bool negative, double& result) {
    const int k = static_cast<int>(magnitude * 0x1.45f306dc9c883p-1 + 0.5);   // nearest multiple of pi/2
    const double kd = k;
    const DoubleDouble s = twoSum(magnitude - kd * halfPiP1, -(kd * halfPiP2));
    if (std::fabs(s.hi) < 0x1p-40) return false;   // too close to a multiple of pi/2: careful path
    const DoubleDouble r = quickTwoSum(s.hi, s.lo - kd * halfPiP3);
    const int quadrant = (k + (cosine ? 1 : 0)) & 3;
    DoubleDouble v = quickSinOrCosOfReduced(r, quadrant % 2 != 0);
    if (quadrant >= 2) v = -v;
    if (!cosine && negative) v = -v;
    return quickRounded({v.hi, v.lo, std::fabs(v.hi) * quickBound.load(std::memory_order_relaxed)}, result);
}

// arctan of 2^-27 <= t <= 2^60 with the interval that holds it, without a branch.
inline Quick quickArctan(double t) {
    constexpr double shift = 0x1.8p52;
    const double y = (t / (1 + t) * arctanSteps + shift) - shift, x = arctanSteps - y;   // the direction j
    const DoubleDouble& angle = arctanTable[static_cast<int>(y)];
    const double th = __builtin_bit_cast(double, __builtin_bit_cast(std::uint64_t, t) & ~std::uint64_t{0xFF});
    const double tl = t - th;
    // N = t x - y and D = x + t y.
    const DoubleDouble n1 = twoSum(th * x, -y), n = twoSum(n1.hi, tl * x);
    const double nLo = n.lo + n1.lo;
    const double dHi = x + t * y;
    const DoubleDouble d = twoSum(x, th * y);
    const double dLo = ((d.hi - dHi) + d.lo) + tl * y;   // d.hi - dHi is exact: both within 2^-43 of D
    const double reciprocal = 1 / dHi;
    const double q1 = n.hi * reciprocal;
    double qh, ql, dh, dl;
    cutInHalves(q1, qh, ql);
    cutInHalves(dHi, dh, dl);
    const double residual = ((n.hi - qh * dh) - (qh * dl + ql * dh)) + ((nLo - q1 * dLo) - ql * dl);
    const double z = q1 * q1;
    const double q2 = residual * (reciprocal * (1 - z));
    const double p = q1 * z * (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9))));
    const DoubleDouble lead = twoSum(angle.hi, q1);
    return {lead.hi, ((angle.lo + lead.lo) + p) + q2, lead.hi * arctanBound.load(std::memory_order_relaxed)};
}

// sin (cosine = false) or cos of x through the careful evaluation alone.
double carefulSinOrCos(double x, bool cosine) {
    if (std::isnan(x)) return x + x;
    if (std::isinf(x)) return std::numeric_limits<double>::quiet_NaN();
    const double magnitude = std::fabs(x);
    // Near zero the first term alone rounds to the result.
    if (magnitude < 0x1p-27) return cosine ? 1.0 : x;
    Reduced reduced{0, {magnitude, 0}};
    if (magnitude > 0x1.921fb54442d18p-1) reduced = reduce(magnitude);
    // sin and cos of quadrant * pi/2 + r.
    int quadrant = reduced.quadrant + (cosine ? 1 : 0);
    DoubleDouble v = quadrant % 2 ? cosSeries(reduced.r) : sinSeries(reduced.r);
    if ((quadrant & 3) >= 2) v = -v;
    if (!cosine && x < 0) v = -v;   // sine is odd, cosine even
    return rounded(v);
}

// sin (cosine = false) or cos of x outside the near table's range or where its test could not decide:
// the medium range's quick phase where it applies (it is exact relative to the result, also near the
// zeros of sin and cos), the careful path otherwise.
double sinOrCosOtherwise(double x, bool cosine) {
    const double magnitude = std::fabs(x);
    // No quick phase for the first term alone, NaN, infinities and large angles.
    if (!(magnitude >= 0x1p-27 && magnitude < 0x1p10)) return carefulSinOrCos(x, cosine);
    double result;
    if (magnitude > 0x1.921fb54442d18p-1 && quickSinOrCosMedium(magnitude, cosine, x < 0, result)) return result;
    fallbacks.fetch_add(1, std::memory_order_relaxed);
    return carefulSinOrCos(x, cosine);
}

bool inNearRange(double magnitude) { return magnitude >= 0x1p-27 && magnitude <= nearLimit; }   // false for NaN

double carefulArctanOf(double x) {
    if (std::isnan(x)) return x + x;
    const double magnitude = std::fabs(x);
    if (magnitude < 0x1p-27) return x;
    double result;
    if (magnitude > 0x1p60) {   // pi/2 - 1/t rounds to pi/2
        result = halfPi.hi;
    } else if (magnitude > 1) {   // arctan t = pi/2 - arctan(1/t)
        result = rounded(halfPi - carefulArctan(DoubleDouble{1, 0} / DoubleDouble{magnitude, 0}));
    } else {
        result = rounded(carefulArctan({magnitude, 0}));
    }
    return x < 0 ? -result : result;
}

}  // namespace

// The quick phases' bounds are derived for the default rounding (to nearest, no flushing) of the double
// arithmetic they use; checkTrigRounding looks at it, and while it found another mode every call takes
// the careful path.
static bool quickPhaseUsable = true;   // the program starts in the default rounding

void checkTrigRounding() { quickPhaseUsable = defaultDoubleRounding(); }

double realSin(double x) {
    if (!quickPhaseUsable) return carefulSinOrCos(x, false);
    const double magnitude = std::fabs(x);
    if (!inNearRange(magnitude)) return sinOrCosOtherwise(x, false);
    Quick sine, cosine;
    quickSinCosNear(magnitude, sine, cosine);
    double result;
    return quickRounded(sine, result) ? withSignOf(result, x) : sinOrCosOtherwise(x, false);
}

double realCos(double x) {
    if (!quickPhaseUsable) return carefulSinOrCos(x, true);
    const double magnitude = std::fabs(x);
    if (!inNearRange(magnitude)) return sinOrCosOtherwise(x, true);
    Quick sine, cosine;
    quickSinCosNear(magnitude, sine, cosine);
    double result;
    return quickRounded(cosine, result) ? result : sinOrCosOtherwise(x, true);
}

void realSinCos(double x, double& sine, double& cosine) {
    if (!quickPhaseUsable) {
        sine = carefulSinOrCos(x, false);
        cosine = carefulSinOrCos(x, true);
        return;
    }
    const double magnitude = std::fabs(x);
    if (!inNearRange(magnitude)) {
        sine = sinOrCosOtherwise(x, false);
        cosine = sinOrCosOtherwise(x, true);
        return;
    }
    Quick s, c;
    quickSinCosNear(magnitude, s, c);
    double result;
    sine = quickRounded(s, result) ? withSignOf(result, x) : sinOrCosOtherwise(x, false);
    cosine = quickRounded(c, result) ? result : sinOrCosOtherwise(x, true);
}

double realAtan(double x) {
    const double magnitude = std::fabs(x);
    if (quickPhaseUsable && magnitude >= 0x1p-27 && magnitude <= 0x1p60) {
        double result;
        if (quickRounded(quickArctan(magnitude), result)) return withSignOf(result, x);
        fallbacks.fetch_add(1, std::memory_order_relaxed);
    }
    return carefulArctanOf(x);
}

double carefulSin(double x) { return carefulSinOrCos(x, false); }
double carefulCos(double x) { return carefulSinOrCos(x, true); }
double carefulAtan(double x) { return carefulArctanOf(x); }

void forceQuickPhaseFallback(bool on) {
    nearScale.store(on ? 0x1p80 : 1.0, std::memory_order_relaxed);
    arctanBound.store(on ? 1.0 : 0x1p-66, std::memory_order_relaxed);
    quickBound.store(on ? 1.0 : 0x1p-64, std::memory_order_relaxed);
}
long quickPhaseFallbacks() { return fallbacks.load(std::memory_order_relaxed); }
