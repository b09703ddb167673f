// stdstreams.h -- the standard descriptors at start-up, for both programs' main.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the program
// opens later takes one of them (a trace opened as descriptor 1 would receive the prompt). Called
// first thing in main, before anything is opened. Gives up quietly if /dev/null cannot be opened:
// there is nowhere to report it. Windows: a windowed program started from a console writes its
// standard output and error there (the parent's console, attached) when they are not redirected.
void openClosedStandardStreams();

// Before a question on the console (the missing-file prompt): a windowed program started with no
// console and no redirection of standard input and output (Windows: from Explorer, or from a console
// it shares with the shell that started it) opens a console of its own and puts its standard streams
// on it. Otherwise, and on POSIX, nothing.
void openConsoleForQuestion();

// Writes text to standard output and flushes it: false when it did not all arrive (a full disk,
// /dev/full, a closed pipe), so that a program can end with a failure status instead of 0.
bool putStandardOutput(const char* text);
