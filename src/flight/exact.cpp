// exact.cpp -- the rounding-mode checks, and the extended quotient and sum rounded to a double.
#include "flight/exact.h"

#include <cfenv>

#include "flight/real.h"

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#include <xmmintrin.h>
#endif

bool defaultDoubleRounding() {
#if !defined(__x86_64__) && !defined(__i386__)
    if (std::fegetround() != FE_TONEAREST) return false;   // on x86 the control register below says it
#endif
#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
    constexpr unsigned controlBits = 0xFFC0;   // everything but the sticky exception flags
    constexpr unsigned defaultControl = 0x1F80;
    if ((_mm_getcsr() & controlBits) != defaultControl) return false;
#endif
#if defined(__aarch64__) && defined(__GNUC__)
    constexpr unsigned long flushToZero = 1ul << 24;
    if (__builtin_aarch64_get_fpcr() & flushToZero) return false;
#endif
    return true;
}

bool defaultRounding() {
    if (!defaultDoubleRounding()) return false;
#if defined(__x86_64__) || defined(__i386__)
    std::uint16_t x87Control;
    __asm__("fnstcw %0" : "=m"(x87Control));
    constexpr std::uint16_t x87ControlBits = 0x0F3F;   // precision, rounding and exception masks
    if ((x87Control & x87ControlBits) != 0x033F) return false;
#endif
    return true;
}

static bool extendedFormsUsable = true;   // the program starts in the default rounding

void checkExtendedRounding() { extendedFormsUsable = defaultRounding(); }

// The quotient: the residual v - q u is formed with q and u cut in halves: qh uh cancels against v
// exactly (Sterbenz), the rest rounds by less than 2^-76 |v|, far inside the test's margin. (A quotient of
// floats that ends has at most 24 bits: it is never a halfway point.)
double extendedQuotientRounded(double v, double u) {
    const double q = v / u;
    double qh, ql, uh, ul;
    cutInHalves(q, qh, ql);
    cutInHalves(u, uh, ul);
    const double residual = (((v - qh * uh) - qh * ul) - ql * uh) - ql * ul;   // v / u = q + residual / u
    if (extendedFormsUsable && roundedOnceAsTwice(q, residual, u, false)) return q;
    return static_cast<double>(Extended{v} / u);
}

// The sum: twoSum gives the exact remainder, so halfway points are told exactly.
double extendedSumRounded(double a, double b) {
    const DoubleDouble s = twoSum(a, b);
    if (extendedFormsUsable && roundedOnceAsTwice(s.hi, s.lo, 1, true)) return s.hi;
    return static_cast<double>(Extended{a} + b);
}
