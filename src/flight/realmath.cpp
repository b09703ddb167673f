// realmath.cpp -- sine, cosine and arctangent in double-double arithmetic, rounded once to double.
#include "flight/realmath.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A value hi + lo with |lo| <= half a unit in the last place of hi: about 106 bits.
struct DoubleDouble {
    double hi, lo;
};

// The exact sum of two doubles (Knuth).
DoubleDouble twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// The exact sum when |a| >= |b| (Dekker).
DoubleDouble quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// The exact product of two doubles, without a fused multiply-add (Dekker's splitting).
DoubleDouble twoProduct(double a, double b) {
    constexpr double splitter = 134217729.0;   // 2^27 + 1
    const double ca = splitter * a, cb = splitter * b;
    const double aHi = ca - (ca - a), aLo = a - aHi;
    const double bHi = cb - (cb - b), bLo = b - bHi;
    const double p = a * b;
    return {p, ((aHi * bHi - p) + aHi * bLo + aLo * bHi) + aLo * bLo};
}

DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
    DoubleDouble s = twoSum(a.hi, b.hi);
    const DoubleDouble t = twoSum(a.lo, b.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}

DoubleDouble operator-(DoubleDouble a) { return {-a.hi, -a.lo}; }
DoubleDouble operator-(DoubleDouble a, DoubleDouble b) { return a + -b; }

DoubleDouble operator*(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble p = twoProduct(a.hi, b.hi);
    return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

DoubleDouble operator/(DoubleDouble a, double b) {
    const double q1 = a.hi / b;
    const DoubleDouble p = twoProduct(q1, b);
    const double q2 = (((a.hi - p.hi) - p.lo) + a.lo) / b;
    return quickTwoSum(q1, q2);
}

DoubleDouble operator/(DoubleDouble a, DoubleDouble b) {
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

// The quick evaluations below are within 2^-66 of the value (their leading terms in double-double,
// the small rest in double); when that is too coarse to decide the rounding, the careful one is used.
constexpr double quickBound = 0x1p-63;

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
DoubleDouble sinSeries(DoubleDouble r) {
    const DoubleDouble r2 = r * r;
    DoubleDouble term = r, sum = r;
    for (int k = 1; k <= 15; ++k) {
        term = term * r2 / static_cast<double>((2 * k) * (2 * k + 1));
        sum = k % 2 ? sum - term : sum + term;
    }
    return sum;
}

DoubleDouble cosSeries(DoubleDouble r) {
    const DoubleDouble r2 = r * r;
    DoubleDouble term = {1, 0}, sum = {1, 0};
    for (int k = 1; k <= 15; ++k) {
        term = term * r2 / static_cast<double>((2 * k - 1) * (2 * k));
        sum = k % 2 ? sum - term : sum + term;
    }
    return sum;
}

// For |u| <= 1/16; the first term left out is below 2^-120 of the sum.
DoubleDouble atanSeries(DoubleDouble u) {
    const DoubleDouble u2 = u * u;
    DoubleDouble power = u, sum = u;
    for (int k = 1; k <= 15; ++k) {
        power = power * u2;
        const DoubleDouble term = power / static_cast<double>(2 * k + 1);
        sum = k % 2 ? sum - term : sum + term;
    }
    return sum;
}

DoubleDouble operator+(DoubleDouble a, double b) { return a + DoubleDouble{b, 0}; }

// sin r for |r| <= pi/4 + 2^-40: r - r^3/3! + r^5/5! - r^7/7! in double-double, the rest (below
// 2^-21 of the sum) in double.
DoubleDouble quickSin(DoubleDouble r) {
    const DoubleDouble r2 = r * r;
    const DoubleDouble r3 = r2 * r, r5 = r3 * r2, r7 = r5 * r2;
    const double z = r2.hi;
    const double rest = r7.hi * z *
        (0x1.71de3a556c734p-19 + z * (-0x1.ae64567f544e4p-26 + z * (0x1.6124613a86d09p-33 +
         z * (-0x1.ae7f3e733b81fp-41 + z * (0x1.952c77030ad4ap-49 + z * (-0x1.2f49b46814157p-57 +
         z * (0x1.71b8ef6dcf572p-66 + z * -0x1.761b41316381ap-75)))))));
    return (((-(r7 / 5040.0) + rest) + r5 / 120.0) - r3 / 6.0) + r;
}

// cos r: 1 - r^2/2! + r^4/4! - r^6/6! in double-double, the rest (below 2^-18 of the sum) in double.
DoubleDouble quickCos(DoubleDouble r) {
    const DoubleDouble r2 = r * r;
    const DoubleDouble r4 = r2 * r2, r6 = r4 * r2;
    const double z = r2.hi;
    const double rest = r6.hi * z *
        (0x1.a01a01a01a01ap-16 + z * (-0x1.27e4fb7789f5cp-22 + z * (0x1.1eed8eff8d898p-29 +
         z * (-0x1.93974a8c07c9dp-37 + z * (0x1.ae7f3e733b81fp-45 + z * (-0x1.6827863b97d97p-53 +
         z * (0x1.e542ba4020225p-62 + z * -0x1.0ce396db7f853p-70)))))));
    return (((-(r6 / 720.0) + rest) + r4 / 24.0) - r2 / 2.0) + DoubleDouble{1, 0};
}

// arctan u for |u| <= 1/16: u - u^3/3 in double-double, the rest (below 2^-18 of the sum) in double.
DoubleDouble quickAtan(DoubleDouble u) {
    const DoubleDouble u2 = u * u;
    const DoubleDouble u3 = u2 * u;
    const double z = u2.hi;
    const double rest = u3.hi * z *
        (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11 + z * (1.0 / 13 + z * (-1.0 / 15 +
         z * (1.0 / 17 + z * (-1.0 / 19 + z * (1.0 / 21)))))))));
    return (-(u3 / 3.0) + rest) + u;
}

