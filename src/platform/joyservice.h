// joyservice.h -- the joystick service: button switches and stick position counts.
//
// The two reads of the PC joystick service, realised by each backend. A false result is the
// service's carry flag: no joystick, and nothing was read.
// Called only by controls/joystick.cpp.
#pragma once

#include <cstdint>

// Bits 4 and 5: the first stick's buttons 1 and 2; bits 6 and 7: the second stick's. A bit is 0
// while its button is held.
bool readJoystickSwitches(std::uint8_t& switches);
// Raw position counts: ax, bx the first stick's X and Y; cx, dx the second stick's X and Y. A stick
// pushed forward gives a smaller Y count, moved left a smaller X count; centred is about 50, idle
// throttle (second Y) 60, full throttle 0.
bool readJoystickPositions(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx);
