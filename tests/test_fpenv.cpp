// test_fpenv.cpp -- the flight's floating-point environment is recognised only when both units hold it:
// each way of leaving it (the x87's precision or rounding, SSE's rounding, flush-to-zero or
// denormals-are-zero) is told apart on its own, and taking the environment again mends it.
#include <gtest/gtest.h>

#include <cstdint>

#include "system/fpenv.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
void setX87(std::uint16_t control) { __asm__ volatile("fldcw %0" : : "m"(control)); }
void setSse(std::uint32_t control) { __asm__ volatile("ldmxcsr %0" : : "m"(control)); }

TEST(FloatingPointEnvironment, EachUnitsSettingsAreCheckedAndTakenAgain) {
    struct Case {
        const char* what;
        bool x87;                // else SSE
        std::uint32_t control;
    } cases[] = {
        {"x87 at 53-bit precision", true, 0x027F}, {"x87 rounding down", true, 0x077F},
        {"x87 toward zero", true, 0x0F7F},
        {"SSE rounding down", false, 0x3F80}, {"SSE flush-to-zero", false, 0x9F80},
        {"SSE denormals-are-zero", false, 0x1FC0},
    };
    takeFlightFloatingPoint();
    ASSERT_TRUE(flightFloatingPointTaken());
    for (const Case& c : cases) {
        if (c.x87) setX87(static_cast<std::uint16_t>(c.control));
        else setSse(c.control);
        const bool taken = flightFloatingPointTaken();
        takeFlightFloatingPoint();
        EXPECT_FALSE(taken) << c.what;
        EXPECT_TRUE(flightFloatingPointTaken()) << c.what;
    }
    setSse(0x1F80 | 0x3F);   // sticky flags only: still the flight's environment
    EXPECT_TRUE(flightFloatingPointTaken());
    takeFlightFloatingPoint();
}
#endif

}  // namespace
