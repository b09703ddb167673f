// test_sdlrecorder.cpp -- a flight flown in the desktop window with a virtual joystick and real SDL key
// events, recorded, and replayed by the headless tool: every check value agrees.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>

#include "airplane/setup.h"
#include "controls/joystick.h"
#include "flight/state.h"
#include "sdlfixture.h"
#include "shell/program.h"
#include "shell/recorder.h"
#include "tests/test_replay_run.h"
#include "view/frame.h"

namespace {

SDL_Joystick* stick = nullptr;
std::atomic<bool> flying{false};
long lastPass = 0;

void pushEvent(SDL_Event e) { SDL_PushEvent(&e); }

void typeText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    pushEvent(e);
}

// The stick sweeps forward and back and sideways, the lever goes from idle to full, button 1 is held
// for a few passes; 'j' switches the joystick off and on again (a new centre), 'q' ends the flight.
void beforePass(long pass) {
    flying = true;
    const double t = static_cast<double>(pass) / 30.0;
    SDL_JoystickSetVirtualAxis(stick, 0, static_cast<Sint16>(12000 * std::sin(t)));
    SDL_JoystickSetVirtualAxis(stick, 1, static_cast<Sint16>(-9000 + 9000 * std::cos(t / 2)));
    SDL_JoystickSetVirtualAxis(stick, 2, static_cast<Sint16>(pass < 20 ? 32767 : 32767 - 500 * (pass - 20) % 65535));
    SDL_JoystickSetVirtualButton(stick, 0, pass >= 70 && pass < 74 ? SDL_PRESSED : SDL_RELEASED);
    if (pass == 90 || pass == 95) typeText("j");
    if (pass == 149) typeText("q");
    recordBeforePass(pass);
}

void afterDraw(long pass) {
    lastPass = pass;
    recordAfterPass(pass);
}

}  // namespace

TEST(SdlRecorder, AJoystickFlightInTheWindowReplaysHeadlessWithEveryCheck) {
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
    restoreProgramStart();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_TIMER), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 2, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();

    ScratchDir scratch;
    const std::string plane = scratch / "stick.txt", flight = scratch / "stick.flight";
    writeFile(plane, defaultAirplaneWith(8, "T"));   // the joystick on
    std::string error;
    ASSERT_TRUE(startRecording(flight.c_str(), plane.c_str(), nullptr, false, true, error)) << error;
    frameHooks = FrameHooks{beforePass, nullptr, afterDraw};
    flying = false;
    EXPECT_EQ(runProgramPressingEnter(plane, flying), 0);   // the recording holds the extra presses too
    frameHooks = FrameHooks{nullptr, nullptr, nullptr};
    EXPECT_TRUE(finishRecording());
    EXPECT_EQ(lastPass, 149);

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    closeJoystickService();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_TIMER);
    restorePlatformStart();

    const std::string text = readFile(flight);
    std::size_t changes = 0;
    for (std::size_t at = text.find("\njoystick @"); at != std::string::npos; at = text.find("\njoystick @", at + 1))
        ++changes;
    EXPECT_GT(changes, 80u) << text;
    EXPECT_NE(text.find("\nkeys @90 j\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nend 150 "), std::string::npos) << text;

    ReplayResult r = runReplay({"--flight", flight}, scratch);
    EXPECT_EQ(r.status, 0) << r.err << text;
    EXPECT_NE(r.err.find("the flight replays exactly: 2 checks and the end after 150 passes agree"), std::string::npos)
        << r.err;
}
