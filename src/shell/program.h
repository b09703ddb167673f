// program.h -- the whole life of the program: start-up, the frame loop, back to text mode.
#pragma once

// main's body: the airplane file is argv[1] (absent when argc < 2). Returns 0.
int runProgram(int argc, char** argv);

// Tools watch the frame loop through these; the simulator leaves them empty. Each gets the number of
// the pass (0 for the first).
struct FrameHooks {
    void (*beforePass)(long pass);   // before readControls
    void (*afterView)(long pass);    // after updateView
    void (*afterDraw)(long pass);    // after drawFrame has shown the page
};
extern FrameHooks frameHooks;
