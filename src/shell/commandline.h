// commandline.h -- what both programs' command lines share: the --version text, --option=value, and
// the hint after an unknown option.
//
//   versionText("aerovant")            "aerovant 1.5.0\nCopyright ...\nLicense ...\n..."
//   splitOptionValue("--frames=10")    name "--frames", value "10", true; false without '='
//   unknownOption("aerovant", "--hlep", names)  "unknown option '--hlep'; did you mean '--help'? ..."
#pragma once

#include <string>
#include <vector>

#ifndef AEROVANT_VERSION
#define AEROVANT_VERSION "unknown"
#endif

// The release, as built (CMake's project version).
constexpr const char* aerovantVersion = AEROVANT_VERSION;

// The GNU-style --version text: name and version, the copyright line, the licence lines.
std::string versionText(const char* program);

// An argument "--name=value" split at its first '='. false (name and value untouched) for any other.
bool splitOptionValue(const std::string& arg, std::string& name, std::string& value);

// The nearest of names to option by edit distance (insertions, deletions, substitutions and swaps of
// neighbours), when it is near enough to be a slip: at most one edit in four letters, and never more
// than two. Empty when none is.
std::string nearestOption(const std::string& option, const std::vector<std::string>& names);

// The one-line message for an unknown option, without the program's name in front:
// "unknown option '--hlep'; did you mean '--help'? Try 'aerovant --help'." (the hint when there is one).
// The option is shown as given; the caller makes it printable.
std::string unknownOption(const char* program, const std::string& option, const std::vector<std::string>& names);
