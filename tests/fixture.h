// fixture.h -- puts the whole program back to its program-start state between tests.
#pragma once

#include "airplane/setup.h"
#include "controls/joystick.h"
#include "flight/state.h"
#include "backends/headless/headless.h"
#include "shell/status.h"
#include "view/frame.h"

inline void restoreProgramStart() {
    restoreFlightStateDefaults();
    restoreAirplaneDefaults();
    restoreViewDefaults();
    restoreJoystickDefaults();
    restoreStatusDefaults();
    resetHeadless();
}
