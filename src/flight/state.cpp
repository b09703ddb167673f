// state.cpp -- the one airplane's state and its program-start values.
#include "flight/state.h"

// Each starting value is repeated in restoreFlightStateDefaults, so a changed or added variable
// goes in both places; otherwise a later flight in the same process starts differently from the
// first.
double enginePower = 0.005;
double dragFactor = 0.01;
double liftFactor = 0.001;
double gravity = 0.01;
double rollRate = 0.2;
double pitchRate = 0.1;
double zoom = 256;
std::int16_t joystickEnabled = 0;

double savedDragFactor = 0;
double savedZoom = 0;

double throttle = 0;
double aileron = 0;
double elevator = 0;

Vec3 position = {0, 0, 0};
Vec3 velocity = {0, 0, 0};
double speed = 0;
// All zero is not yet a body frame: vecNormalize on such an axis gives NaN components.
Vec3 noseAxis = {0, 0, 0};
Vec3 rightAxis = {0, 0, 0};
Vec3 upAxis = {0, 0, 0};
Vec3 gravityVector = {0, 0, 0};

std::int16_t quitRequested = 0;
std::int16_t crashed = 0;
std::int16_t airborne = 0;

void restoreFlightStateDefaults() {
    enginePower = 0.005;
    dragFactor = 0.01;
    liftFactor = 0.001;
    gravity = 0.01;
    rollRate = 0.2;
    pitchRate = 0.1;
    zoom = 256;
    joystickEnabled = 0;
    savedDragFactor = 0;
    savedZoom = 0;
    throttle = 0;
    aileron = 0;
    elevator = 0;
    // This zeroes gravityVector although gravity is 0.01 again, so the setup has to run afterwards
    // to rebuild it as (0, 0, -0.01).
    position = velocity = noseAxis = rightAxis = upAxis = gravityVector = Vec3{0, 0, 0};
    speed = 0;
    quitRequested = 0;
    crashed = 0;
    airborne = 0;
}
