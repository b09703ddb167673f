// bench_frame.cpp -- aerovant-bench: what one pass of the frame loop costs, stage by stage, against the
// floor every frame pays, clearing one page.
//
// The program state is set up as the start-up does (airplane file, title screen with its key, text
// centred, joystick calibration, first reset) on the headless backend, and then flown by a key script
// that climbs and turns, reset with 'i' after a crash or after a while, so the stages see a realistic
// mix of poses. Every benchmark runs whole passes and times its own stage only (manual timing with the
// steady clock; "clock read" is what two clock reads cost, contained in every figure). The Time column
// is the stage's; the CPU column is the whole iteration's (a full pass and the key typing). The last
// line of the output is `whole pass / page clear: R`, for scripts.
//
// Then the timed flights: every whole pass of long flights timed on its own, the benchmark's flight at
// the home zoom and zoomed in two, four and six steps (the near scenery and the airplane fill the
// screen). Each flight is flown several times and each pass keeps its fastest time, and so does each
// of as many full page clears, their mean the unit of these figures: `timed flights: ...`, the mean
// pass of the flight at the home zoom, `pass, home zoom: mean M ns = m page clears`, and the worst
// frames as the median, 99th and 99.9th percentile and the largest, in ns and in page clears:
// `worst frame, FLIGHT: median M p99 A p99.9 B max C ns = m a b c page clears`, and the same for all
// zoomed flights together (`zoomed flights`).
//
//   aerovant-bench [AIRPLANE-FILE] [--stores=plain] [--runs=N] [--worst-only] [benchmark options]
// Without a file it takes planes/default.txt when there is one, otherwise the default airplane.
// --stores=plain takes the plain stores where the processor has wider ones; --runs=N flies each timed
// flight N times (default 5); --worst-only skips the stage benchmarks.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "airplane/reset.h"
#include "airplane/setup.h"
#include "controls/joystick.h"
#include "controls/keyboard.h"
#include "flight/dynamics.h"
#include "flight/state.h"
#include "platform/graphics.h"
#include "backends/headless/headless.h"
#include "platform/graphicsmode.h"
#include "raster/raster.h"
#include "shell/title.h"
#include "view/camera.h"
#include "view/frame.h"
#include "view/projection.h"
#if __has_include("system/fpenv.h")   // the benchmark is also built against older trees (bench/report.sh)
#include "system/fpenv.h"
#define AEROVANT_FLIGHT_FLOATING_POINT 1
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The flight: frame of the flight -> one key typed before that pass.
struct ScriptKey {
    long frame;
    char key;
};
const ScriptKey flightScript[] = {
    {0, 's'},                                               // full throttle
    {100, '2'}, {101, '2'}, {102, '2'}, {103, '2'}, {104, '2'}, {105, '2'}, {106, '2'},   // rotate
    {118, '8'}, {119, '8'},                                 // ease into the climb
    {200, '8'},
    {250, '4'}, {251, '4'}, {256, '5'},                     // bank left and hold it: a turn
    {330, '6'}, {331, '6'}, {336, '5'},                     // and back
    {420, '4'}, {426, '5'}, {470, '6'}, {476, '5'},
};
constexpr long flightLength = 700;   // frames before a fresh reset
constexpr long crashedFrames = 40;   // frames a crash is watched before the reset
constexpr long passesPerBenchmark = 20000;   // about 28 flights

long flightFrame = 0;
long crashedFor = 0;
int zoomSteps = 0;   // '+' typed at the start of every flight (the reset undoes the zoom)

// Types this pass's key (before the pass, outside every timed stretch).
void feedKeys() {
    if (crashed) ++crashedFor;
    if (flightFrame >= flightLength || crashedFor > crashedFrames) {
        typeKeys("i");
        flightFrame = -1;   // the reset's pass; the script starts with the next one
        crashedFor = 0;
    } else {
        if (flightFrame == 1)
            for (int i = 0; i < zoomSteps; ++i) typeKeys("+");
        for (const ScriptKey& k : flightScript)
            if (k.frame == flightFrame) {
                const std::uint8_t byte = static_cast<std::uint8_t>(k.key);
                typeKeys(&byte, 1);
            }
    }
    ++flightFrame;
}

