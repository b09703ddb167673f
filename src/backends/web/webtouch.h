// webtouch.h -- the page's touch stick and throttle lever, a joystick of three axes.
//
// The page (page.js) keeps the touch controls' positions as the axis values of a gamepad without the
// standard mapping: axis 0 the stick's X (left negative), axis 1 its Y (pushed forward negative), both
// -1 .. 1 over the finger's travel, shaped by the page's expo and rate for the touch stick (rate 80 %:
// the 40 counts either side of the centre that are the program's full deflection) and the elevator
// trimmed by the page's trim buttons (joymapping.h); axis 2 the throttle lever (-1 full power .. 1
// idle), not shaped. From the first touch of either
// on they are the joystick (webjoystick.cpp), scaled to the service's counts by the gamepad's own
// mapping (webgamepad.h); before it, a gamepad is.
#pragma once

#include "backends/web/webgamepad.h"

// The touch controls' counts; false while neither has been touched yet.
bool readTouchJoystick(JoystickCounts& counts);
// Whether a touch of the stick or the lever began since the last call.
bool touchBegan();
// While held, the touch stick reads centred wherever the finger is: a joystick switched on by a
// touch calibrates its centre at the stick's rest, as 'j' does with a stick let go.
void holdTouchStickCentred(bool held);
