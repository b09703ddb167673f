// replay.cpp -- aerovant-replay: runs the real program headless from a key and joystick script and
// records what it did (a CSV trace per pass, the pictures as PNG, the frame rate).
//
// The program itself runs unchanged (runProgram); the tool only watches it through the frame hooks
// and the headless backend: keys are typed and joystick readings set at the start of a pass, the
// trace row is written after the view update, the picture after the page is shown, and the run is
// stopped by setting quitRequested after the last wanted pass, so that the program ends as it always
// does (text mode back, status 0). The program's own exits (file prompt declined, no graphics) also
// leave a complete trace and the statistics: both are finished from an atexit handler.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "flight/state.h"
#include "describe.h"
#include "platform/headless/headless.h"
#include "plot.h"
#include "replayscript.h"
#include "shell/hangar.h"
#include "shell/program.h"
#include "view/projection.h"

namespace {

using Clock = std::chrono::steady_clock;

ReplayOptions options;
std::size_t nextKeyGroup = 0;        // first key group not yet typed
std::size_t nextJoystickChange = 0;  // first joystick change not yet applied
bool loopStarted = false;            // pass 0 has begun: page shows are frames, not the title
long passesDone = 0;
Clock::time_point loopStart, loopEnd;

std::FILE* trace = nullptr;
char traceBuffer[1 << 16];           // the trace's stdio buffer: no allocation per row
char pngPath[4096];

void applyJoystick(const JoystickReading& r) {
    setHeadlessJoystick(r.present, r.ax, r.ay, r.by, r.button1Held, r.button2Held);
}

void writePicture(const char* path) {
    if (!writePagePng(path, shownPageIndices(), shownPagePalette())) {
        std::fprintf(stderr, "aerovant-replay: cannot write %s\n", path);
        std::exit(1);
    }
}

// Every show before pass 0 is the title screen (or its blank first page); the last one wins.
void titleShown() {
    if (loopStarted || !options.hasPng) return;
    std::snprintf(pngPath, sizeof pngPath, "%s/title.png", options.pngDir.c_str());
    writePicture(pngPath);
}

void beforePass(long pass) {
    if (pass == 0) {
        loopStarted = true;
        loopStart = Clock::now();
    }
    const auto& groups = options.keys.groups;
    for (; nextKeyGroup < groups.size() && groups[nextKeyGroup].frame <= pass; ++nextKeyGroup) {
        const std::string& bytes = groups[nextKeyGroup].bytes;
        typeKeys(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    const auto& changes = options.joystick.changes;
    for (; nextJoystickChange < changes.size() && changes[nextJoystickChange].frame <= pass;
         ++nextJoystickChange)
        applyJoystick(changes[nextJoystickChange].reading);
}

const char traceHeader[] =
    "frame,px,py,pz,vx,vy,vz,speed,nx,ny,nz,rx,ry,rz,ux,uy,uz,throttle,aileron,elevator,zoom,"
    "dragFactor,crashed,airborne,horizonY,viewFromBelow,noseFarther\n";

// Floats with 9 and doubles with 17 significant digits: every value reads back exactly.
void writeTraceRow(long pass) {
    std::fprintf(trace,
                 "%ld,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.17g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,"
                 "%.17g,%.17g,%.17g,%.17g,%.17g,%d,%d,%d,%d,%d\n",
                 pass, position.x, position.y, position.z, velocity.x, velocity.y, velocity.z, speed,
                 noseAxis.x, noseAxis.y, noseAxis.z, rightAxis.x, rightAxis.y, rightAxis.z, upAxis.x,
                 upAxis.y, upAxis.z, throttle, aileron, elevator, zoom, dragFactor, crashed, airborne,
                 horizonY, viewFromBelow, noseFarther);
}

void afterView(long pass) {
    if (trace) writeTraceRow(pass);
    if (options.hasPlot) recordPlotPass();
}

void afterDraw(long pass) {
    passesDone = pass + 1;
    loopEnd = Clock::now();
    if (options.hasPng && pass % options.every == 0) {
        std::snprintf(pngPath, sizeof pngPath, "%s/frame-%06ld.png", options.pngDir.c_str(), pass);
        writePicture(pngPath);
    }
    if (passesDone >= options.frames) quitRequested = 1;   // after the pass: the loop ends normally
}

// Runs on every way out: after main returns and on the program's own exit(0).
void finish() {
    if (trace) {
        if (std::fclose(trace) != 0) std::fprintf(stderr, "aerovant-replay: cannot write the trace\n");
        trace = nullptr;
    }
    if (options.hasPlot && !writePlot(options.plotFile.c_str(), options.airplaneFile.c_str()))
        std::fprintf(stderr, "aerovant-replay: cannot write %s\n", options.plotFile.c_str());
    if (options.stats) {
        double seconds = passesDone > 0 ? std::chrono::duration<double>(loopEnd - loopStart).count() : 0.0;
        double fps = seconds > 0 ? passesDone / seconds : 0.0;
        std::fprintf(stderr, "frames: %ld, wall time: %.6f s, frames per second: %.1f\n", passesDone,
                     seconds, fps);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!parseReplayArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "aerovant-replay: %s\n\n%s", error.c_str(), replayUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(replayUsage, stdout);
        return 0;
    }
    if (options.describe) {
        if (!options.hasAirplaneFile) {
            std::fprintf(stderr, "aerovant-replay: --describe needs an airplane file\n\n%s", replayUsage);
            return 2;
        }
        resetHeadless();
        return describeAirplane(findInHangar(options.airplaneFile.data()));
    }
    if (options.hasPlot) {
        std::FILE* probe = std::fopen(options.plotFile.c_str(), "w");   // written at the end: fail early
        if (!probe) {
            std::fprintf(stderr, "aerovant-replay: cannot write plot file '%s'\n\n%s", options.plotFile.c_str(),
                         replayUsage);
            return 2;
        }
        std::fclose(probe);
        startPlot(options.frames);
    }
    if (options.hasTrace) {
        trace = std::fopen(options.traceFile.c_str(), "w");
        if (!trace) {
            std::fprintf(stderr, "aerovant-replay: cannot write trace file '%s'\n\n%s",
                         options.traceFile.c_str(), replayUsage);
            return 2;
        }
        std::setvbuf(trace, traceBuffer, _IOFBF, sizeof traceBuffer);
        std::fputs(traceHeader, trace);
    }
    std::atexit(finish);

    resetHeadless();
    if (options.hasJoystick) applyJoystick(options.joystick.initial);
    const std::string& early = options.keys.beforeStart;
    typeKeys(reinterpret_cast<const std::uint8_t*>(early.data()), early.size());
    onPageShown = titleShown;
    frameHooks = FrameHooks{beforePass, afterView, afterDraw};

    if (options.hasAirplaneFile) options.airplaneFile = findInHangar(options.airplaneFile.data());
    // The program sees its own name and the airplane file only, as when started by hand.
    char* programArgv[] = {argv[0], options.hasAirplaneFile ? options.airplaneFile.data() : nullptr,
                           nullptr};
    return runProgram(options.hasAirplaneFile ? 2 : 1, programArgv);
}
