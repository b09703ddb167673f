// resets.h -- puts the program's own state (flight, airplane, view, joystick, status) back to its
// program-start values; each test binary's fixture adds its backend's reset (support/fixture.h for the
// headless one, sdl/sdlfixture.h for the desktop's).
#pragma once

#include "airplane/setup.h"
#include "controls/joystick.h"
#include "flight/state.h"
#include "shell/status.h"
#include "view/frame.h"

inline void restoreProgramDefaults() {
    restoreFlightStateDefaults();
    restoreAirplaneDefaults();
    restoreViewDefaults();
    restoreJoystickDefaults();
    restoreStatusDefaults();
}
