// test_realmath_quick.cpp -- the quick phase of the view's sine, cosine and arctangent (and of the sine
// and cosine pair) gives bit for bit the careful evaluation's results, and its rounding tests hand the
// careful path what they cannot decide, and every rounding but the default takes the careful path.
// AEROVANT_QUICK_SAMPLES sets the count per function and range.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "flight/realmath.h"

namespace {

long samples() {
    const char* text = std::getenv("AEROVANT_QUICK_SAMPLES");
    if (text) return std::atol(text);
#if defined(__SANITIZE_ADDRESS__) || !defined(__x86_64__)
    return 40000;   // the same draws, fewer of them, under the sanitizers and the emulator
#else
    return 400000;
#endif
}

struct Function {
    const char* name;
    double (*quick)(double);
    double (*careful)(double);
};
const Function functions[] = {
    {"sin", realSin, carefulSin},
    {"cos", realCos, carefulCos},
    {"atan", realAtan, carefulAtan},
};

// Where arguments come from: uniform ranges, magnitudes spread over powers of two, and the places where
// the quick phase changes its table entry, its multiple of pi/2 or its method.
enum class Kind { Uniform, Logarithmic, NearTablePoints, NearQuarterTurns, NearTableGrid, ArctanDirections };
struct Range {
    const char* name;
    Kind kind;
    double low, high;
};
const Range ranges[] = {
    {"view angles 0 .. 2pi", Kind::Uniform, 0, 6.2831853},
    {"around the turns -8 .. 8", Kind::Uniform, -8, 8},
    {"magnitudes 2^-30 .. 2^12", Kind::Logarithmic, -30, 12},
    {"magnitudes 2^-30 .. 2^62", Kind::Logarithmic, -30, 62},
    {"halfway between table points", Kind::NearTablePoints, 0, 0},
    {"near multiples of pi/2", Kind::NearQuarterTurns, 0, 0},
    {"near-table grid 0 .. 6.3, turns", Kind::NearTableGrid, 0, 0},
    {"arctangent directions", Kind::ArctanDirections, 0, 0},
};

// x moved by up to 4 units in the last place either way.
double nudged(double x, std::mt19937_64& random) {
    const int steps = static_cast<int>(random() % 9) - 4;
    for (int s = 0; s < std::abs(steps); ++s) x = std::nextafter(x, steps > 0 ? 2 * x + 1 : -1.0);
    return x;
}

double draw(const Range& r, std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(0, 1);
    const double sign = random() & 1 ? -1.0 : 1.0;
    switch (r.kind) {
    case Kind::Uniform:
        return r.low + (r.high - r.low) * unit(random);
    case Kind::Logarithmic:
        return sign * std::ldexp(1 + unit(random), static_cast<int>(std::floor(r.low + (r.high - r.low) * unit(random))));
    case Kind::NearTablePoints: {
        // i/128 and (i + 1/2)/128 (sine and cosine steps), i/64 and its reciprocal (arctangent), a few
        // units in the last place apart, and a few quarter turns on.
        const int i = static_cast<int>(random() % 129);
        const double point = (i + (random() & 1 ? 0.5 : 0.0)) / (random() & 1 ? 128.0 : 64.0);
        double x = point + static_cast<double>(random() % 4) * 1.5707963267948966;
        if (random() % 4 == 0 && point > 0) x = 1 / point;
        const int steps = static_cast<int>(random() % 9) - 4;
        for (int s = 0; s < std::abs(steps); ++s) x = std::nextafter(x, steps > 0 ? 2 * x + 1 : -1.0);
        return sign * x;
    }
    case Kind::NearTableGrid: {
        // The near table's points i/64, the halfway points between them and the quarter points up to its
        // end at 6.3, and the view's turns (pi to eight digits).
        const double turns[] = {1.5707963, 3.1415926, 4.7123889, 6.2831852, 6.3};
        const int i = static_cast<int>(random() % 808);
        const double x = random() % 8 == 0 ? turns[random() % 5] : (i + (random() & 1 ? 0.5 : 0.0)) / 128;
        return sign * nudged(x, random);
    }
    case Kind::ArctanDirections: {
        // The arctangent's directions j / (256 - j) and the quotients halfway between them.
        const double q = (static_cast<double>(random() % 256) + (random() & 1 ? 0.5 : 0.0)) / 256;
        return sign * nudged(q / (1 - q), random);
    }
    case Kind::NearQuarterTurns: {
        const double k = static_cast<double>(random() % 700);
        return sign * (k * 1.5707963267948966 + std::ldexp(unit(random) - 0.5, -static_cast<int>(random() % 50)));
    }
    }
    return 0;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(RealMathQuick, SameBitsAsTheCarefulEvaluation) {
    const long count = samples();
    for (const Function& f : functions) {
        for (const Range& r : ranges) {
            // The same draws for every function of a range.
            std::mt19937_64 random(0x5eed + static_cast<unsigned>(&r - ranges));
            long differences = 0, pairDifferences = 0, fallbacks = 0;
            for (long i = 0; i < count; ++i) {
                const double x = draw(r, random);
                const long before = quickPhaseFallbacks();
                const double quick = f.quick(x);
                fallbacks += quickPhaseFallbacks() - before;
                const double careful = f.careful(x);
                if (!sameBits(quick, careful) && !(std::isnan(quick) && std::isnan(careful))) {
                    if (++differences <= 3)
                        ADD_FAILURE() << f.name << "(" << std::hexfloat << x << ") = " << quick << ", careful " << careful;
                }
                if (f.quick == realSin) {
                    // The pair gives the sine's bits and realCos's (checked against the careful path on the
                    // same draws), each result deciding for itself where it needs the careful path: as
                    // many of them as the single functions take.
                    const long pairBefore = quickPhaseFallbacks();
                    double s, c;
                    realSinCos(x, s, c);
                    const long pairFallbacks = quickPhaseFallbacks() - pairBefore, cosBefore = quickPhaseFallbacks();
                    const double cosine = realCos(x);
                    const long singleFallbacks = (pairBefore - before) + (quickPhaseFallbacks() - cosBefore);
                    if (!sameBits(s, careful) || !sameBits(c, cosine) || pairFallbacks != singleFallbacks) {
                        if (++pairDifferences <= 3)
                            ADD_FAILURE() << "pair (" << std::hexfloat << x << ") = " << s << ", " << c << "; careful sin "
                                          << careful << ", realCos " << cosine << "; fallbacks " << pairFallbacks
                                          << ", single " << singleFallbacks;
                    }
                }
            }
            std::printf("realmath quick: %-4s %-32s %ld arguments, %ld differences, %ld to the careful path\n", f.name,
                        r.name, count, differences, fallbacks);
            EXPECT_EQ(differences, 0) << f.name << " " << r.name;
            EXPECT_EQ(pairDifferences, 0) << "pair " << r.name;
            // The quick phase decides nearly everything on the ranges the view uses.
            if (r.kind == Kind::Uniform) {
                EXPECT_LT(fallbacks, count / 1000) << f.name << " " << r.name;
            }
        }
    }
}

// With rounding tests that never pass, every call goes to the careful path and still gives its bits;
// the pair counts one call there for each of its results.
TEST(RealMathQuick, FailedRoundingTestTakesTheCarefulPath) {
    forceQuickPhaseFallback(true);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> angle(-8, 8), quotient(-100, 100);
    for (int i = 0; i < 2000; ++i) {
        const double a = angle(random), q = quotient(random);
        const long before = quickPhaseFallbacks();
        const double s = realSin(a), c = realCos(a), t = realAtan(q);
        double pairSin, pairCos;
        realSinCos(a, pairSin, pairCos);
        EXPECT_EQ(quickPhaseFallbacks() - before, 5) << std::hexfloat << a << " " << q;
        EXPECT_TRUE(sameBits(s, carefulSin(a)) && sameBits(c, carefulCos(a)) && sameBits(t, carefulAtan(q)))
            << std::hexfloat << a << " " << q;
        EXPECT_TRUE(sameBits(pairSin, s) && sameBits(pairCos, c)) << std::hexfloat << a;
    }
    forceQuickPhaseFallback(false);
    const long before = quickPhaseFallbacks();
    double s, c;
    realSin(0.5);
    realCos(0.5);
    realAtan(0.5);
    realSinCos(0.5, s, c);
    realSinCos(4.7123889, s, c);   // the cosine, 2^-12 of its M, decided by the medium range's phase
    EXPECT_EQ(quickPhaseFallbacks(), before) << "the quick phase decides these again";
}

// The quick phases' bounds hold in the default rounding alone: in every other setting of either unit
// (the double unit's rounding and flushing, the x87's rounding) each call gives the careful path's bits,
// and no argument up to the near table's end reads outside it (the sanitizer build sees that).
namespace {

struct RoundingSetting {
    const char* name;
    void (*apply)(bool on);   // on: the setting; off: back to the program's start
};

void standardRounding(int mode) { std::fesetround(mode); }
#define STANDARD(mode) [](bool on) { standardRounding(on ? mode : FE_TONEAREST); }

#if defined(__x86_64__) || defined(__i386__)
void x87Rounding(std::uint16_t bits) {
    std::uint16_t control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    control = static_cast<std::uint16_t>((control & ~0x0C00) | bits);
    __asm__ volatile("fldcw %0" : : "m"(control));
}
void doubleUnitBits(unsigned bits, bool on) {
    unsigned csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    csr = on ? csr | bits : csr & ~bits;
    __asm__ volatile("ldmxcsr %0" : : "m"(csr));
}
#endif

const RoundingSetting roundingSettings[] = {
    {"both units upward", STANDARD(FE_UPWARD)},
    {"both units downward", STANDARD(FE_DOWNWARD)},
    {"both units toward zero", STANDARD(FE_TOWARDZERO)},
#if defined(__x86_64__) || defined(__i386__)
    {"x87 upward", [](bool on) { x87Rounding(on ? 0x0800 : 0); }},
    {"x87 downward", [](bool on) { x87Rounding(on ? 0x0400 : 0); }},
    {"x87 toward zero", [](bool on) { x87Rounding(on ? 0x0C00 : 0); }},
    {"SSE upward", [](bool on) { doubleUnitBits(0x4000, on); }},
    {"SSE toward zero", [](bool on) { doubleUnitBits(0x6000, on); }},
    {"SSE flush to zero", [](bool on) { doubleUnitBits(0x8000, on); }},
    {"SSE denormals are zero", [](bool on) { doubleUnitBits(0x0040, on); }},
#endif
};

}  // namespace

TEST(RealMathQuick, OtherRoundingsTakeTheCarefulPath) {
    // The table's last point and past it, the argument that once read past its end, the near range's
    // ends, the view's turns, and draws over 0 .. 6.3.
    std::vector<double> arguments = {6.3, std::nextafter(6.3, 0.0), 6.296875, std::nextafter(6.296875, 7.0),
                                     6.2977807965787536, 6.2831852, 0x1p-27, std::nextafter(0x1p-27, 0.0),
                                     0, 1.5707963, 3.1415926, 4.7123889, 6.3 + 0x1p-40};
    std::mt19937_64 random(25);
    std::uniform_real_distribution<double> angle(0, 6.3);
    const long draws = samples() / 20;
    for (long i = 0; i < draws; ++i) arguments.push_back(angle(random));
    for (const RoundingSetting& setting : roundingSettings) {
        long differences = 0;
        double first = 0;
        setting.apply(true);
        checkTrigRounding();   // as the view does once a pass
        for (const double x : arguments) {
            double s, c;
            realSinCos(x, s, c);
            const bool same = sameBits(realSin(x), carefulSin(x)) && sameBits(realCos(x), carefulCos(x)) &&
                              sameBits(realAtan(x), carefulAtan(x)) && sameBits(s, carefulSin(x)) &&
                              sameBits(c, carefulCos(x));
            if (!same && differences++ == 0) first = x;
        }
        setting.apply(false);
        checkTrigRounding();
        EXPECT_EQ(differences, 0) << setting.name << ": first at " << std::hexfloat << first;
    }
}
