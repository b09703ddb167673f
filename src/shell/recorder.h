// recorder.h -- flight recordings: the airplane a flight flew, every key and joystick reading it took,
// and check values of its state, as a text file that a person can read and edit.
//
// The desktop program (--record, --play) and the replay tool (--record, --flight) share this one
// writer and reader. The format, line by line, and the state hash of its check lines are described
// once, in docs/recordings.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/inputscript.h"

// The hash of the flight state that check and end lines hold.
std::uint64_t flightStateHash();

// --- Writing, as the flight goes ---

// Creates path (truncating it) and writes the header and the airplane file's bytes as they are now
// (name null or unopenable: missing); shownName is the name written for it (null: airplaneFile).
// Sets the key and joystick taps, an exit handler, handlers for the signals that end the program
// (SIGHUP, SIGINT, SIGQUIT, SIGTERM and the faults: the end line is written, then the signal takes its
// course) and the backend's sudden end (a lost display). Lines are written whole, every 60 passes;
// durable: also synced to the disk then, so that a crash of the machine loses at most a second.
// timeTitle: writes title-seconds. The file is locked while it is written: a recording another
// program is writing is refused, and left as it is. false: nothing was started; error says why.
bool startRecording(const char* path, const char* airplaneFile, const char* shownName, bool durable,
                    bool timeTitle, std::string& error);
// Called by the frame hooks: before readControls, and after the page is shown (before anything
// outside the program stops the loop).
void recordBeforePass(long pass);
void recordAfterPass(long pass);
// Writes the end line, syncs the file to the disk and closes it; does nothing the second time. false:
// the file could not be written completely (the message, after "programName: ", is on standard
// error); the flight itself went on regardless.
bool finishRecording(const char* programName = "aerovant");

// --- Reading ---

struct FlightCheck {
    long pass;            // after this pass
    std::uint64_t hash;
};

struct Recording {
    bool airplaneMissing = false;
    std::string airplaneName;       // information only
    std::string airplane;           // the file's bytes (when not missing)
    double titleSeconds = -1;       // -1: not recorded
    KeyScript keys;
    JoystickScript joystick;
    std::vector<JoystickChange> laterReadings;   // joystick-later lines, ascending by pass
    std::vector<FlightCheck> checks;   // ascending by pass
    bool hasEnd = false;               // false: the recording was cut short
    int cutLine = 0;                   // the number of a last line left out for want of a line end
    std::string cutText;               // its start
    long endPasses = 0;
    std::uint64_t endHash = 0;
};

// Pass numbers stop here: a recording holds at most 24 hours at 60 passes a second. A check, key,
// joystick or end line beyond it is refused (an endless replay otherwise).
constexpr long maxRecordedPasses = 24L * 60 * 60 * 60;
// A line longer than this is refused (the longest the writer writes is an airplane line of 256
// bytes, escaped).
constexpr std::size_t maxRecordingLine = 1 << 20;
// The keys lines joined, and the joystick lines joined, are at most this long each (as a script
// file of the replay tool); the airplane at most 64 KiB, as much as the writer keeps of the file.
constexpr std::size_t maxRecordedScript = 64u << 20;

// false: error is "line N: what is wrong". A last line without its line end is what a full disk or
// a power loss left of a line: it is left out (cutLine tells), and the flight replays as cut short.
bool parseRecording(const std::string& text, Recording& out, std::string& error);
// The same from a file, which must be a regular file (a FIFO or a device is refused without waiting),
// read line by line; error is "PATH:N: what is wrong" or says why the file cannot be read.
bool readRecording(const std::string& path, Recording& out, std::string& error);
// The note for a recording whose last line was cut ("" when none): "PATH:N: ...".
std::string cutLineNote(const Recording& recording, const std::string& path);
// Hands the recording's airplane to the program in memory (airplaneFromMemory, airplanefile.h): name
// is then the name to give it as its airplane file, empty when the airplane was missing (the
// recording must stay alive while the program runs). false: error says why.
bool airplaneForReplay(const Recording& recording, std::string& name, std::string& error);
// How many passes a replay runs: the recorded end, or for a recording cut short, up to its last
// check, key or joystick change.
long recordedPasses(const Recording& recording);

// --- Playing the recording's joystick readings ---

// From now on the joystick readings come from the recording (which must stay alive) in place of the
// joystick service: each pass its reading in force, a later reading of the same pass its
// joystick-later one. Keys are typed by the caller.
void startPlayback(const Recording& recording);
// Called at the start of each pass, before readControls.
void playbackBeforePass(long pass);
void stopPlayback();

// --- Checking a replay against the recording ---

void startChecking(const Recording& recording);
// Called after each pass (after the page is shown, before anything outside the program stops the
// loop) with the pass number.
void checkAfterPass(long pass);
// After the flight (passesRun passes; limit: at most this many were asked for, -1 none): prints the
// verdict on standard error after "program: ". true when every check reached agrees and the flight
// ended as recorded.
bool finishChecking(long passesRun, long limit, const char* program);
