// filecheck.h -- refuses a run that would write over one of its own inputs: the replay tool's outputs
// against its inputs, the desktop's recording against the controls file in use.
#pragma once

#include <string>
#include <vector>

// A file a run reads (an input) or writes (an output), as named on the command line.
struct FileUse {
    std::string what;    // the option, or "the airplane file"
    std::string path;
    bool output;
};

// Looks at every file named once, before anything is
// opened for writing: false when an output is the same file as an input or as another output, told
// apart by device and inode, not by name (a second name, a link or a symbolic link is the same file),
// and, where a file does not exist yet, by its resolved name (two outputs naming one new file).
// error then names both. An output that is a device name of Windows (reservedOutputName) is refused
// too, there.
bool checkFileUses(const std::vector<FileUse>& files, std::string& error);
