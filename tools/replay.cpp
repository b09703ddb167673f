// replay.cpp -- aerovant-replay: runs the real program headless from a key and joystick script and
// records what it did (a CSV trace per pass, the pictures as PNG, the frame rate).
//
// The program itself runs unchanged (runProgram); the tool only watches it through the frame hooks
// and the headless backend: keys are typed and joystick readings set at the start of a pass, the
// trace row is written after the view update, the picture after the page is shown, and the run is
// stopped by setting quitRequested after the last wanted pass, so that the program ends as it always
// does (text mode back, status 0). The program's own exits (file prompt declined, no graphics) also
// leave a complete trace and the statistics: both are finished from an atexit handler.
//
// Every write is checked: a trace, a picture or standard output that cannot be written ends the run
// with status 1, and a trace cut short is removed rather than left looking complete.
//
// --record writes a flight recording with the recorder the window uses; --flight turns a recording
// into the same key and joystick scripts, flies its own airplane and checks every check value.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "numbertext.h"
#include "flight/state.h"
#include "describe.h"
#include "platform/console.h"
#include "backends/headless/headless.h"
#include "platform/graphicsmode.h"
#include "system/filecheck.h"
#include "system/outputfile.h"
#include "system/pathtext.h"
#include "system/printable.h"
#include "system/stdstreams.h"
#include "plot.h"
#include "replayargs.h"
#include "shell/commandline.h"
#include "shell/hangar.h"
#include "shell/pilotcontrols.h"
#include "shell/program.h"
#include "shell/recorder.h"
#include "view/projection.h"
#include "system/executable.h"
#include "system/fpenv.h"

