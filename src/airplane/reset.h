// reset.h -- putting the airplane at the start of a flight.
#pragma once

// A ground start (enginePower above 0.002: on the ice, engine idle) or a hand launch (thrown at full
// throttle, zoom 1024). Called by main before the first frame and by the 'i' key.
void resetFlight();
