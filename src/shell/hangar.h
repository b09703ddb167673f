// hangar.h -- finding a shipped airplane by its name when it is not a file from here.
#pragma once

// The airplane file to open for name (argv[1]): name itself when a file of that name exists from the
// current directory, when it holds a '/', or when no shipped airplane has that name; otherwise the
// hangar's file, looked up beside the running executable in ../share/aerovant/planes as name and as
// name.txt, so that `aerovant glider` works from an installed, unpacked or moved tree. Null stays null.
// The returned text lives until the next call. Called by both programs' main before the program starts.
char* findInHangar(char* name);

// The line for standard error when no airplane file can be read: the shipped airplanes and how to fly
// one. Said before the program's own question (whether to fly the default airplane), which stays as it is.
extern const char* const hangarHint;