// setupSimulation with the prompt's text kept off the benchmark's output.
void setupQuietly(const char* plane) {
    std::fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, 1);
    setupSimulation(plane);
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, 1);
        close(saved);
    }
    if (null >= 0) close(null);
}

bool plainStores = false;   // --stores=plain

// The start-up sequence, as the program makes it.
void startUp(const char* plane) {
    resetHeadless();
    resetGraphicsState();
#ifdef AEROVANT_STORE_WIDTHS
    if (plainStores) setStoreWidth(StoreWidth::plain);
#endif
    if (!plane) typeKeys("y");   // the missing-file prompt: fly the default airplane
    setupQuietly(plane);
    typeKeys("\x1b");            // the title's key
    showTitleScreen();
    settextjustify(1, 1);
    calibrateJoystick();
    resetFlight();
}

using Stage = void (*)();
void wholePass() {
    readControls();
    stepFlight();
    updateView();
    drawFrame();
}
void nothing() {}

// One pass per iteration; `timed` is the stage whose time counts (wholePass: all four calls).
void runPasses(benchmark::State& state, Stage timed) {
    const Stage stages[] = {readControls, stepFlight, updateView, drawFrame};
    for (auto _ : state) {
        feedKeys();
        Clock::duration spent{};
        if (timed == wholePass || timed == nothing) {
            auto t0 = Clock::now();
            if (timed == wholePass) wholePass();
            spent = Clock::now() - t0;
            if (timed == nothing) wholePass();
        } else {
            for (Stage s : stages) {
                if (s != timed) {
                    s();
                    continue;
                }
                auto t0 = Clock::now();
                s();
                spent = Clock::now() - t0;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
}

// The floor: cleardevice as a full clear of the whole page, whatever was drawn on it (the clear that
// only zeroes what was drawn is part of drawFrame's figure, not of the floor).
void pageClear(benchmark::State& state) {
    setDirtyClear(false);
    for (auto _ : state) {
        auto t0 = Clock::now();
        cleardevice();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    setDirtyClear(true);
}

// The whole page marked drawn and cleared as cleardevice clears what was drawn: the widest stores'
// full clear (the floor's memset is the library's).
void wholeDirtyClear(benchmark::State& state) {
    for (auto _ : state) {
        pagePixels(0);   // marks it all
        setactivepage(0);
        auto t0 = Clock::now();
        cleardevice();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}

// The timed flights are flown this many times (--runs=N), and each pass's time is its fastest: the
// flights are the same every time, so a pass that another program or an interrupt delayed in one run
// is timed again undisturbed in the next.
int flightRuns = 5;

double nanosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// The drawn pixels of a pass: those of the page it showed that are not the background (index 0).
// Counted outside the timing, for every sampledPass-th pass of the first run (the flights are the same
// in every run).
constexpr long sampledPass = 10;
long drawnPixels() {
    const std::uint8_t* page = shownPageIndices();
    long drawn = 0;
    for (int i = 0; i < pageSize; ++i) drawn += page[i] != 0;
    return drawn;
}

// Every whole pass of `passes` timed on its own, from a fresh start, with `steps` zoom steps a flight:
// the fastest of flightRuns flights for each pass; `pixels` gets the drawn pixels of the sampled passes.
std::vector<double> passTimes(const char* plane, int steps, long passes, std::vector<long>& pixels) {
    std::vector<double> fastest(static_cast<std::size_t>(passes), HUGE_VAL);
    pixels.assign(static_cast<std::size_t>((passes + sampledPass - 1) / sampledPass), 0);
    for (int run = 0; run < flightRuns; ++run) {
        startUp(plane);
        flightFrame = 0;
        crashedFor = 0;
        zoomSteps = steps;
        for (long pass = 0; pass < passes; ++pass) {
            double& ns = fastest[static_cast<std::size_t>(pass)];
            feedKeys();
            const auto t0 = Clock::now();
            wholePass();
            ns = std::min(ns, nanosecondsSince(t0));
            if (run == 0 && pass % sampledPass == 0) pixels[static_cast<std::size_t>(pass / sampledPass)] = drawnPixels();
        }
    }
    zoomSteps = 0;
    return fastest;
}

// The pass as a fixed part and a cost per drawn pixel: the least-squares line through the sampled
// passes of all the timed flights (time against drawn pixels).
struct PassCost {
    double fixed, perPixel;
    long samples;
};
PassCost fitPassCost(const std::vector<double>& ns, const std::vector<long>& pixels) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const double x = static_cast<double>(pixels[i]), y = ns[i * sampledPass];
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return {(sy - slope * sx) / n, slope, static_cast<long>(n)};
}

// The floor timed as the passes are: passesPerBenchmark full clears, each the fastest of flightRuns
// runs; their mean.
double fastestPageClear() {
    std::vector<double> fastest(passesPerBenchmark, HUGE_VAL);
    setDirtyClear(false);
    for (int run = 0; run < flightRuns; ++run)
        for (double& ns : fastest) {
            const auto t0 = Clock::now();
            cleardevice();
            ns = std::min(ns, nanosecondsSince(t0));
        }
    setDirtyClear(true);
    double sum = 0;
    for (double ns : fastest) sum += ns;
    return sum / static_cast<double>(fastest.size());
}

void printDistribution(const char* name, std::vector<double> ns, double clear) {
    std::sort(ns.begin(), ns.end());
    const auto at = [&](double share) {
        const std::size_t i = static_cast<std::size_t>(std::ceil(share * static_cast<double>(ns.size())));
        return ns[std::min(ns.size() - 1, i == 0 ? 0 : i - 1)];
    };
    const double median = at(0.5), p99 = at(0.99), p999 = at(0.999), max = ns.back();
    std::printf("worst frame, %s: median %.0f p99 %.0f p99.9 %.0f max %.0f ns = %.2f %.2f %.2f %.2f page clears\n", name,
                median, p99, p999, max, median / clear, p99 / clear, p999 / clear, max / clear);
}

// The worst frames in page clears, and the mean pass of the flight at the home zoom against the floor,
// both timed pass by pass as the fastest of flightRuns runs.
void reportWorstFrames(const char* plane) {
    constexpr long passes = 30000;
    const double clear = fastestPageClear();
    std::printf("timed flights: each pass the fastest of %d runs; page clear %.0f ns\n", flightRuns, clear);
    const struct {
        const char* name;
        int steps;
    } flights[] = {{"home zoom", 0}, {"zoomed 2", 2}, {"zoomed 4", 4}, {"zoomed 6", 6}};
    std::vector<double> zoomed, allTimes;
    std::vector<long> allPixels;
    for (const auto& f : flights) {
        std::vector<long> pixels;
        std::vector<double> ns = passTimes(plane, f.steps, passes, pixels);
        allTimes.insert(allTimes.end(), ns.begin(), ns.end());
        allPixels.insert(allPixels.end(), pixels.begin(), pixels.end());
        if (f.steps == 0) {
            double sum = 0;
            for (double n : ns) sum += n;
            const double mean = sum / static_cast<double>(ns.size());
            std::printf("pass, home zoom: mean %.0f ns = %.2f page clears\n", mean, mean / clear);
        }
        printDistribution(f.name, ns, clear);
        if (f.steps > 0) zoomed.insert(zoomed.end(), ns.begin(), ns.end());
    }
    printDistribution("zoomed flights", zoomed, clear);
    static_assert(30000 % sampledPass == 0, "each flight's samples start at its first pass");
    const PassCost cost = fitPassCost(allTimes, allPixels);
    std::printf("pass cost: fixed %.0f ns + %.4f ns per drawn pixel = %.2f page clears + %.4f page clears per 1000 "
                "drawn pixels (least squares over %ld passes of the timed flights)\n",
                cost.fixed, cost.perPixel, cost.fixed / clear, 1000 * cost.perPixel / clear, cost.samples);
}

// Collects each benchmark's time per iteration (ns) while the console reporter prints as usual.
// Coloured only on a terminal, so that a script reads plain text.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    CollectingReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With repetitions, the mean stands for the benchmark; otherwise the single run.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
            nanoseconds[run.run_name.function_name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds;
};

const char* planeFromArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') return argv[i];
    if (std::FILE* f = std::fopen("planes/default.txt", "r")) {
        std::fclose(f);
        return "planes/default.txt";
    }
    return nullptr;
}

// A million calls of aimCamera on targets spread around the eye as a flight's are (a ring of 4096
// positions from 2 to 60 feet away, from below to well above): its time per call, free of the frame.
void timeAimCamera() {
    constexpr int targets = 4096;
    constexpr long calls = 1000000;
    std::vector<Vec3> ring(targets);
    std::uint32_t seed = 12345;
    auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return static_cast<float>(seed >> 8) / 16777216.0f; };
    for (Vec3& v : ring) {
        const float distance = 2 + 58 * next(), angle = 6.2831853f * next();
        v = {distance * std::cos(angle), distance * std::sin(angle), -2 - 30 * next() + 25 * next()};
    }
    float matrix[3][3];
    float sum = 0;
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) {
        aimCamera(ring[i % targets], matrix);
        sum += matrix[2][2];
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    std::printf("aimCamera: %.1f ns per call over %ld calls (checksum %.3f)\n", ns / calls, calls, sum);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef AEROVANT_FLIGHT_FLOATING_POINT
    takeFlightFloatingPoint();   // again, after every start-up object (system/fpenv.h)
#endif
    const char* plane = planeFromArguments(argc, argv);
    std::vector<char*> benchmarkArgs;
    bool worstOnly = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--worst-only") == 0) {
            worstOnly = true;
        } else if (std::strcmp(argv[i], "--stores=plain") == 0) {
            plainStores = true;
        } else if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            flightRuns = std::atoi(argv[i] + 7);
            if (flightRuns < 1) {
                std::fprintf(stderr, "aerovant-bench: --runs takes a number of runs, 1 or more\n");
                return 2;
            }
        } else if (i == 0 || argv[i][0] == '-') {
            benchmarkArgs.push_back(argv[i]);
        }
    }
    int benchmarkArgc = static_cast<int>(benchmarkArgs.size());
    benchmark::Initialize(&benchmarkArgc, benchmarkArgs.data());
    if (benchmark::ReportUnrecognizedArguments(benchmarkArgc, benchmarkArgs.data())) return 1;

    startUp(plane);
    std::printf("airplane: %s\n", plane ? plane : "the default airplane");
