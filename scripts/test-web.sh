#!/usr/bin/env bash
# test-web.sh -- the browser stage: builds build-web/, checks the program's .wasm size, replays the
# golden flights and pictures and every test of the replay tool with the WebAssembly tool under Node
# against the native build (traces bit for bit, pictures pixel for pixel), runs the Chromium tests
# (screenshots in build-web/test-artifacts/) and reports the CPU while flying against a still page (a
# figure of the machine's load as much as of the program's: printed, not checked).
# Uses build-test/ of the release stage for the native reference, building it if it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/web-build.sh

wasm_limit=$((151 * 1024))   # 150 KiB until the touch stick's shapes and the read-out (153,971 bytes)
wasm_size=$(stat -c %s build-web/site/aerovant.wasm)
echo "aerovant.wasm: $wasm_size bytes (limit $wasm_limit)"
[ "$wasm_size" -lt "$wasm_limit" ] || { echo "aerovant.wasm is too large"; exit 1; }

if [ ! -x build-test/tests/aerovant_tests ] || [ ! -x build-test/aerovant-replay ]; then
    . scripts/deps.sh
    need_packages "${TEST_PACKAGES[@]}"
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-test -j "$(nproc)" --target aerovant_tests aerovant-replay
fi
AEROVANT_REPLAY_RUNNER=/usr/bin/node AEROVANT_REPLAY_TOOL="$PWD/build-web/aerovant-replay.js" \
AEROVANT_REPLAY_REFERENCE="$PWD/build-test/aerovant-replay" \
    build-test/tests/aerovant_tests --gtest_filter='Replay*:Hangar*:GoldenPictures*' --gtest_brief=1

(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
# One test file at a time, each driving a Chromium (the pace tests count the program's pages and
# missed ticks against the display's frames, which a busy machine does not skew).
AEROVANT_WEB_DIR="$PWD/build-web/site" AEROVANT_WEB_ARTIFACTS="$PWD/build-web/test-artifacts" \
AEROVANT_NATIVE_REPLAY="$PWD/build-test/aerovant-replay" \
    node --test --test-concurrency=1 tests/web/
AEROVANT_CPU_LIMIT=none node bench/web/cpu.mjs build-web 5
