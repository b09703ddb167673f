// realmath.cpp -- sine, cosine and arctangent in double-double arithmetic, rounded once to double.
#include "flight/realmath.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A value hi + lo with |lo| <= half a unit in the last place of hi: about 106 bits.
struct DoubleDouble {
    double hi, lo;
};

// The exact sum of two doubles (Knuth).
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

// Rounds once when every value within bound * |v| of v rounds to the same double; false otherwise.
bool roundsSurely(DoubleDouble v, double bound, double& result) {
    const double e = std::fabs(v.hi) * bound;
    const double up = v.hi + (v.lo + e), down = v.hi + (v.lo - e);
    result = up;
    return up == down;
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

constexpr DoubleDouble operator+(DoubleDouble a, double b) { return a + DoubleDouble{b, 0}; }

// arctan t for 0 <= t <= 1: arctan c + arctan u with c the nearest eighth and u = (t - c) / (1 + t c),
// |u| <= 1/16.
constexpr DoubleDouble carefulArctan(DoubleDouble t) {
    const int eighths = static_cast<int>(t.hi * 8 + 0.5);
    if (eighths == 0) return atanSeries(t);
    const double c = eighths / 8.0;
    const DoubleDouble u = (t - DoubleDouble{c, 0}) / (DoubleDouble{1, 0} + t * DoubleDouble{c, 0});
    return arctanOfEighths[eighths - 1] + atanSeries(u);
}

// The quick phase. Each function is evaluated around a table of values exact to 2^-100: the leading
// products and sums exactly (twoProduct, twoSum), the small remaining terms in double gathered into one
// low part, and the result (hi, lo) is used when every value within quickBound of it rounds to the same
// double; otherwise the careful series above decide. Error bounds, with u = 2^-53 and every figure
// relative to the result:
//
// sin, cos: x = k pi/2 + r with k the nearest integer to x 2/pi (k < 2^10), pi/2 = P1 + P2 + P3 with P1,
// P2 of 42 bits: k P1 and k P2 are exact, x - k P1 is exact (they are within a factor 2, Sterbenz), its
// difference with k P2 is formed exactly as a double-double, and k P3 (error below 2^-129, with P3's own
// below 2^-132) joins its low part (rounding below 2^-106 |r| + 2^-129). Where |r| < 2^-40 the careful path
// takes over; above, r is within 2^-88 of itself, and sin, cos near r pass that on at most once.
// r = a + d with a = i/128 the nearest table point, d = (r.hi - a) + r.lo to 2^-105, |d| <= 2^-8, and
// dc = d rounded to a double (|dc - d| <= u |d|), z = dc^2 <= 2^-16. Then
//   sin r = S + C d + [S (cos d - 1) + C (sin d - d)],   cos r = C - S d + [C (cos d - 1) - S (sin d - d)]
// with S, C = sin a, cos a from the table. The leading S + C.hi d.hi (or C - S.hi d.hi) is exact; the rest
// of C d (C.hi d.lo + C.lo d.hi, C.lo d.lo left out, below 2^-104 of it) and the low parts, each below u of
// the magnitudes M = |S| + |C d|, are summed with errors below 20 u^2 M < 2^-101 M. The bracket is formed in double:
// cos d - 1 = z (-1/2 + z/24 - z^2/720), |.| <= 2^-17, and sin d - d = dc z (-1/6 + z/120 - z^2/5040),
// |.| <= 2^-18.58 |d|; the terms left out are below 2^-79 of the ones kept. Each is within 5u of its value
// (dc's u taken twice in z, z's rounding, the polynomial's and the product's roundings), and the products
// with S.hi, C.hi and the bracket's sum add 3u more: the bracket's error is at most
// 11u 2^-17 (|S| + |C d| / 3) for sin and 11u 2^-17 (|C| + |S d| / 3) for cos. Adding the bracket to the low
// part rounds by at most u (2^-17 + 5u) M. For sin, M <= (i + 1/2) / 128 and |S| + |C d| / 3 <= (i + 1/6) / 128
// while sin r >= 0.9 r >= 0.9 (i - 1/2) / 128 (for i = 0, S = 0 and everything is below 2^-18 of the result):
// at most 3.34 and 2.6 times the result. For cos the result is at least 0.70 and both factors at most 1.01,
// 1.45 times the result. So the error is below 11 * 2.6 * 2^-70 + 3.34 * 2^-70 + 2^-87 < 2^-65.
//
// arctan of 2^-27 <= t <= 2^60: c = i/64 the nearest table point to t (t <= 1) or to 1/t, and
// u = (t - c) / (1 + t c) or u = (1 - c t) / (t + c) (u = 1/t for i = 0), |u| <= 2^-7: arctan t =
// arctan c + arctan u, or (pi/2 - arctan c) - arctan u. The numerator and denominator are exact or within
// 2^-105, their quotient within 2^-102 of u. arctan u - u = uc z (-1/3 + z/5 - z^2/7 + z^3/9 - z^4/11) with
// uc = u rounded to a double and z = uc^2 <= 2^-14; the terms left out are below 2^-84 of u; |.| <= 2^-15.58 |u|,
// formed within 6u of its value: below 2^-66 |u|. The table's value plus u.hi is exact; the low parts and
// that rest are summed with an error below u (2^-15.58 |u| + 3u (|T| + |u|)) < 2^-68.5 |u| + 2^-104 (|T| + |u|).
// Then |u| is at most 1.01 times arctan t (t <= 1) and below 1/100 of it (t > 1, where arctan t >= pi/4),
// and |T| + |u| at most 3 times it: the error is below 1.01 (2^-66 + 2^-68.5) + 2^-100 < 2^-65.7.
//
// quickBound is twice the larger bound, 2^-64: the rounding test itself (v.lo + e rounded, then the sum
// rounded once) moves the ends of the interval by less than 2^-105 of the result, far inside the margin.
// Both are atomic only so that no thread's call races another's test hook; relaxed, they cost nothing.
std::atomic<double> quickBound{0x1p-64};
std::atomic<long> fallbacks{0};   // how often the quick phase could not decide, for the tests

// pi/2 = P1 + P2 + P3, P1 and P2 of 42 bits.
constexpr double halfPiP1 = 0x1.921fb54443000p+0, halfPiP2 = -0x1.73dcb3b39a000p-43, halfPiP3 = 0x1.45c06e0e68948p-86;

// sin and cos of i/128 for i = 0 .. 103 (pi/4 + 2^-30 is 100.53 steps).
struct SinCos {
    DoubleDouble sin, cos;
};
constexpr int sinCosSteps = 128;
constexpr auto sinCosTable = [] {
    std::array<SinCos, 104> table{};
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        const DoubleDouble a = {static_cast<double>(i) / sinCosSteps, 0};
        table[i] = {sinSeries(a), cosSeries(a)};
    }
    return table;
}();

