// test_smoke.cpp -- the program runs its start-up and frame loop on the headless backend.
#include <gtest/gtest.h>

#include "fixture.h"
#include "flight/state.h"
#include "platform/headless/headless.h"
#include "shell/program.h"

TEST(Program, QuitsOnEscapeAfterOnePass) {
    restoreProgramStart();
    const unsigned char keys[] = {27, 27};   // one for the title, one to quit
    typeKeys(keys, 2);
    char name[] = "aerovant";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(runProgram(1, argv), 0);
    EXPECT_EQ(quitRequested, 1);
}
