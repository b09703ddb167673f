// status.h -- a line about the program's state shown outside the picture (the window's title).
//
// Each backend implements it: the desktop puts it in the window's title after "Aerovant - ", the
// headless backend records it for the tests, the browser shows it beside the page. The backend may
// show a state of its own instead while it lasts (paused, Caps Lock on).
// Called by shell/status.cpp, only when the flight's state changes.
#pragma once

// The program's status, as "crashed: press i to reset"; "" for none (the title is then "Aerovant").
void showStatus(const char* text);
