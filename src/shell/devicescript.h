// devicescript.h -- the device script of the replay tool: raw readings of a joystick device, fed through the
// pilot's mapping (joymapping.h) into the joystick service, as a real device is read on the desktop.
//
//   "0,0,32767 @10 -32768,0,32767,0 [1,0] @90 off"
//
// A reading is the axes' raw values (-32768..32767) by axis number from 0, separated by commas, then
// optionally the buttons (1 pressed, 0 released), in brackets or not; "off" is no device. A reading
// before the first @N is the start-up calibration's; "@N READING" is in force from pass N on.
#pragma once

#include <string>
#include <vector>

#include "input/joymapping.h"

struct DeviceChange {
    long frame = 0;
    bool present = false;
    RawDeviceReading raw;
};

struct DeviceScript {
    bool given = false;              // --device was on the command line
    DeviceChange initial;            // frame 0; absent unless the script starts with a reading
    std::vector<DeviceChange> changes;   // ascending by frame; within a frame the last one wins
};

bool parseDeviceScript(const std::string& text, DeviceScript& out, std::string& error);