// arctan of i/64 and pi/2 minus it, for i = 0 .. 64.
struct Arctan {
    DoubleDouble angle, fromQuarterTurn;
};
constexpr int arctanSteps = 64;
constexpr auto arctanTable = [] {
    std::array<Arctan, arctanSteps + 1> table{};
    table[0] = {{0, 0}, halfPi};
    for (int i = 1; i <= arctanSteps; ++i) {
        const DoubleDouble angle = carefulArctan({static_cast<double>(i) / arctanSteps, 0});
        table[i] = {angle, halfPi - angle};
    }
    return table;
}();

// sin r (cosine = false) or cos r for |r| <= pi/4 + 2^-30.
DoubleDouble quickSinOrCosOfReduced(DoubleDouble r, bool cosine) {
    const bool negative = r.hi < 0;
    if (negative) r = -r;
    const int i = static_cast<int>(r.hi * sinCosSteps + 0.5);
    const SinCos& t = sinCosTable[i];
    // r.hi - i/128 is exact but where r.hi * 128 + 0.5 rounded up to the next integer from just below it.
    const DoubleDouble s = twoSum(r.hi, -static_cast<double>(i) / sinCosSteps);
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

// Rounds v when every value within quickBound of it rounds to the same double.
bool quickRounded(DoubleDouble v, double& result) {
    if (roundsSurely(v, quickBound.load(std::memory_order_relaxed), result)) return true;
    fallbacks.fetch_add(1, std::memory_order_relaxed);
    return false;
}

// sin (cosine = false) or cos of x, quickly where that decides the rounding; 2^-27 <= |x| < 2^10.
bool quickSinOrCos(double magnitude, bool cosine, bool negative, double& result) {
    const int k = static_cast<int>(magnitude * 0x1.45f306dc9c883p-1 + 0.5);   // nearest multiple of pi/2
    DoubleDouble r = {magnitude, 0};
    if (k > 0) {
        const double kd = k;
        const DoubleDouble s = twoSum(magnitude - kd * halfPiP1, -(kd * halfPiP2));
        if (std::fabs(s.hi) < 0x1p-40) {   // too close to a multiple of pi/2: careful path
            fallbacks.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        r = quickTwoSum(s.hi, s.lo - kd * halfPiP3);
    }
    const int quadrant = (k + (cosine ? 1 : 0)) & 3;
    DoubleDouble v = quickSinOrCosOfReduced(r, quadrant % 2 != 0);
    if (quadrant >= 2) v = -v;
    if (!cosine && negative) v = -v;
    return quickRounded(v, result);
}

// arctan of 2^-27 <= t <= 2^60, quickly where that decides the rounding.
bool quickArctan(double t, double& result) {
    const bool inverted = t > 1;
    const int i = static_cast<int>((inverted ? 1 / t : t) * arctanSteps + 0.5);
    const double c = static_cast<double>(i) / arctanSteps;
    DoubleDouble numerator, denominator;
    if (!inverted) {
        numerator = twoSum(t, -c);   // exact, as the other sums of two doubles below
        const DoubleDouble p = twoProduct(t, c), s = twoSum(1, p.hi);
        denominator = quickTwoSum(s.hi, s.lo + p.lo);
    } else if (i == 0) {
        numerator = {1, 0};
        denominator = {t, 0};
    } else {
        const DoubleDouble p = twoProduct(c, t);
        numerator = twoSum(1, -p.hi) + -p.lo;
        denominator = twoSum(t, c);
    }
    // The quotient to 2^-102: one correction of the double quotient.
    const double q1 = numerator.hi / denominator.hi;
    const DoubleDouble p = twoProduct(q1, denominator.hi);
    const double remainder = (((numerator.hi - p.hi) - p.lo) + numerator.lo) - q1 * denominator.lo;
    DoubleDouble u = quickTwoSum(q1, remainder / denominator.hi);
    const double uc = u.hi, z = uc * uc;
    double rest = uc * z * (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11)))));
    const DoubleDouble& table = inverted ? arctanTable[i].fromQuarterTurn : arctanTable[i].angle;
    if (inverted) {
        u = -u;
        rest = -rest;
    }
    const DoubleDouble lead = twoSum(table.hi, u.hi);
    return quickRounded(quickTwoSum(lead.hi, ((table.lo + u.lo) + lead.lo) + rest), result);
}

