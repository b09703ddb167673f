// test_alloc.cpp -- the frame loop allocates nothing: a few hundred passes of readControls, stepFlight,
// updateView and drawFrame after a normal start-up, with keys typed and a joystick read, and not one
// call of operator new or malloc.
//
// Counting: operator new and delete are replaced for the whole test binary, and (without AddressSanitizer,
// which owns malloc itself) malloc, calloc and realloc too, forwarding to the C library. They count
// only while `counting` is set, which the frame hooks switch on around each pass's four calls; the
// tool's own work in the hooks (typing keys, setting the joystick) stays outside.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/fixture.h"
#include "flight/state.h"
#include "backends/headless/headless.h"
#include "shell/program.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> newCalls{0};
std::atomic<long> mallocCalls{0};

void* countedNew(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* countedAlignedNew(std::size_t size, std::align_val_t align) {
    if (counting.load(std::memory_order_relaxed)) newCalls.fetch_add(1, std::memory_order_relaxed);
    void* p = nullptr;
    std::size_t alignment = static_cast<std::size_t>(align);
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    if (posix_memalign(&p, alignment, size ? size : 1) == 0) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return countedNew(size); }
void* operator new[](std::size_t size) { return countedNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) { return countedAlignedNew(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return countedAlignedNew(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#if !defined(__SANITIZE_ADDRESS__)
#define AEROVANT_COUNTS_MALLOC 1
// The C library's own entry points, under the names it exports for exactly this kind of wrapper.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}
#else
#define AEROVANT_COUNTS_MALLOC 0
#endif

namespace {

constexpr long passes = 400;

// A flight with something happening in most passes: full throttle, take-off, climb, zoom both ways,
// a turn, the dive into the ice, keys ignored while crashed, a reset, 'j' twice, and keys that are
// no command (upper case, a zero byte with its scan code).
struct TimedKeys {
    long pass;
    const char* keys;
};
const TimedKeys flightKeys[] = {
    {0, "s"},    {100, "2222222"}, {118, "88"}, {150, "+"}, {170, "-"},  {200, "8"},
    {250, "44"}, {256, "5"},       {300, "Q"},  {310, "x888"}, {360, "8s"}, {370, "i"},
    {371, "s"},  {380, "j"},       {385, "j"},  {390, "A"},
};

void typeKeysOfPass(long pass) {
    for (const TimedKeys& k : flightKeys)
        if (k.pass == pass) typeKeys(k.keys);
    if (pass == 395) {
        const std::uint8_t scan[] = {0, 72};
        typeKeys(scan, 2);
    }
}

// Joystick flight: throttle lever and stick in motion, button 1 and both buttons at times, and a
// stretch in which the reading fails.
void moveJoystickOfPass(long pass) {
    std::int16_t ay = static_cast<std::int16_t>(pass < 100 ? 50 : pass < 112 ? 70 : 62);
    std::int16_t ax = static_cast<std::int16_t>(pass % 50 < 5 ? 46 : 50);
    bool b1 = pass % 40 == 0, b2 = pass % 90 == 0;
    setHeadlessJoystick(!(pass >= 300 && pass < 320), ax, ay, 0, b1, b2);
}

bool withJoystick = false;

void beforePass(long pass) {
    counting = false;
    typeKeysOfPass(pass);
    if (withJoystick) moveJoystickOfPass(pass);
    counting = true;
}

void afterDraw(long pass) {
    counting = false;
    if (pass == passes - 1) quitRequested = 1;
}

class NoAllocation : public ::testing::TestWithParam<bool> {};

TEST_P(NoAllocation, FrameLoopAllocatesNothing) {
    restoreProgramStart();
    withJoystick = GetParam();
    // The default airplane's values with the joystick line on: without a readable joystick the
    // calibration switches it off and the keys fly.
    std::string plane = std::string(AEROVANT_SOURCE_DIR) + "/tests/golden/joystick.plane";
    if (withJoystick) setHeadlessJoystick(true, 50, 50, 60, false, false);   // the calibration's reading
    typeKeys("\x1b");   // the title's key
    newCalls = 0;
    mallocCalls = 0;
    frameHooks = FrameHooks{beforePass, nullptr, afterDraw};
    char name[] = "aerovant";
    char* argv[] = {name, plane.data(), nullptr};
    int status = runProgram(2, argv);
    counting = false;
    frameHooks = FrameHooks{nullptr, nullptr, nullptr};

    EXPECT_EQ(status, 0);
    EXPECT_EQ(quitRequested, 1);
    EXPECT_EQ(newCalls.load(), 0) << "operator new called in the frame loop";
    if (AEROVANT_COUNTS_MALLOC) {
        EXPECT_EQ(mallocCalls.load(), 0) << "malloc called in the frame loop";
    }
}

INSTANTIATE_TEST_SUITE_P(KeyboardAndJoystick, NoAllocation, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Joystick" : "Keyboard";
                         });

// The counters themselves work: an allocation inside the counted stretch is seen (volatile, so that
// the compiler may not leave it out).
TEST(NoAllocationCounter, SeesAnAllocation) {
    newCalls = 0;
    mallocCalls = 0;
    counting = true;
    int* volatile p = new int(7);
    void* volatile m = std::malloc(16);
    counting = false;
    delete p;
    std::free(m);
    EXPECT_EQ(newCalls.load(), 1);
    if (AEROVANT_COUNTS_MALLOC) {
        EXPECT_GE(mallocCalls.load(), 2);   // new's malloc and our own
    }
}

}  // namespace
