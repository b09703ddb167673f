// menutexts.h -- the docs the menu shows, built into the program from docs/ (cmake/embedtext.cmake writes
// their definitions at configure time), so that the package and the zip carry them.
#pragma once

extern const char firstFlightsText[];   // docs/first-flights.md
extern const char keyListText[];        // docs/keys.txt