// sin (cosine = false) or cos of x; quick = false takes the careful path alone.
double sinOrCos(double x, bool cosine, bool quick) {
    if (std::isnan(x)) return x + x;
    if (std::isinf(x)) return std::numeric_limits<double>::quiet_NaN();
    const double magnitude = std::fabs(x);
    // Near zero the first term alone rounds to the result.
    if (magnitude < 0x1p-27) return cosine ? 1.0 : x;
    double result;
    if (quick && magnitude < 0x1p10 && quickSinOrCos(magnitude, cosine, x < 0, result)) return result;
    Reduced reduced{0, {magnitude, 0}};
    if (magnitude > 0x1.921fb54442d18p-1) reduced = reduce(magnitude);
    // sin and cos of quadrant * pi/2 + r.
    int quadrant = reduced.quadrant + (cosine ? 1 : 0);
    DoubleDouble v = quadrant % 2 ? cosSeries(reduced.r) : sinSeries(reduced.r);
    if ((quadrant & 3) >= 2) v = -v;
    if (!cosine && x < 0) v = -v;   // sine is odd, cosine even
    return rounded(v);
}

double arctan(double x, bool quick) {
    if (std::isnan(x)) return x + x;
    const double magnitude = std::fabs(x);
    if (magnitude < 0x1p-27) return x;
    double result;
    if (quick && magnitude <= 0x1p60 && quickArctan(magnitude, result)) return x < 0 ? -result : result;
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

double realSin(double x) { return sinOrCos(x, false, true); }
double realCos(double x) { return sinOrCos(x, true, true); }
double realAtan(double x) { return arctan(x, true); }

double carefulSin(double x) { return sinOrCos(x, false, false); }
double carefulCos(double x) { return sinOrCos(x, true, false); }
double carefulAtan(double x) { return arctan(x, false); }

void forceQuickPhaseFallback(bool on) { quickBound.store(on ? 1.0 : 0x1p-64, std::memory_order_relaxed); }
long quickPhaseFallbacks() { return fallbacks.load(std::memory_order_relaxed); }
