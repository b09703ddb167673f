// test_fast_paths_same_bits.cpp -- long flights of the whole program flown twice in one process, once
// with every fast path (the view's, the flight step's, the trig's quick phase, clearing only what was
// drawn) and once with the definitions alone, comparing every frame's picture and the projected state.
// Between passes the pages are now and then written directly, as a caller of pagePixels may, which
// the clear of the drawn parts must not miss.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "flight/filtered.h"
#include "flight/real.h"
#include "flight/realmath.h"
#include "flight/state.h"
#include "platform/graphics.h"
#include "backends/headless/headless.h"
#include "platform/graphicsmode.h"
#include "raster/raster.h"
#include "shell/program.h"
#include "test_random.h"
#include "view/camera.h"
#include "view/fastlanes.h"
#include "view/projection.h"

namespace {

// Fewer under the sanitizers and with the software extended type.
#if defined(__SANITIZE_ADDRESS__) || !AEROVANT_EXTENDED_IS_NATIVE
constexpr long framesPerFlight = 800;
#else
constexpr long framesPerFlight = 6000;
#endif

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}

std::uint64_t hashBytes(const void* data, std::size_t size, std::uint64_t h = 1) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = mix(h, word);
    }
    for (; i < size; ++i) h = mix(h, bytes[i]);
    return h;
}

struct Recording {
    std::vector<std::uint64_t> pictures;   // every page shown, title screen included
    std::vector<std::uint64_t> states;     // the projected state after each pass's updateView
    ProjectionCounts projection;
    FlightFilterCounts flight;
    long trigFallbacks;
};

// The flight being flown: its recording and its pilot.
Recording* flying = nullptr;
Random pilot{1};
long sinceReset = 0, crashedFor = 0;

void hashShownPage() { flying->pictures.push_back(hashBytes(shownPageIndices(), pageSize)); }

// A pilot typing at random: mostly stick and throttle keys, now and then a zoom, a reset after a
// crash or a while; and between some passes a few pixels written straight into the pages.
void beforePass(long) {
    const char keys[] = "8888222244666555sssaaxz+-";
    if (crashed) ++crashedFor;
    if (crashedFor > 30 || sinceReset > 900) {
        typeKeys("i");
        crashedFor = sinceReset = 0;
    } else if (pilot.next() % 6 == 0) {
        const char key[2] = {keys[pilot.next() % (sizeof keys - 1)], 0};
        typeKeys(key);
    }
    ++sinceReset;
    if (pilot.next() % 50 == 0) {
        std::uint8_t* page = pagePixels(static_cast<int>(pilot.next() % 2));
        for (int k = 0; k < 20; ++k) page[pilot.next() % pageSize] = static_cast<std::uint8_t>(pilot.next() % 16);
    }
}

void afterView(long) {
    std::uint64_t h = hashBytes(airplaneScreen, sizeof airplaneScreen);
    h = hashBytes(shadowScreen, sizeof shadowScreen, h);
    h = hashBytes(sceneryScreen, sizeof sceneryScreen, h);
    h = hashBytes(worldPoints, sizeof worldPoints, h);
    h = hashBytes(cameraMatrix, sizeof cameraMatrix, h);
    const std::int16_t flags[3] = {horizonY, viewFromBelow, noseFarther};
    flying->states.push_back(hashBytes(flags, sizeof flags, h));
}

void afterDraw(long pass) {
    if (pass + 1 == framesPerFlight) quitRequested = 1;
}

