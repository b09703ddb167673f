/* foreign_fpenv.c -- a library that, preloaded, leaves a program a foreign floating-point environment
 * before its main: rounding upward, flush-to-zero and denormals-are-zero, and on x86 the x87 at 53-bit
 * precision. The golden flights flown under it must still give the committed traces. */
#include <fenv.h>

__attribute__((constructor)) static void foreignEnvironment(void) {
    fesetround(FE_UPWARD);
#if defined(__x86_64__) || defined(__i386__)
    unsigned csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    csr |= (1u << 15) | (1u << 6); /* flush-to-zero, denormals-are-zero */
    __asm__ volatile("ldmxcsr %0" : : "m"(csr));
    unsigned short x87;
    __asm__ volatile("fnstcw %0" : "=m"(x87));
    x87 = (unsigned short)((x87 & ~0x0300u) | 0x0200u); /* 53-bit precision */
    __asm__ volatile("fldcw %0" : : "m"(x87));
#elif defined(__aarch64__)
    unsigned fpcr = __builtin_aarch64_get_fpcr();
    __builtin_aarch64_set_fpcr(fpcr | (1u << 24) | (1u << 25)); /* flush-to-zero, default NaN */
#endif
}
