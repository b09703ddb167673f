// pilot_tool.cpp -- aerovant-pilot: the hangar's person and judge on the command line, for the window
// trial (tests/person_window.py) and for trying a new script before it goes into tests/hangar/flights.txt.
//
//   aerovant-pilot typed SEED KEYS            the key script as a person types it (pilot.h)
//   aerovant-pilot judge TRACE.csv            the verdict on a flight's trace; status 0 when it succeeded
//   aerovant-pilot recipe PAGE NAME           the key script of NAME's recipe in docs/first-flights.md
//   aerovant-pilot try REPLAY-TOOL FILE FRAMES KEYS [TRIALS [SEED]]
//                                             flies the script TRIALS times (40) as a person types it and
//                                             tells how many succeed, and why the others failed
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "judge.h"
#include "pilot.h"
#include "recipe.h"
#include "test_replay_run.h"

namespace {

int usage() {
    std::fputs("usage: aerovant-pilot typed SEED KEYS\n"
               "       aerovant-pilot judge TRACE.csv\n"
               "       aerovant-pilot recipe PAGE NAME\n"
               "       aerovant-pilot try REPLAY-TOOL FILE FRAMES KEYS [TRIALS [SEED]]\n",
               stderr);
    return 2;
}

bool parseScript(const std::string& keys, KeyScript& script) {
    std::string error;
    if (parseKeyScript(keys, script, error)) return true;
    std::fprintf(stderr, "aerovant-pilot: %s\n", error.c_str());
    return false;
}

void tell(const judge::Verdict& v) {
    std::printf("%s: lift-off pass %ld, highest %.2f units, turned %.0f degrees, touch-down pass %ld sinking %.4f "
                "units a pass, %.1f units from the pilot; median distance %.1f\n",
                v.ok ? "succeeded" : ("failed (" + v.why + ")").c_str(), v.liftOff, v.maxHeight, v.turned, v.landing,
                v.landingSink, v.landingDistance, v.medianDistance);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "typed" && argc == 4) {
        KeyScript script;
        if (!parseScript(argv[3], script)) return 2;
        std::mt19937 random(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
        std::printf("%s\n", pilot::asScript(script.beforeStart, pilot::typed(script, random)).c_str());
        return 0;
    }
    if (command == "judge" && argc == 3) {
        const judge::Verdict v = judge::judge(judge::readTrace(readFile(argv[2])));
        tell(v);
        return v.ok ? 0 : 1;
    }
    if (command == "recipe" && argc == 4) {
        std::string script, error;
        if (!recipe::scriptOfFile(argv[2], argv[3], script, error)) {
            std::fprintf(stderr, "aerovant-pilot: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", script.c_str());
        return 0;
    }
    if (command == "try" && argc >= 6 && argc <= 8) {
        KeyScript script;
        if (!parseScript(argv[5], script)) return 2;
        const int trials = argc > 6 ? std::atoi(argv[6]) : 40;
        const std::uint32_t seed = argc > 7 ? static_cast<std::uint32_t>(std::strtoul(argv[7], nullptr, 10)) : 18;
        std::mt19937 random(seed);
        int succeeded = 0;
        for (int t = 0; t < trials; ++t) {
            const std::string keys = pilot::asScript(script.beforeStart, pilot::typed(script, random));
            ScratchDir scratch;
            const ReplayResult r = runCommand({argv[2]}, {argv[3], "--frames", argv[4], "--keys", keys, "--trace",
                                                          scratch / "trace.csv"}, scratch);
            if (r.status != 0) {
                std::fprintf(stderr, "aerovant-pilot: the replay failed: %s", r.err.c_str());
                return 2;
            }
            const judge::Verdict v = judge::judge(judge::readTrace(readFile(scratch / "trace.csv")));
            succeeded += v.ok;
            if (!v.ok) std::printf("  %s: %s\n", v.why.c_str(), keys.c_str());
        }
        std::printf("%d of %d succeed (seed %u)\n", succeeded, trials, seed);
        return 0;
    }
    return usage();
}
