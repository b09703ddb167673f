// program.cpp -- the start-up sequence and the frame loop: one control read, one flight step and one
// frame per pass, with no clock of its own.
#include "shell/program.h"

#include "airplane/reset.h"
#include "airplane/setup.h"
#include "controls/joystick.h"
#include "controls/keyboard.h"
#include "flight/dynamics.h"
#include "flight/state.h"
#include "platform/graphics.h"
#include "shell/status.h"
#include "shell/title.h"
#include "view/frame.h"
#include "view/projection.h"

FrameHooks frameHooks = {nullptr, nullptr, nullptr};

int runProgram(int argc, char** argv) {
    const char* airplaneFile = argc > 1 ? argv[1] : nullptr;
    setupSimulation(airplaneFile);
    showTitleScreen();
    settextjustify(1, 1);   // every text from here on is centred on its point
    calibrateJoystick();
    resetFlight();

    long pass = 0;
    do {
        if (frameHooks.beforePass) frameHooks.beforePass(pass);
        readControls();
        stepFlight();
        updateView();
        if (frameHooks.afterView) frameHooks.afterView(pass);
        drawFrame();
        if (frameHooks.afterDraw) frameHooks.afterDraw(pass);
        reportStatus();
        ++pass;
    } while (quitRequested == 0);

    restorecrtmode();
    return 0;
}
