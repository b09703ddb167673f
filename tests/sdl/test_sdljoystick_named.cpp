// test_sdljoystick_named.cpp -- a controls file that names a device not plugged in: the first device is
// used, and the pilot is told so once for each name, not at every reading.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "backends/sdl/sdlbackend.h"
#include "input/joymapping.h"
#include "platform/joyservice.h"

namespace {

// Counts matches of part in text. The search resumes one character after each match, so
// overlapping ones count too: "aa" is found twice in "aaa".
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(SdlJoystickNamed, AMissingNamedDeviceIsToldOnceAndTheFirstOneIsUsed) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 2, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    // SDL picks this virtual device's name, so it is asked for here and compared with the name
    // quoted in the message.
    const std::string present = SDL_JoystickNameForIndex(index);
    JoystickMapping named;
    std::snprintf(named.device, sizeof named.device, "%s", "No Such Stick");
    setJoystickMapping(named);

    std::int16_t ax, bx, cx, dx;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(readJoystickPositions(ax, bx, cx, dx));
    // A second missing name while the service is still open: the notice must come again for a new
    // name, though not for a repeated one.
    std::snprintf(named.device, sizeof named.device, "%s", "Another Stick");
    setJoystickMapping(named);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(readJoystickPositions(ax, bx, cx, dx));
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(told, "aerovant: no joystick named 'No Such Stick' is plugged in: using '" + present + "'\n"), 1)
        << told;
    EXPECT_EQ(occurrences(told, "no joystick named 'Another Stick'"), 1) << told;
    // Ten readings under two names give two lines in all, so no other message slipped in.
    EXPECT_EQ(occurrences(told, "\n"), 2) << told;

    // The mapping outlives this test, so the default is put back for whatever runs next in the
    // process.
    setJoystickMapping(JoystickMapping{});
    closeJoystickService();
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

}  // namespace
