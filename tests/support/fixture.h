// fixture.h -- puts the whole program back to its program-start state between tests, on the headless
// backend.
#pragma once

#include "backends/headless/headless.h"
#include "platform/graphicsmode.h"
#include "resets.h"

inline void restoreProgramStart() {
    restoreProgramDefaults();
    resetHeadless();
    resetGraphicsState();
}