// The whole program (runProgram) with every fast path switched on or off: the clear of only what was
// drawn, the view's fast path (at the width given), the flight step's double path and the trig's
// quick phase.
Recording fly(const std::string& plane, std::uint64_t seed, bool fast,
              ProjectionPath width = widestProjectionPath()) {
    restoreProgramStart();
    setDirtyClear(fast);
    setProjectionPath(fast ? width : ProjectionPath::definition);
    setFilteredFlight(fast);
    setStoreWidth(fast ? widestStores() : StoreWidth::plain);
    forceQuickPhaseFallback(!fast);
    resetProjectionCounts();
    resetFlightFilterCounts();
    const long trigFallbacksBefore = quickPhaseFallbacks();
    Recording rec;
    flying = &rec;
    pilot = Random{seed};
    sinceReset = crashedFor = 0;
    onPageShown = hashShownPage;
    frameHooks = FrameHooks{beforePass, afterView, afterDraw};
    typeKeys("\x1b");   // past the title screen
    char program[] = "aerovant";
    std::string file = plane;
    char* argv[] = {program, file.data(), nullptr};
    EXPECT_EQ(runProgram(2, argv), 0);
    frameHooks = FrameHooks{nullptr, nullptr, nullptr};
    onPageShown = nullptr;
    flying = nullptr;
    rec.projection = projectionCounts();
    rec.flight = flightFilterCounts();
    rec.trigFallbacks = quickPhaseFallbacks() - trigFallbacksBefore;
    setDirtyClear(true);
    setProjectionPath(widestProjectionPath());
    setFilteredFlight(!AEROVANT_EXTENDED_IS_NATIVE);
    forceQuickPhaseFallback(false);
    setStoreWidth(widestStores());
    return rec;
}

long firstDifference(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

TEST(FastPaths, SameEveryFrameAsWithoutThem) {
    const std::string dir = std::string(AEROVANT_SOURCE_DIR);
    const struct {
        std::string plane;
        std::uint64_t seed;
    } flights[] = {
        {dir + "/planes/default.txt", 1},        {dir + "/planes/sport.txt", 2},
        {dir + "/planes/glider.txt", 3},         {dir + "/tests/golden/glider.plane", 4},
        {dir + "/tests/golden/joystick.plane", 5},
    };
    for (const auto& f : flights) {
        const Recording slow = fly(f.plane, f.seed, false);
        const Recording fast = fly(f.plane, f.seed, true);
        EXPECT_EQ(firstDifference(slow.states, fast.states), -1) << f.plane << ": first differing pass";
        EXPECT_EQ(firstDifference(slow.pictures, fast.pictures), -1) << f.plane << ": first differing picture";
        EXPECT_EQ(fast.states.size(), static_cast<std::size_t>(framesPerFlight)) << f.plane;
        // Every switch did its work: off, nothing was kept from a double path and the trig's quick phase
        // handed on every call; on, the double paths are all but always enough and the quick phase
        // decides all but a few calls.
        EXPECT_EQ(slow.projection.kept, 0) << f.plane;
        EXPECT_EQ(slow.flight.kept, 0) << f.plane;
        EXPECT_GT(fast.projection.kept, 100 * fast.projection.fellBack) << f.plane;
        EXPECT_GT(fast.flight.kept, 10 * fast.flight.fellBack) << f.plane;
        EXPECT_GT(slow.trigFallbacks, 100 * fast.trigFallbacks) << f.plane;
        std::printf("%s: view %ld kept, %ld fell back; flight %ld kept, %ld fell back; trig %ld careful "
                    "(%ld with the quick phase off)\n",
                    f.plane.c_str(), fast.projection.kept, fast.projection.fellBack, fast.flight.kept,
                    fast.flight.fellBack, fast.trigFallbacks, slow.trigFallbacks);
    }
}

// The first flight again with the view's narrower widths (point by point, pairs): the same frames,
// and the same counts as the widest.
TEST(FastPaths, EveryProjectionWidthFliesTheSame) {
    const std::string plane = std::string(AEROVANT_SOURCE_DIR) + "/planes/default.txt";
    const Recording widest = fly(plane, 1, true);
    for (const ProjectionPath width : {ProjectionPath::pointByPoint, ProjectionPath::pairs}) {
        if (width > widestProjectionPath()) continue;
        const Recording narrower = fly(plane, 1, true, width);
        EXPECT_EQ(firstDifference(widest.states, narrower.states), -1) << static_cast<int>(width);
        EXPECT_EQ(firstDifference(widest.pictures, narrower.pictures), -1) << static_cast<int>(width);
        EXPECT_EQ(widest.projection.kept, narrower.projection.kept) << static_cast<int>(width);
        EXPECT_EQ(widest.projection.fellBack, narrower.projection.fellBack) << static_cast<int>(width);
    }
}

}  // namespace
