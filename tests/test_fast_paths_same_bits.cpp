// test_fast_paths_same_bits.cpp -- long flights flown twice in one process, once with the fast paths
// (filtered projection, clearing only what was drawn) and once without, comparing every frame's
// picture and the projected state. Between passes the pages are now and then written directly, as a
// caller of pagePixels may, which the clear of the drawn parts must not miss.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "airplane/reset.h"
#include "airplane/setup.h"
#include "controls/joystick.h"
#include "controls/keyboard.h"
#include "fixture.h"
#include "flight/dynamics.h"
#include "flight/real.h"
#include "flight/state.h"
#include "platform/graphics.h"
#include "platform/headless/headless.h"
#include "platform/raster.h"
#include "shell/title.h"
#include "view/camera.h"
#include "view/fastprojection.h"
#include "view/frame.h"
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

std::vector<std::uint64_t>* shownHashes = nullptr;
void hashShownPage() { shownHashes->push_back(hashBytes(shownPageIndices(), pageSize)); }

struct Recording {
    std::vector<std::uint64_t> pictures;   // every page shown, title screen included
    std::vector<std::uint64_t> states;     // the projected state after each pass's updateView
    FilterCounts counts;
};

struct Rng {
    std::uint64_t s;
    std::uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(s >> 33);
    }
};

// A pilot typing at random: mostly stick and throttle keys, now and then a zoom, a reset after a
// crash or a while; and between some passes a few pixels written straight into the pages.
Recording fly(const char* plane, std::uint64_t seed, bool fast, ProjectionLanes lanes = widestProjectionLanes()) {
    restoreProgramStart();
    setDirtyClear(fast);
    setFilteredProjection(fast);
    setProjectionLanes(lanes);
    setStoreWidth(fast ? widestStores() : StoreWidth::plain);
    resetFilterCounts();
    Recording rec;
    shownHashes = &rec.pictures;
    onPageShown = hashShownPage;
    setupSimulation(plane);
    typeKeys("\x1b");
    showTitleScreen();
    settextjustify(1, 1);
    calibrateJoystick();
    resetFlight();

    Rng rng{seed};
    const char keys[] = "8888222244666555sssaaxz+-";
    long sinceReset = 0, crashedFor = 0;
    for (long pass = 0; pass < framesPerFlight; ++pass) {
        if (crashed) ++crashedFor;
        if (crashedFor > 30 || sinceReset > 900) {
            typeKeys("i");
            crashedFor = sinceReset = 0;
        } else if (rng.next() % 6 == 0) {
            const char key[2] = {keys[rng.next() % (sizeof keys - 1)], 0};
            typeKeys(key);
        }
        ++sinceReset;
        if (rng.next() % 50 == 0) {
            std::uint8_t* page = pagePixels(static_cast<int>(rng.next() % 2));
            for (int k = 0; k < 20; ++k) page[rng.next() % pageSize] = static_cast<std::uint8_t>(rng.next() % 16);
        }
        readControls();
        stepFlight();
        updateView();
        std::uint64_t h = hashBytes(airplaneScreen, sizeof airplaneScreen);
        h = hashBytes(shadowScreen, sizeof shadowScreen, h);
        h = hashBytes(sceneryScreen, sizeof sceneryScreen, h);
        h = hashBytes(worldPoints, sizeof worldPoints, h);
        h = hashBytes(cameraMatrix, sizeof cameraMatrix, h);
        const std::int16_t flags[3] = {horizonY, viewFromBelow, noseFarther};
        rec.states.push_back(hashBytes(flags, sizeof flags, h));
        drawFrame();
    }
    rec.counts = filterCounts();
    onPageShown = nullptr;
    setDirtyClear(true);
    setFilteredProjection(true);
    setProjectionLanes(widestProjectionLanes());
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
        const Recording slow = fly(f.plane.c_str(), f.seed, false);
        const Recording fast = fly(f.plane.c_str(), f.seed, true);
        EXPECT_EQ(slow.counts.kept, 0) << f.plane;
        EXPECT_EQ(firstDifference(slow.states, fast.states), -1) << f.plane << ": first differing pass";
        EXPECT_EQ(firstDifference(slow.pictures, fast.pictures), -1) << f.plane << ": first differing picture";
        EXPECT_EQ(fast.pictures.size(), static_cast<std::size_t>(framesPerFlight) + 2) << f.plane;
        // In flight the double path is all but always enough.
        EXPECT_GT(fast.counts.kept, 100 * fast.counts.fellBack) << f.plane;
        std::printf("%s: %ld kept, %ld fell back\n", f.plane.c_str(), fast.counts.kept, fast.counts.fellBack);
    }
}

// The first flight again with the projection's narrower widths (point by point, pairs): the same
// frames, and the same counts as the widest.
TEST(FastPaths, EveryProjectionWidthFliesTheSame) {
    const std::string plane = std::string(AEROVANT_SOURCE_DIR) + "/planes/default.txt";
    const Recording widest = fly(plane.c_str(), 1, true);
    for (const ProjectionLanes lanes : {ProjectionLanes::single, ProjectionLanes::pairs}) {
        if (lanes > widestProjectionLanes()) continue;
        const Recording narrower = fly(plane.c_str(), 1, true, lanes);
        EXPECT_EQ(firstDifference(widest.states, narrower.states), -1) << static_cast<int>(lanes);
        EXPECT_EQ(firstDifference(widest.pictures, narrower.pictures), -1) << static_cast<int>(lanes);
        EXPECT_EQ(widest.counts.kept, narrower.counts.kept) << static_cast<int>(lanes);
        EXPECT_EQ(widest.counts.fellBack, narrower.counts.fellBack) << static_cast<int>(lanes);
    }
}

}  // namespace
