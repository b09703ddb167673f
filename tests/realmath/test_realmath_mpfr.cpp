// test_realmath_mpfr.cpp -- the view's sine, cosine and arctangent against MPFR's correctly rounded
// values, over the angles and quotients the view uses and far beyond them.
// AEROVANT_MATH_SAMPLES sets the count per function and range (default 40000); the seed is printed.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "flight/realmath.h"

namespace {

using Function = double (*)(double);
using Reference = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// Ties one function under test to the two it is measured against: the C library's, which is only
// counted and compared, and MPFR's, which decides what is right.
struct MathFunction {
    const char* name;
    Function ours;
    Function library;
    Reference exact;
};

// The lambdas pick the double overload of the std functions and, capturing nothing, convert to
// plain function pointers.
const MathFunction functions[] = {
    {"sin", realSin, [](double x) { return std::sin(x); }, mpfr_sin},
    {"cos", realCos, [](double x) { return std::cos(x); }, mpfr_cos},
    {"atan", realAtan, [](double x) { return std::atan(x); }, mpfr_atan},
};

// The correctly rounded double, and the error of `value` in units in the last place of the exact one.
struct Exact {
    double rounded;
    // Stays 0 when the value is not finite or the exact result is zero, infinite or NaN; such
    // cases are judged by their bits alone.
    double ulps;
};

Exact exactly(Reference f, double x, double value) {
    mpfr_t in, wide, narrow, diff;
    // The list is variadic, so its end has to be a null of pointer type.
    mpfr_inits2(256, in, wide, diff, static_cast<mpfr_ptr>(nullptr));
    // 53 bits is the precision of a double. The result is rounded to it straight from the
    // argument, not by way of `wide`, which would round twice.
    mpfr_init2(narrow, 53);
    mpfr_set_d(in, x, MPFR_RNDN);
    f(narrow, in, MPFR_RNDN);   // MPFR rounds correctly to the target's precision
    f(wide, in, MPFR_RNDN);
    Exact e{mpfr_get_d(narrow, MPFR_RNDN), 0};
    if (std::isfinite(value) && mpfr_number_p(wide) && !mpfr_zero_p(wide)) {
        mpfr_sub_d(diff, wide, value, MPFR_RNDN);
        mpfr_abs(diff, diff, MPFR_RNDN);
        const long exponent = mpfr_get_exp(wide);   // wide = m * 2^exponent, m in [1/2, 1)
        // Scales the difference so that one unit in the last place becomes 1. For an exact value
        // of 1 the exponent is 1, the factor is 2^52, and an error of 2^-52 counts as 1 ulp.
        mpfr_mul_2si(diff, diff, 53 - exponent, MPFR_RNDN);
        e.ulps = mpfr_get_d(diff, MPFR_RNDN);
    }
    mpfr_clears(in, wide, narrow, diff, static_cast<mpfr_ptr>(nullptr));
    return e;
}

// Comparing bytes keeps +0 and -0 apart, which == would not; NaNs match whatever their payload or
// sign.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

long sampleCount() {
    const char* text = std::getenv("AEROVANT_MATH_SAMPLES");
    return text ? std::atol(text) : 40000;
}

// A range of arguments: uniform in [low, high], or log-uniform in magnitude with both signs.
struct Range {
    const char* name;
    // With `logarithmic` set these are exponents of two, not arguments: -40 and 40 mean magnitudes
    // from 2^-40 up to 2^40.
    double low, high;
    bool logarithmic;
};

const Range ranges[] = {
    {"view angles 0 .. 2pi", 0, 6.2831853, false},
    {"around the turns -8 .. 8", -8, 8, false},
    {"magnitudes 2^-40 .. 2^40", -40, 40, true},
    {"every magnitude", -1074, 1023, true},
};

double draw(const Range& r, std::mt19937_64& random) {
    if (!r.logarithmic) return std::uniform_real_distribution<double>(r.low, r.high)(random);
    const double power = std::uniform_real_distribution<double>(r.low, r.high)(random);
    const double sign = random() & 1 ? -1.0 : 1.0;
    // floor, not the cast's truncation, keeps the binades evenly drawn: a power of -0.3 gives
    // exponent -1 and a magnitude from 0.5 up to 1, while truncation would send everything between
    // -1 and 1 to exponent 0.
    return sign * std::ldexp(std::uniform_real_distribution<double>(1, 2)(random), static_cast<int>(std::floor(power)));
}

}  // namespace