#ifdef AEROVANT_STORE_WIDTHS
    std::printf("stores: %s\n", storeWidth() == StoreWidth::avx2 ? "avx2" : "plain");
#endif
    if (!worstOnly) timeAimCamera();

    // A fixed number of passes: the manual time of a short stage would otherwise make the library run
    // millions of whole passes to fill its minimum time.
    auto add = [](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(
            passesPerBenchmark);
    };
    add("page clear", pageClear);
    if (!worstOnly) {
        add("clock read", [](benchmark::State& s) { runPasses(s, nothing); });
        add("page clear, dirty whole", wholeDirtyClear);
        add("readControls", [](benchmark::State& s) { runPasses(s, readControls); });
        add("stepFlight", [](benchmark::State& s) { runPasses(s, stepFlight); });
        add("updateView", [](benchmark::State& s) { runPasses(s, updateView); });
        add("drawFrame", [](benchmark::State& s) { runPasses(s, drawFrame); });
        add("whole pass", [](benchmark::State& s) { runPasses(s, wholePass); });
    }

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto pass = reporter.nanoseconds.find("whole pass"), clear = reporter.nanoseconds.find("page clear");
    std::fflush(stdout);
    reportWorstFrames(plane);
    if (pass != reporter.nanoseconds.end() && clear != reporter.nanoseconds.end() && clear->second > 0)
        std::printf("whole pass / page clear: %.2f\n", pass->second / clear->second);
    else
        std::printf("whole pass / page clear: n/a\n");
    return 0;
}