// pi/2 in three parts, for subtracting small multiples of it exactly enough.
constexpr double halfPi3 = -0x1.f1976b7ed8fbcp-110;

// sin (cosine = false) or cos of x, quickly where that decides the rounding; 0 < |x| < 2^10.
bool quickSinOrCos(double magnitude, bool cosine, bool negative, double& result) {
    const int k = static_cast<int>(magnitude * 0x1.45f306dc9c883p-1 + 0.5);   // nearest multiple of pi/2
    DoubleDouble r = {magnitude, 0};
    if (k > 0) {
        // x - k pi/2: the product's high part is within a factor 2 of x, so the first difference is exact.
        const DoubleDouble p1 = twoProduct(k, halfPi.hi), p2 = twoProduct(k, halfPi.lo);
        r = (DoubleDouble{magnitude - p1.hi, 0} - DoubleDouble{p1.lo, 0}) - (p2 + k * halfPi3);
        if (std::fabs(r.hi) < 0x1p-40) return false;   // too close to a multiple of pi/2: careful path
    }
    const int quadrant = (k + (cosine ? 1 : 0)) & 3;
    DoubleDouble v = quadrant % 2 ? quickCos(r) : quickSin(r);
    if (quadrant >= 2) v = -v;
    if (!cosine && negative) v = -v;
    return roundsSurely(v, quickBound, result);
}

// sin (cosine = false) or cos of x.
double sinOrCos(double x, bool cosine) {
    if (std::isnan(x)) return x + x;
    if (std::isinf(x)) return std::numeric_limits<double>::quiet_NaN();
    const double magnitude = std::fabs(x);
    // Near zero the first term alone rounds to the result.
    if (magnitude < 0x1p-27) return cosine ? 1.0 : x;
    double quick;
    if (magnitude < 0x1p10 && quickSinOrCos(magnitude, cosine, x < 0, quick)) return quick;
    Reduced reduced{0, {magnitude, 0}};
    if (magnitude > 0x1.921fb54442d18p-1) reduced = reduce(magnitude);
    // sin and cos of quadrant * pi/2 + r.
    int quadrant = reduced.quadrant + (cosine ? 1 : 0);
    DoubleDouble v = quadrant % 2 ? cosSeries(reduced.r) : sinSeries(reduced.r);
    if ((quadrant & 3) >= 2) v = -v;
    if (!cosine && x < 0) v = -v;   // sine is odd, cosine even
    return rounded(v);
}

// arctan of 2^-27 <= t <= 2^60, quickly where that decides the rounding: arctan t = arctan c + arctan u
// with c the nearest eighth to t (or to 1/t, then from pi/2) and u = (t - c) / (1 + t c).
bool quickArctan(double t, double& result) {
    const bool inverted = t > 1;
    const int eighths = static_cast<int>((inverted ? 1 / t : t) * 8 + 0.5);
    const double c = eighths / 8.0;
    DoubleDouble u;
    if (!inverted) {
        // t - c is exact (they are within a factor 2 of each other, or c is 0).
        u = DoubleDouble{t - c, 0} / (twoProduct(t, c) + 1.0);
    } else if (eighths == 0) {
        u = DoubleDouble{1, 0} / t;
    } else {
        u = (DoubleDouble{1, 0} - twoProduct(c, t)) / (twoSum(t, c));
    }
    DoubleDouble angle = quickAtan(u);
    if (eighths > 0) angle = arctanOfEighths[eighths - 1] + angle;
    if (inverted) angle = halfPi - angle;
    return roundsSurely(angle, quickBound, result);
}

}  // namespace

double realSin(double x) { return sinOrCos(x, false); }

double realCos(double x) { return sinOrCos(x, true); }

double realAtan(double x) {
    if (std::isnan(x)) return x + x;
    const double magnitude = std::fabs(x);
    if (magnitude < 0x1p-27) return x;
    double result;
    if (magnitude <= 0x1p60 && quickArctan(magnitude, result)) return x < 0 ? -result : result;
    if (magnitude > 0x1p60) {   // pi/2 - 1/t rounds to pi/2
        result = halfPi.hi;
    } else {
        // arctan t = pi/2 - arctan(1/t) brings t into [0, 1]; then arctan t = arctan c + arctan u with
        // c the nearest eighth and u = (t - c) / (1 + t c), |u| <= 1/16.
        const bool inverted = magnitude > 1;
        const DoubleDouble t = inverted ? DoubleDouble{1, 0} / DoubleDouble{magnitude, 0} : DoubleDouble{magnitude, 0};
        const int eighths = static_cast<int>(t.hi * 8 + 0.5);
        DoubleDouble angle;
        if (eighths == 0) {
            angle = atanSeries(t);
        } else {
            const double c = eighths / 8.0;
            const DoubleDouble u = (t - DoubleDouble{c, 0}) / (DoubleDouble{1, 0} + t * DoubleDouble{c, 0});
            angle = arctanOfEighths[eighths - 1] + atanSeries(u);
        }
        if (inverted) angle = halfPi - angle;
        result = rounded(angle);
    }
    return x < 0 ? -result : result;
}
