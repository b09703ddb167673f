// status.cpp -- the flight's state for the platform's status line: crashed or not.
#include "shell/status.h"

#include "flight/state.h"
#include "platform/status.h"

namespace {

bool reportedCrashed = false;   // what showStatus was last told; the platform starts with no status

}  // namespace

void reportStatus() {
    const bool nowCrashed = crashed != 0;
    if (nowCrashed == reportedCrashed) return;
    reportedCrashed = nowCrashed;
    showStatus(nowCrashed ? "crashed: press i to reset" : "");
}

void restoreStatusDefaults() {
    reportedCrashed = false;
}
