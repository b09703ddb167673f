// status.h -- tells the platform's status line what the flight's state is, when it changes.
#pragma once

// Called by the frame loop at the end of every pass: a comparison, and a call to showStatus only
// when the airplane has crashed or has been reset since the last pass.
void reportStatus();
// Back to the program-start state: nothing reported yet (for the tests).
void restoreStatusDefaults();
