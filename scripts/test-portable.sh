#!/usr/bin/env bash
# test-portable.sh -- the test suite with the software Extended forced on x86-64, the desktop window
# included: the golden flights and every other test must pass unchanged, and the differential
# tests compare the software type with the x87 bit for bit.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build-portable -G Ninja -DCMAKE_BUILD_TYPE=Release -DAEROVANT_PORTABLE_EXTENDED=ON -DAEROVANT_DESKTOP=ON >/dev/null
cmake --build build-portable -j "$jobs"
# The window's long real-time trials (label realtime: keys with modifiers, full screen, the recorder's
# signals) test the window, not the arithmetic, and run in the release and sanitizer stages; the
# window's own flight (window_end_to_end) runs here too.
(cd build-portable && ctest --output-on-failure -j "$jobs" -LE realtime)
# Long flights: the software type against the x87, traces and pictures.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-test -j "$jobs" --target aerovant-replay
scripts/compare-flights.sh build-test/aerovant-replay build-portable/aerovant-replay
