// menufiles.h -- what the menu keeps between runs, under the state folder (system/childprogram.h):
// the airplane flown last, and the flights flown from the menu, as recordings in flights/.
#pragma once

#include <string>
#include <vector>

constexpr std::size_t flightsKept = 50;   // the newest ones; older recordings are removed

// The folder of the kept flights ("" when the state folder cannot be named).
std::string flightsDirectory();
// The hangar name flown last from the menu, "" before the first.
std::string lastFlown();
// Remembers it; a failure is silent (the menu then highlights the trainer again).
void rememberFlown(const std::string& airplane);

// A new recording's path in the flights folder for airplane, named by the local time
// (2027-01-04_23-41-08_trainer.flight, so that names sort as the flights were flown), the folder
// made and the file created. "" when that cannot be done: the flight is then flown unrecorded.
std::string newFlightPath(const std::string& airplane);
// Removes all but the newest flightsKept recordings of the folder.
void keepNewestFlights();

struct KeptFlight {
    std::string path;
    std::string date;       // "2027-01-04 23:41"
    std::string airplane;
    long passes = -1;       // -1: cut short (no end line)
    bool crashed = false;
};
// The kept flights, newest first.
std::vector<KeptFlight> keptFlights();
