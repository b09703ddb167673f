// joycounts.h -- the scale of the joystick service's readings, which every backend maps its device to.
// Used by the desktop, headless and browser joystick code; the program's constants (8, 40, 60) are
// made for it.
#pragma once

#include <cstdint>

constexpr int stickSpan = 100;       // counts over the full travel of a stick axis
constexpr int stickCentre = 50;      // counts of an absent centring axis
constexpr int throttleIdle = 60;     // counts of the throttle at idle; 0 is full power
constexpr std::uint8_t allReleased = 0xF0;   // the switches with no button held
constexpr std::uint8_t button1Bit = 0x10;    // 0 while button 1 is held
constexpr std::uint8_t button2Bit = 0x20;    // 0 while button 2 is held

// One reading of the service: the switches and the four position counts.
struct JoystickCounts {
    std::uint8_t switches;            // bits 4 and 5 are 0 while buttons 1 and 2 are held; 6, 7 always 1
    std::int16_t ax, bx, cx, dx;
};
