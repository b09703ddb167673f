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
//   aerovant-bench [AIRPLANE-FILE] [benchmark options]
// Without a file it takes planes/default.txt when there is one, otherwise the default airplane.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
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
#include "platform/headless/headless.h"
#include "platform/raster.h"
#include "shell/title.h"
#include "view/camera.h"
#include "view/frame.h"
#include "view/projection.h"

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

// Types this pass's key (before the pass, outside every timed stretch).
void feedKeys() {
    if (crashed) ++crashedFor;
    if (flightFrame >= flightLength || crashedFor > crashedFrames) {
        typeKeys("i");
        flightFrame = -1;   // the reset's pass; the script starts with the next one
        crashedFor = 0;
    } else {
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

// The start-up sequence, as the program makes it.
void startUp(const char* plane) {
    resetHeadless();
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
    const char* plane = planeFromArguments(argc, argv);
    std::vector<char*> benchmarkArgs;
    for (int i = 0; i < argc; ++i)
        if (i == 0 || argv[i][0] == '-') benchmarkArgs.push_back(argv[i]);
    int benchmarkArgc = static_cast<int>(benchmarkArgs.size());
    benchmark::Initialize(&benchmarkArgc, benchmarkArgs.data());
    if (benchmark::ReportUnrecognizedArguments(benchmarkArgc, benchmarkArgs.data())) return 1;

    startUp(plane);
    std::printf("airplane: %s\n", plane ? plane : "the default airplane");
    timeAimCamera();

    // A fixed number of passes: the manual time of a short stage would otherwise make the library run
    // millions of whole passes to fill its minimum time.
    auto add = [](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kNanosecond)->Iterations(
            passesPerBenchmark);
    };
    add("clock read", [](benchmark::State& s) { runPasses(s, nothing); });
    add("page clear", pageClear);
    add("readControls", [](benchmark::State& s) { runPasses(s, readControls); });
    add("stepFlight", [](benchmark::State& s) { runPasses(s, stepFlight); });
    add("updateView", [](benchmark::State& s) { runPasses(s, updateView); });
    add("drawFrame", [](benchmark::State& s) { runPasses(s, drawFrame); });
    add("whole pass", [](benchmark::State& s) { runPasses(s, wholePass); });

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto pass = reporter.nanoseconds.find("whole pass"), clear = reporter.nanoseconds.find("page clear");
    std::fflush(stdout);
    if (pass != reporter.nanoseconds.end() && clear != reporter.nanoseconds.end() && clear->second > 0)
        std::printf("whole pass / page clear: %.2f\n", pass->second / clear->second);
    else
        std::printf("whole pass / page clear: n/a\n");
    return 0;
}
