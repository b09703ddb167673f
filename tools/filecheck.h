// filecheck.h -- refuses a run that would write over one of its own inputs.
#pragma once

#include <string>
#include <vector>

#include "replayargs.h"

// Looks at every file named (ReplayOptions::files, plus what the tool adds) once, before anything is
// opened for writing: false when an output is the same file as an input or as another output, told
// apart by device and inode, not by name (a second name, a link or a symbolic link is the same file),
// and, where a file does not exist yet, by its resolved name (two outputs naming one new file).
// error then names both.
bool checkFileUses(const std::vector<FileUse>& files, std::string& error);
