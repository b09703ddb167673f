// menu.h -- aerovant --menu: the program's menu in its own window, before and after flights: choose
// an airplane and fly it, read its first flight and the keys, set up the joystick, watch the flights
// flown from the menu.
#pragma once

#include <string>
#include <vector>

struct MenuOptions {
    std::string controlsFile;    // --controls FILE, passed on to every flight ("" for the user's own)
    std::string airplane;        // highlighted first ("" for the one flown last, or the trainer)
};

// Runs the menu until Quit (Esc on its first page, or the window closed). Every flight is the program
// started again from the command line (AIRPLANE --record FLIGHT), every watched flight is --play
// FLIGHT; the set-up is --setup-controls's. Returns 0, 1 when the window could not be opened.
int runMenu(const MenuOptions& options);

// Called (when set) at the start of every frame of the menu with its number from 0, before the keys
// are taken: the tests type here.
extern void (*menuFrame)(long frame);

// An airplane of the hangar as the menu shows it: from docs/first-flights.md, built in.
struct MenuAirplane {
    std::string name;                  // the hangar name: trainer
    std::string title;                 // "The trainer"
    std::string character;             // its first paragraph: "The forgiving one: start here."
    const char* difficulty;            // "easy", "medium", "hard"
    std::vector<std::string> steps;    // "At once: s, then 2 four times. ..." one a step, in order
};
// Trainer first, then in the order of the docs.
const std::vector<MenuAirplane>& menuAirplanes();
