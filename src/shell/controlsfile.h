// controlsfile.h -- the controls file: the pilot's joystick mapping as plain text, one setting a line.
//
//   # a comment, to the end of the line
//   device Transmitter        the device whose name holds this (letters case-blind); "device first"
//   mode 2                    a preset for a two-stick device (left stick axes 0, 1; right stick 2, 3)
//   aileron 3 reversed        the function's axis (0..63), and reversed when its ends are swapped
//   elevator 10
//   throttle 1
//   axis 1 -20000 20000 20000 the axis's measured minimum, centre (a throttle: its idle end), maximum
//   zoom in 0                 the buttons (0..63) that zoom in and out
//   zoom out 1
//   expo elevator 40          softer around the centre: 0 (straight) .. 100 % (the cube); aileron, elevator
//   rate aileron 70           full deflection scaled: 0 .. 100 % (straight to the ends)
//   trim elevator 2           where the stick rests, in counts (-40..40): + is right, and back (pull)
//
// Later lines override earlier ones. A bad line changes nothing, so its setting keeps its default (or
// what an earlier line gave it), and is reported with its line number; a line whose first word is
// unknown is reported once for that word. Nothing in the file ever stops the program.
// Read by the shell for both programs; written by the guided set-up and the browser's panel.
#pragma once

#include <string>
#include <vector>

#include "input/joymapping.h"

constexpr std::size_t maxControlsFileSize = 1u << 20;   // a larger file is not read (the defaults stay)

// Told each problem as one line of text: "line N: ..." for a line of the file (numbered from 1),
// else about the file as a whole.
using ControlsReport = void (*)(void* context, const char* problem);

// The mapping the text gives, on top of what mapping holds (the defaults, for a file).
void parseControlsText(const char* text, std::size_t size, JoystickMapping& mapping, ControlsReport report, void* context);
// Reads the controls file at path into mapping (the defaults and what the file gives). A file that does
// not exist gives the defaults and no problem unless required (a file named on the command line): then
// false, with the reason reported. Any other file that cannot be read is one problem, and the defaults.
bool readControlsFile(const char* path, bool required, JoystickMapping& mapping, ControlsReport report, void* context);

// The same, the problems collected (tests, tools).
JoystickMapping parseControls(const std::string& text, std::vector<std::string>& problems);
bool readControlsFile(const std::string& path, bool required, JoystickMapping& mapping,
                      std::vector<std::string>& problems, std::string& error);

// The text of a mapping, as the set-up writes it: parseControls gives the same mapping back.
std::string controlsText(const JoystickMapping& mapping);

// $XDG_CONFIG_HOME/aerovant/controls.txt, or ~/.config/aerovant/controls.txt when that is unset,
// empty or relative (ignored, as the XDG rule says); empty when neither XDG_CONFIG_HOME nor HOME is set. Valid until the next call.
const char* defaultControlsPath();

// Writes text to path whole or not at all, making the missing directories: a new file of its own name
// beside it (created exclusively, never through a link), synced to the disk, then renamed over it. A
// path that is a symbolic link is written through: its target is replaced, in the target's folder,
// and the link stays. The file keeps its permissions (600 stays 600). Another program writing the
// file meanwhile (it holds the file's lock) is waited for a moment. false with error set: the first
// thing that went wrong.
bool writeControlsFile(const std::string& path, const std::string& text, std::string& error);
