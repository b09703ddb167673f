// fpenv.cpp -- sets the floating-point environment of the flight; also from before main.
#include "system/fpenv.h"

#include <cfenv>
#include <cstdint>

namespace {

// SSE: every exception masked, round to nearest, no flush-to-zero (bit 15), no denormals-are-zero
// (bit 6); the sticky flags cleared.
[[maybe_unused]] constexpr std::uint32_t sseControl = 0x1F80;
[[maybe_unused]] constexpr std::uint32_t sseControlBits = 0xFFC0;   // all but the sticky flags
// x87: every exception masked (bits 0-5), 64-bit precision (bits 8-9 set), round to nearest (bits 10-11
// clear).
[[maybe_unused]] constexpr std::uint16_t x87Control = 0x037F;
[[maybe_unused]] constexpr std::uint16_t x87ControlBits = 0x0F3F;
// AArch64 FPCR: round to nearest (bits 22-23 clear), no flush-to-zero (bit 24), NaNs propagated rather
// than the default NaN (bit 25), no half-precision flush (bit 19), every trap off (bits 8-12, 15).
[[maybe_unused]] constexpr unsigned aarch64Control = 0;

}  // namespace

void takeFlightFloatingPoint() {
#if defined(__x86_64__) || defined(__i386__)
    std::uint16_t x87 = x87Control;
    __asm__ volatile("fldcw %0" : : "m"(x87));
#if defined(__x86_64__) || defined(__SSE2__)
    std::uint32_t sse = sseControl;
    __asm__ volatile("ldmxcsr %0" : : "m"(sse));
#endif
#elif defined(__aarch64__) && defined(__GNUC__)
    __builtin_aarch64_set_fpcr(aarch64Control);
#else
    // WebAssembly always rounds to nearest and keeps subnormals; elsewhere the C library's own call.
    std::fesetround(FE_TONEAREST);
#endif
}

bool flightFloatingPointTaken() {
#if defined(__x86_64__) || defined(__i386__)
    std::uint16_t x87;
    __asm__ volatile("fnstcw %0" : "=m"(x87));
    if ((x87 & x87ControlBits) != (x87Control & x87ControlBits)) return false;
#if defined(__x86_64__) || defined(__SSE2__)
    std::uint32_t sse;
    __asm__ volatile("stmxcsr %0" : "=m"(sse));
    if ((sse & sseControlBits) != sseControl) return false;
#endif
    return true;
#elif defined(__aarch64__) && defined(__GNUC__)
    constexpr unsigned controlBits = (1u << 19) | (3u << 22) | (1u << 24) | (1u << 25);
    return (__builtin_aarch64_get_fpcr() & controlBits) == aarch64Control;
#else
    return std::fegetround() == FE_TONEAREST;
#endif
}

namespace {

// Before every other start-up constructor of the program (priorities 101 and up come before the
// default ones), so that no static initializer parses or computes in an inherited mode.
__attribute__((constructor(101))) void takeAtStartUp() { takeFlightFloatingPoint(); }

}  // namespace
