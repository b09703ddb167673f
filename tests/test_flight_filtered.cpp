// test_flight_filtered.cpp -- the flight step's double path against the extended expressions it
// stands for: every kept result equals the extended one over random and deliberately hard operands
// (results next to the point halfway between two floats, cancellation, zeros, infinities, NaNs,
// subnormals); a bound made too small is caught, an infinite one sends everything back; and long
// flights give the same state every step with the double path on and off.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "airplane/reset.h"
#include "airplane/setup.h"
#include "controls/keyboard.h"
#include "support/fixture.h"
#include "flight/dynamics.h"
#include "flight/filtered.h"
#include "flight/real.h"
#include "flight/state.h"
#include "backends/headless/headless.h"
#include "test_random.h"

namespace {

// Fewer under the sanitizers and with the software extended type (run under an emulator too).
#if defined(__SANITIZE_ADDRESS__) || !AEROVANT_EXTENDED_IS_NATIVE
constexpr int casesPerOperation = 40000;
constexpr long stepsPerFlight = 3000;
#else
constexpr int casesPerOperation = 400000;
constexpr long stepsPerFlight = 20000;
#endif

constexpr bool filteredByDefault = !AEROVANT_EXTENDED_IS_NATIVE;

// The operands: the generator's numbers shaped as the flight's floats and doubles, and any others.
struct Operands : Random {
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Any float by its bits, now and then a special one.
    float anyFloat() {
        static const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::denorm_min(), -1e-40f,
                                         std::numeric_limits<float>::max(), 1.0f, -1.0f};
        if (below(16) == 0) return specials[below(sizeof specials / sizeof specials[0])];
        const auto bits = static_cast<std::uint32_t>(next());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // A float of the flight's sizes: mostly within 2^-30 .. 2^10, either sign.
    float flightFloat() {
        const float magnitude = static_cast<float>(std::ldexp(1 + uniform(), below(40) - 30));
        return below(2) ? magnitude : -magnitude;
    }
    float someFloat() { return below(4) == 0 ? anyFloat() : flightFloat(); }
    double someDouble() {
        if (below(8) == 0) return anyFloat();
        return std::ldexp((1 + uniform()) * (below(2) ? 1 : -1), below(60) - 45);
    }
};

// A value next to the point halfway between a float and the next one up: the hard case for rounding
// twice (to extended, then to float) against once.
double nearHalfway(Operands& r) {
    const float f = r.flightFloat();
    const double halfway = (double{f} + double{std::nextafter(f, std::numeric_limits<float>::infinity())}) / 2;
    const int ulps = r.below(9) - 4;   // a few doubles either side, or the point itself
    double v = halfway;
    for (int i = 0; i < std::abs(ulps); ++i) v = std::nextafter(v, ulps > 0 ? 1e300 : -1e300);
    return v;
}

bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Tally {
    long kept = 0;
    long fellBack = 0;
    long wrong = 0;
    void add(bool keptIt, bool right) {
        ++(keptIt ? kept : fellBack);
        if (keptIt && !right) ++wrong;
    }
};

// Every operation over random operands, half of them built to land next to a float's halfway point.
// Returns the tally per operation, in the order of the names below.
const char* const operationNames[] = {"lengthSquared", "crossComponent", "quotient", "product",
                                      "sum6", "sum2", "sumWithProduct"};
constexpr int operationCount = 7;

std::vector<Tally> runOperations(std::uint64_t seed) {
    std::vector<Tally> tallies(operationCount);
    Operands r{{seed}};
    for (int i = 0; i < casesPerOperation; ++i) {
        const bool hard = r.below(2) == 0;
        {
            const Vec3 v{r.someFloat(), r.someFloat(), r.someFloat()};
            double out;
            const bool k = provenLengthSquared(v, out);
            const double want = Extended(v.x) * v.x + Extended(v.y) * v.y + Extended(v.z) * v.z;
            tallies[0].add(k, sameDouble(out, want));
        }
        {
            float a = r.someFloat(), b = r.someFloat(), c = r.someFloat(), d = r.someFloat();
            if (hard) {   // a b - c d next to a halfway point: c d a float product, a b the rest
                const double target = nearHalfway(r);
                c = r.flightFloat();
                d = r.flightFloat();
                a = r.flightFloat();
                b = static_cast<float>((target + double{c} * d) / a);
            }
            float out;
            const bool k = provenCrossComponent(a, b, c, d, out);
            tallies[1].add(k, sameFloat(out, static_cast<float>(Extended(a) * b - Extended(c) * d)));
        }
        {
            float x = r.someFloat();
            double length = r.someDouble();
            if (hard) length = x / nearHalfway(r);
            float out;
            const bool k = provenQuotient(x, length, out);
            tallies[2].add(k, sameFloat(out, static_cast<float>(Extended(x) / length)));
        }
        {
            float f = r.someFloat();
            double g = r.someDouble();
            if (hard) g = nearHalfway(r) / f;
            float out;
            const bool k = provenProduct(f, g, out);
            tallies[3].add(k, sameFloat(out, static_cast<float>(Extended(f) * g)));
        }
        {
            float t[6];
            for (float& x : t) x = r.someFloat();
            if (hard) {   // a float, half its step up, and four small terms that decide the rounding
                const float f = r.flightFloat();
                const float step = std::nextafter(f, 2 * f) - f;
                t[0] = f;
                t[1] = step / 2;
                for (int j = 2; j < 6; ++j)
                    t[j] = static_cast<float>(std::ldexp(r.uniform(), -(45 + r.below(30))) * (r.below(2) ? f : -f));
            }
            float out;
            const bool k = provenSum6(t[0], t[1], t[2], t[3], t[4], t[5], out);
            const float want = static_cast<float>(Extended(t[0]) + t[1] + t[2] + t[3] + t[4] + t[5]);
            tallies[4].add(k, sameFloat(out, want));
        }
        {
            float a = r.someFloat(), b = r.someFloat();
            if (hard) {   // a large and a small float whose sum is next to a halfway point of a's size
                a = r.flightFloat();
                b = static_cast<float>(std::ldexp(r.uniform(), -30) * a);
            }
            float out;
            const bool k = provenSum2(a, b, out);
            tallies[5].add(k, sameFloat(out, static_cast<float>(Extended(a) + b)));
        }
        {
            float a = r.someFloat(), f = r.someFloat();
            double g = r.someDouble();
            if (hard) g = (nearHalfway(r) - a) / f;
            float out;
            const bool k = provenSumWithProduct(a, f, g, out);
            tallies[6].add(k, sameFloat(out, static_cast<float>(a + Extended(f) * g)));
        }
    }
    return tallies;
}

// Restores the switch, the bound and the counts however a test ends.
struct FilterSettings {
    FilterSettings() {
        setFilteredFlight(true);
        beginFilteredStep();
    }
    ~FilterSettings() {
        endFilteredStep();
        setFilteredFlight(filteredByDefault);
        setFlightBoundScale(1);
        resetFlightFilterCounts();
    }
};

TEST(FilteredFlight, EveryKeptResultIsTheExtendedOne) {
    FilterSettings settings;
    ASSERT_TRUE(filteredStep);
    const std::vector<Tally> tallies = runOperations(0xf11e5);
    for (int op = 0; op < operationCount; ++op) {
        const Tally& t = tallies[op];
        EXPECT_EQ(t.wrong, 0) << operationNames[op];
        // The double path decides most cases, even among the hard ones, and the hard cases do reach
        // the extended path.
        EXPECT_GT(t.kept, casesPerOperation / 4) << operationNames[op];
        EXPECT_GT(t.fellBack, 0) << operationNames[op];
        std::printf("%s: %ld kept, %ld fell back\n", operationNames[op], t.kept, t.fellBack);
    }
}

TEST(FilteredFlight, ABoundTooSmallIsCaughtAndAnInfiniteOneKeepsNothing) {
    FilterSettings settings;
    setFlightBoundScale(0x1p-40);
    long wrong = 0;
    for (const Tally& t : runOperations(0xbad)) wrong += t.wrong;
    EXPECT_GT(wrong, 0) << "a bound 2^40 times too small went unnoticed";

    setFlightBoundScale(std::numeric_limits<double>::infinity());
    for (const Tally& t : runOperations(0xbad)) EXPECT_EQ(t.kept, 0);
}

TEST(FilteredFlight, OnlyInTheDefaultRounding) {
    setFilteredFlight(true);
    const int modes[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    for (int mode : modes) {
        ASSERT_EQ(std::fesetround(mode), 0);
        beginFilteredStep();
        const bool on = filteredStep;
        endFilteredStep();
        std::fesetround(FE_TONEAREST);
        EXPECT_FALSE(on) << "rounding mode " << mode;
    }
    beginFilteredStep();
    EXPECT_TRUE(filteredStep);
    stepFlight();   // a step leaves it off for whatever runs outside one
    EXPECT_FALSE(filteredStep);
    setFilteredFlight(filteredByDefault);
}

// The flight state after a step, bit for bit.
std::vector<std::uint8_t> flightState() {
    std::vector<std::uint8_t> bytes;
    auto add = [&bytes](const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    add(&position, sizeof position);
    add(&velocity, sizeof velocity);
    add(&noseAxis, sizeof noseAxis);
    add(&rightAxis, sizeof rightAxis);
    add(&upAxis, sizeof upAxis);
    add(&speed, sizeof speed);
    add(&dragFactor, sizeof dragFactor);
    add(&throttle, sizeof throttle);
    add(&aileron, sizeof aileron);
    add(&elevator, sizeof elevator);
    add(&crashed, sizeof crashed);
    add(&airborne, sizeof airborne);
    return bytes;
}

struct Parameters {
    double power, drag, lift, weight, roll, pitch;
};

// A pilot typing at random (stick, aileron, throttle, resets), the airplane's values overridden
// when given; returns every step's state.
std::vector<std::vector<std::uint8_t>> fly(const std::string& plane, const Parameters* override,
                                           std::uint64_t seed, bool filtered) {
    restoreProgramStart();
    setupSimulation(plane.c_str());
    if (override) {
        enginePower = override->power;
        savedDragFactor = dragFactor = override->drag;
        liftFactor = override->lift;
        gravity = override->weight;
        gravityVector = Vec3{0, 0, static_cast<float>(-override->weight)};
        rollRate = override->roll;
        pitchRate = override->pitch;
    }
    resetFlight();
    setFilteredFlight(filtered);
    resetFlightFilterCounts();
    Operands r{{seed}};
    const char keys[] = "88882222446665sssaaxzi";
    std::vector<std::vector<std::uint8_t>> states;
    for (long step = 0; step < stepsPerFlight; ++step) {
        if (r.below(5) == 0) {
            const char key[2] = {keys[r.below(sizeof keys - 1)], 0};
            typeKeys(key);
        }
        readControls();
        stepFlight();
        states.push_back(flightState());
    }
    setFilteredFlight(filteredByDefault);
    return states;
}

TEST(FilteredFlight, LongFlightsTheSameEveryStep) {
    const std::string dir = AEROVANT_SOURCE_DIR;
    const Parameters huge = {1e30, 1e-30, 1e20, 1e25, 1e30, 1e30};
    const Parameters tiny = {1e-300, 1e-310, 1e-300, 1e-40, 1e-300, 1e-320};
    const Parameters steep = {0.05, 0.001, 0.2, 0.003, 0.9, 0.8};
    const struct {
        std::string plane;
        const Parameters* override;
    } flights[] = {
        {dir + "/planes/default.txt", nullptr}, {dir + "/planes/sport.txt", nullptr},
        {dir + "/planes/glider.txt", nullptr},  {dir + "/tests/golden/glider.plane", nullptr},
        {dir + "/planes/default.txt", &huge},   {dir + "/planes/default.txt", &tiny},
        {dir + "/planes/default.txt", &steep},
    };
    std::uint64_t seed = 1;
    for (const auto& f : flights) {
        const auto extended = fly(f.plane, f.override, seed, false);
        const auto filtered = fly(f.plane, f.override, seed, true);
        const FlightFilterCounts counts = flightFilterCounts();
        ++seed;
        long first = -1;
        for (std::size_t i = 0; i < extended.size() && first < 0; ++i)
            if (extended[i] != filtered[i]) first = static_cast<long>(i);
        EXPECT_EQ(first, -1) << f.plane << (f.override ? " (values overridden)" : "") << ": first differing step";
        // In flight the double path is nearly always enough. (The sums of squares fall back most:
        // two squares of floats often add up to a point exactly halfway between two doubles, and a
        // tiny third one decides which way the extended sum rounds.)
        if (!f.override) {
            EXPECT_GT(counts.kept, 30 * counts.fellBack) << f.plane;
        }
        std::printf("%s%s: %ld kept, %ld fell back\n", f.plane.c_str(), f.override ? " (overridden)" : "",
                    counts.kept, counts.fellBack);
    }
}

}  // namespace