namespace {

using Clock = std::chrono::steady_clock;

ReplayOptions options;
std::size_t nextKeyGroup = 0;        // first key group not yet typed
std::size_t nextJoystickChange = 0;  // first joystick change not yet applied
std::size_t nextDeviceChange = 0;    // first device change not yet applied
bool loopStarted = false;            // pass 0 has begun: page shows are frames, not the title
long passesDone = 0;
Clock::time_point loopStart, loopEnd;

std::FILE* trace = nullptr;
bool traceIsRegularFile = false;     // only a regular file is removed when the trace is cut short
char traceBuffer[1 << 16];           // the trace's stdio buffer: no allocation per row
std::string pngPath;                 // DIR/ and then the picture's name; reserved once, any length

// Closes the trace and removes it: it is incomplete. Safe to call from the atexit handler.
void discardTrace() {
    if (!trace) return;
    std::fclose(trace);
    trace = nullptr;
    if (traceIsRegularFile) std::remove(options.traceFile.c_str());
}

// The trace cannot be written (a full disk, /dev/full): say so, drop the partial file and end with 1.
// From the atexit handler (inExitHandler) exit may not be called again; _Exit ends at once.
[[noreturn]] void traceFailed(int error, bool inExitHandler) {
    std::fprintf(stderr, "aerovant-replay: cannot write the trace '%s': %s\n", printableText(options.traceFile).c_str(),
                 std::strerror(error));
    discardTrace();
    if (!inExitHandler) std::exit(1);
    std::fflush(nullptr);
    std::_Exit(1);
}

bool finished = false;
std::string plotTitle;   // --plot's heading: the airplane file as the user named it
const char* const noAirplaneTitle = "no airplane file (the default airplane)";
bool endedWell = true;   // every --flight check agreed, the recording and the plot were written; else status 1

void applyJoystick(const JoystickReading& r) {
    setHeadlessJoystick(r.present, r.ax, r.ay, r.by, r.button1Held, r.button2Held);
}

// Writes the page just shown as pngDir/name. A picture that cannot be written ends the run with 1
// (the trace, incomplete now, is removed).
void writePicture(const char* name) {
    pngPath.resize(options.pngDir.size() + 1);
    pngPath += name;
    if (!writePagePng(pngPath.c_str(), shownPageIndices(), shownPagePalette())) {
        const int error = errno;
        std::fprintf(stderr, "aerovant-replay: cannot write %s: %s\n", printableText(pngPath).c_str(),
                     error != 0 ? std::strerror(error) : "error");
        discardTrace();
        std::exit(1);
    }
}

// Every show before pass 0 is the title screen (or its blank first page); the last one wins.
void titleShown() {
    if (loopStarted || !options.hasPng) return;
    writePicture("title.png");
}

// Keys that the keyboard queue cannot hold any more would be dropped without a trace: a script that
// types them is refused, with the pass named, by the queue's real fill (keys left over from earlier
// passes count). Status 2, as for any bad script; the trace so far is removed.
void typeScriptKeys(const std::string& bytes, const char* when) {
    if (bytes.size() > keyQueueCapacity - queuedKeyCount()) {
        std::fprintf(stderr,
                     "aerovant-replay: the keys typed %s would be dropped: %zu waiting and %zu more do "
                     "not fit the keyboard queue of %zu\n",
                     when, queuedKeyCount(), bytes.size(), keyQueueCapacity);
        discardTrace();
        std::exit(2);
    }
    typeKeys(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void beforePass(long pass) {
    if (pass == 0) {
        loopStarted = true;
        loopStart = Clock::now();
    }
    const auto& groups = options.keys.groups;
    for (; nextKeyGroup < groups.size() && groups[nextKeyGroup].frame <= pass; ++nextKeyGroup) {
        const std::string& bytes = groups[nextKeyGroup].bytes;
        if (bytes.size() <= keyQueueCapacity - queuedKeyCount()) {
            typeKeys(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        } else {
            char when[48];
            std::snprintf(when, sizeof when, "at pass %ld", groups[nextKeyGroup].frame);
            typeScriptKeys(bytes, when);
        }
    }
    const auto& changes = options.joystick.changes;
    for (; nextJoystickChange < changes.size() && changes[nextJoystickChange].frame <= pass;
         ++nextJoystickChange)
        applyJoystick(changes[nextJoystickChange].reading);
    const auto& device = options.device.changes;
    for (; nextDeviceChange < device.size() && device[nextDeviceChange].frame <= pass; ++nextDeviceChange)
        setHeadlessDevice(device[nextDeviceChange].present ? &device[nextDeviceChange].raw : nullptr);
    playbackBeforePass(pass);
    recordBeforePass(pass);
}

const char traceHeader[] =
    "frame,px,py,pz,vx,vy,vz,speed,nx,ny,nz,rx,ry,rz,ux,uy,uz,throttle,aileron,elevator,zoom,"
    "dragFactor,crashed,airborne,horizonY,viewFromBelow,noseFarther\n";

// Floats with 9 and doubles with 17 significant digits: every value reads back exactly.
void writeTraceRow(long pass) {
    const struct {
        double value;
        int digits;
    } numbers[] = {
        {position.x, 9}, {position.y, 9}, {position.z, 9}, {velocity.x, 9}, {velocity.y, 9}, {velocity.z, 9},
        {speed, 17}, {noseAxis.x, 9}, {noseAxis.y, 9}, {noseAxis.z, 9}, {rightAxis.x, 9}, {rightAxis.y, 9},
        {rightAxis.z, 9}, {upAxis.x, 9}, {upAxis.y, 9}, {upAxis.z, 9}, {throttle, 17}, {aileron, 17},
        {elevator, 17}, {zoom, 17}, {dragFactor, 17},
    };
    char row[1024];   // 21 numbers of at most numberTextLimit characters, five small integers
    char* out = appendWhole(row, pass);
    for (const auto& number : numbers) {
        *out++ = ',';
        out = appendNumber(out, number.value, number.digits);
    }
    for (const long flag : {long{crashed}, long{airborne}, long{horizonY}, long{viewFromBelow}, long{noseFarther}}) {
        *out++ = ',';
        out = appendWhole(out, flag);
    }
    *out++ = '\n';
    const int length = static_cast<int>(out - row);
    if (std::fwrite(row, 1, length, trace) != static_cast<std::size_t>(length) || std::ferror(trace))
        traceFailed(errno, false);
}

void afterView(long pass) {
    if (trace) writeTraceRow(pass);
    if (options.hasPlot) recordPlotPass();
}

void afterDraw(long pass) {
    passesDone = pass + 1;
    loopEnd = Clock::now();
    if (options.hasPng && pass % options.every == 0) {
        char name[40];
        std::snprintf(name, sizeof name, "frame-%06ld.png", pass);
        writePicture(name);
    }
    recordAfterPass(pass);
    checkAfterPass(pass);
    if (passesDone >= options.frames) quitRequested = 1;   // after the pass: the loop ends normally
}

// Runs once, on every way out: from main after the program returns, or at the program's own exit(0).
void finish() {
    if (finished) return;
    finished = true;
    if (!finishRecording("aerovant-replay")) endedWell = false;
    if (options.hasFlight && !finishChecking(passesDone, options.framesGiven ? options.frames : -1, "aerovant-replay"))
        endedWell = false;
    if (options.hasPlot && !writePlot(options.plotFile.c_str(), plotTitle.c_str())) {
        std::fprintf(stderr, "aerovant-replay: cannot write the plot '%s': %s\n", printableText(options.plotFile).c_str(),
                     std::strerror(errno));
        endedWell = false;
    }
    if (options.stats) {
        double seconds = passesDone > 0 ? std::chrono::duration<double>(loopEnd - loopStart).count() : 0.0;
        double fps = seconds > 0 ? passesDone / seconds : 0.0;
        std::fprintf(stderr, "frames: %ld, wall time: %.6f s, frames per second: %.1f\n", passesDone,
                     seconds, fps);
    }
    if (trace) {
        if (std::fflush(trace) != 0 || std::ferror(trace)) traceFailed(errno, true);
        std::FILE* const closing = trace;
        trace = nullptr;
        if (std::fclose(closing) != 0) {
            std::fprintf(stderr, "aerovant-replay: cannot write the trace '%s': %s\n",
                         printableText(options.traceFile).c_str(), std::strerror(errno));
            if (traceIsRegularFile) std::remove(options.traceFile.c_str());
            std::fflush(nullptr);
            std::_Exit(1);
        }
    }
    // The file prompt is the program's output on standard output: a lost prompt is a failed run.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "aerovant-replay: cannot write to standard output\n");
        std::_Exit(1);
    }
}

// Opens the trace without blocking (a FIFO without a reader is refused rather than waited on) and
// keeps whether it is a regular file. false with errno set when it cannot be opened.
bool openTrace() {
    trace = openOutputFile(options.traceFile.c_str(), &traceIsRegularFile);
    return trace != nullptr;
}

// The pictures this run writes that already exist in the --png directory: outputs of the same-file
// check (an airplane file named DIR/frame-000000.png must not be overwritten before it is read).
void addPictureOutputs(std::vector<FileUse>& files) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(pathFromText(options.pngDir), ignored)) {
        const std::string name = textFromPath(entry.path().filename());
        long frame = -1;
        if (name == "title.png") {
            frame = 0;
        } else if (name.size() >= 16 && name.compare(0, 6, "frame-") == 0 &&
                   name.compare(name.size() - 4, 4, ".png") == 0 &&
                   !parseWholeNumber(name.substr(6, name.size() - 10), LONG_MAX, frame)) {
            continue;
        }
        if (frame < 0 || frame >= options.frames || frame % options.every != 0) continue;
        files.push_back(FileUse{"--png", textFromPath(entry.path()), true});
    }
}

// Refuses the run before anything is written: status 2, as for any bad argument.
int usageError(const std::string& message, bool withUsage = true) {
    std::fprintf(stderr, "aerovant-replay: %s\n%s%s", printableText(message).c_str(), withUsage ? "\n" : "",
                 withUsage ? replayUsage : "");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    takeFlightFloatingPoint();   // again, after every start-up object (system/fpenv.h)
    openClosedStandardStreams();
    // A reader that goes away (a pipe into head) is a write error to report, not a silent death.
    signal(SIGPIPE, SIG_IGN);
    if (commandLineMayBeCut()) {
        std::fprintf(stderr, "aerovant-replay: the command line is as long as Windows passes on (32,767 "
                     "characters), so it may have been cut; give long scripts in files (--keys-file, "
                     "--joystick-file, --device-file)\n");
        return 2;
    }
    std::string error;
    bool withUsage = true;
    if (!parseReplayArguments(argc, argv, options, error, &withUsage)) return usageError(error, withUsage);
    if (options.help || options.version) {
        if (!putStandardOutput(options.help ? replayUsage : versionText("aerovant-replay").c_str())) {
            std::fprintf(stderr, "aerovant-replay: cannot write to standard output: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    }
    // The plot is headed with the airplane file as named here (a recording's own name is taken below).
    plotTitle = options.hasAirplaneFile ? options.airplaneFile : noAirplaneTitle;
    // `aerovant-replay glider` flies the shipped glider when no file of that name is here.
    if (options.hasAirplaneFile) {
        options.airplaneFile = findInHangar(options.airplaneFile.data());
        // The same-file check guards the file that will be read, the hangar's included.
        for (FileUse& use : options.files)
            if (!use.output && use.what == "the airplane file") use.path = options.airplaneFile;
    }
    if (options.describe) {
        if (!options.hasAirplaneFile) {
            std::fprintf(stderr, "aerovant-replay: --describe needs an airplane file\n\n%s", replayUsage);
            return 2;
        }
        resetHeadless();
        resetGraphicsState();
        const int described = describeAirplane(options.airplaneFile.data());
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "aerovant-replay: cannot write to standard output: %s\n", std::strerror(errno));
            return 1;
        }
        return described;
    }
    if (options.hasPng) {
        std::error_code made;
        std::filesystem::create_directories(pathFromText(options.pngDir), made);
        if (made) return usageError("cannot create the directory '" + options.pngDir + "' for --png: " + made.message());
        pngPath.reserve(options.pngDir.size() + 64);
        pngPath = options.pngDir;
        pngPath += '/';
        addPictureOutputs(options.files);
    }
    if (!checkFileUses(options.files, error)) return usageError(error);
    JoystickMapping mapping;   // the tool reads no controls file but the one it is given
    if (options.hasControls && !readPilotControls("aerovant-replay", options.controlsFile.c_str(), mapping)) return 2;
    if (options.hasPlot) {
        // Written at the end: fail early. The probe does not wait (a FIFO without a reader is refused).
        std::FILE* const probe = openOutputFile(options.plotFile.c_str(), nullptr);
        if (probe == nullptr) {
            const int reason = errno;
            std::fprintf(stderr, "aerovant-replay: cannot write plot file '%s': %s\n\n%s",
                         printableText(options.plotFile).c_str(),
                         reason == ENXIO ? "a FIFO that nobody reads" : std::strerror(reason), replayUsage);
            return 2;
        }
        std::fclose(probe);
        startPlot(options.frames);
    }
    if (options.hasTrace) {
        if (!openTrace()) {
            const int reason = errno;
            return usageError("cannot write trace file '" + options.traceFile + "': " +
                              (reason == ENXIO ? "a FIFO that nobody reads" : std::strerror(reason)));
        }
        // The trace exists now: one named as a picture of this run is caught even where the pictures
        // do not exist yet.
        if (options.hasPng) {
            std::vector<FileUse> written = {FileUse{"--trace", options.traceFile, true}};
            addPictureOutputs(written);
            if (!checkFileUses(written, error)) {
                discardTrace();
                return usageError(error);
            }
        }
        std::setvbuf(trace, traceBuffer, _IOFBF, sizeof traceBuffer);
        if (std::fputs(traceHeader, trace) < 0) traceFailed(errno, false);
    }
    // The program's own exits end here; a replay that failed its checks still says so by its status.
    std::atexit([] {
        if (finished) return;
        finish();
        if (!endedWell) {
            std::fflush(nullptr);
            _exit(1);
        }
    });

    static Recording recording;   // played from while the program runs, exits included
    if (options.hasFlight) {
        std::string airplane;
        if (!readRecording(options.flightFile, recording, error) || !airplaneForReplay(recording, airplane, error)) {
            std::fprintf(stderr, "aerovant-replay: %s\n", printableText(error).c_str());
            return 2;
        }
        const std::string cut = cutLineNote(recording, options.flightFile);
        if (!cut.empty()) std::fprintf(stderr, "aerovant-replay: %s\n", cut.c_str());
        options.keys = recording.keys;   // the joystick readings are played in the program's own terms
        startPlayback(recording);
        options.hasAirplaneFile = !airplane.empty();
        options.airplaneFile = airplane;   // a temporary copy of the recorded file
        plotTitle = recording.airplaneName.empty() ? noAirplaneTitle : recording.airplaneName;
        if (recording.airplaneMissing && !recording.airplaneName.empty()) plotTitle += " (missing: the default airplane)";
        const long passes = recordedPasses(recording);
        if (!options.framesGiven || options.frames > passes) options.frames = passes > 0 ? passes : 1;
        startChecking(recording);
    }
    if (options.hasRecord &&
        !startRecording(options.recordFile.c_str(), options.hasAirplaneFile ? options.airplaneFile.c_str() : nullptr,
                        options.hasFlight && !recording.airplaneName.empty() ? recording.airplaneName.c_str() : nullptr,
                        false, false, error)) {
        std::fprintf(stderr, "aerovant-replay: %s\n", printableText(error).c_str());
        return 2;
    }

    resetHeadless();

    resetGraphicsState();
    if (options.hasJoystick) applyJoystick(options.joystick.initial);
    setJoystickMapping(mapping);
    if (options.device.initial.present) setHeadlessDevice(&options.device.initial.raw);
    typeScriptKeys(options.keys.beforeStart, "before the start");
    onPageShown = titleShown;
    frameHooks = FrameHooks{beforePass, afterView, afterDraw};

    // The program sees its own name and the airplane file only, as when started by hand.
    char* programArgv[] = {argv[0], options.hasAirplaneFile ? options.airplaneFile.data() : nullptr,
                           nullptr};
    const int status = runProgram(options.hasAirplaneFile ? 2 : 1, programArgv);
    finish();
    return endedWell ? status : 1;
}