TEST(RealMath, CorrectlyRoundedOverSampledRanges) {
    const std::uint64_t seed = 20261222;
    const long count = sampleCount();
    std::printf("realmath: seed %llu, %ld samples per function and range\n", static_cast<unsigned long long>(seed), count);
    for (const MathFunction& f : functions) {
        for (const Range& r : ranges) {
            // Seeded afresh for each pair, so the three functions meet the same arguments in a
            // range, and a larger count only extends the sequence.
            std::mt19937_64 random(seed);
            long wrong = 0, libraryWrong = 0, disagreeWhereLibraryRight = 0;
            double worst = 0;
            for (long i = 0; i < count; ++i) {
                const double x = draw(r, random);
                const double ours = f.ours(x);
                const Exact e = exactly(f.exact, x, ours);
                const double library = f.library(x);
                if (!sameBits(ours, e.rounded)) {
                    ++wrong;
                    // Only the first three are reported in full, yet a single one fails the test;
                    // hexfloat shows the exact bits.
                    if (wrong <= 3) ADD_FAILURE() << f.name << "(" << std::hexfloat << x << ") = " << ours << ", exact " << e.rounded;
                }
                // The else leaves only samples the library rounds correctly, so a difference there
                // is an error of ours, already in `wrong`.
                if (!sameBits(library, e.rounded)) ++libraryWrong;
                else if (!sameBits(ours, library)) ++disagreeWhereLibraryRight;
                if (e.ulps > worst) worst = e.ulps;
            }
            std::printf("realmath: %-4s %-26s not correctly rounded %ld, max error %.3f ulp; "
                        "C library not correctly rounded %ld\n", f.name, r.name, wrong, worst, libraryWrong);
            EXPECT_EQ(disagreeWhereLibraryRight, 0) << f.name << " " << r.name;
            // Correct rounding errs by at most half a unit; the 1e-9 leaves room for rounding in
            // the measurement itself.
            EXPECT_LT(worst, 0.5 + 1e-9) << f.name << " " << r.name;
        }
    }
}

struct SpecialCase {
    double x;
};

TEST(RealMath, SpecialArgumentsMatchTheExactValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double cases[] = {0.0, -0.0, 0x1p-1074, -0x1p-1074, 0x1p-1022, 1e-300, 0x1p-27, -0x1.fffffffffffffp-28,
                            0x1.921fb54442d18p-1, 0x1.921fb54442d19p-1, 0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1,
                            3.1415926, 4.7123889, 6.2831852, 1.5707963, 1.0, -1.0, 0x1p60, 0x1.0000000000001p60,
                            1e22, 0x1.6ac5b262ca1ffp+849, 0x1p1023, std::numeric_limits<double>::max(), -1e300,
                            inf, -inf, nan};
    for (const double x : cases) {
        for (const MathFunction& f : functions) {
            const double ours = f.ours(x);
            // For an infinite angle MPFR returns NaN, which sameBits matches with any NaN; the
            // arctangent of infinity is finite and compared bit by bit.
            const double expected = exactly(f.exact, x, ours).rounded;
            EXPECT_TRUE(sameBits(ours, expected)) << f.name << "(" << std::hexfloat << x << ") = " << ours << ", exact " << expected;
        }
    }
    // NaN for the infinite angles, and a NaN argument stays NaN.
    EXPECT_TRUE(std::isnan(realSin(inf)) && std::isnan(realCos(-inf)) && std::isnan(realAtan(nan)));
    // signbit is needed because -0.0 == 0.0 holds, so a lost sign would pass an equality check.
    EXPECT_TRUE(std::signbit(realSin(-0.0)) && std::signbit(realAtan(-0.0)));
}
