// recorder.h -- flight recordings: the airplane a flight flew, every key and joystick reading it took,
// and check values of its state, as a text file that a person can read and edit.
//
// The desktop program (--record, --play) and the replay tool (--record, --flight) share this one
// writer and reader. The format, line by line, and the state hash of its check lines are described
// once, in docs/recordings.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/inputscript.h"

// The hash of the flight state that check and end lines hold.
std::uint64_t flightStateHash();

// --- Writing, as the flight goes ---

// Creates path (truncating it) and writes the header and the airplane file's bytes as they are now
// (name null or unopenable: missing); shownName is the name written for it (null: airplaneFile). Sets the key and joystick taps and an exit handler that ends
// the recording on the program's own exits. durable: the file is also synced to the disk every 60
// passes, so that a crash of the machine loses at most a second. timeTitle: writes title-seconds.
// false: nothing was started; error says why.
bool startRecording(const char* path, const char* airplaneFile, const char* shownName, bool durable,
                    bool timeTitle, std::string& error);
// Called by the frame hooks: before readControls, and after the page is shown (before anything
// outside the program stops the loop).
void recordBeforePass(long pass);
void recordAfterPass(long pass);
// Writes the end line and closes the file; does nothing the second time. false: the file could not
// be written completely (the message is on standard error).
bool finishRecording();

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
    long endPasses = 0;
    std::uint64_t endHash = 0;
};

// false: error is "line N: what is wrong".
bool parseRecording(const std::string& text, Recording& out, std::string& error);
// The same from a file; error is "PATH:N: what is wrong" or says why the file cannot be read.
bool readRecording(const std::string& path, Recording& out, std::string& error);
// Writes the recording's airplane to a new temporary file (removed at exit) for the program to read;
// path stays empty when the airplane was missing. false: error says why.
bool airplaneForReplay(const Recording& recording, std::string& path, std::string& error);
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
