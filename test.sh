#!/usr/bin/env bash
# test.sh -- installs what is missing, builds, and runs every test: the release build, a debug build with
# AddressSanitizer and UndefinedBehaviorSanitizer, then each further stage (a script of its own in
# scripts/). Each stage prints how long it took.
#
# Two things run beside the stages, on processor time that would otherwise go unused:
#   - the window's real-time trials (ctest label realtime) of the release and sanitizer builds run side
#     by side with that build's other tests, which yield the processor to them (nice): the trials spend
#     most of their time waiting on the window at a person's pace;
#   - the Windows libraries and build (scripts/test-windows.sh --build-only: minutes of compiling on a
#     new machine, where scripts/windows-deps.sh finds no libraries built before) start at once, beside
#     the stages; the windows stage then tests what they built.
# Nothing is stopped or put in an idle class for a stage's sake: the tests that check a pace count the
# program's own passes and ticks, not the wall clock.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
# Every stage's packages in one go, before anything runs in the background.
need_arm64_architecture
packages=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${ARM_PACKAGES[@]}" "${WEB_PACKAGES[@]}")
[ "$(uname -m)" != x86_64 ] || packages+=("${WINDOWS_PACKAGES[@]}")
need_packages "${packages[@]}"
need_npm
jobs=$(nproc)

stage() {
    local name=$1 start=$SECONDS
    shift
    echo "== stage $name"
    "$@"
    echo "== stage $name: passed in $((SECONDS - start)) s"
}

# The Windows build in the background, in a process group of its own (set -m; ended with this script).
windows_log=$(mktemp)
set -m
bash -c 'start=$SECONDS; bash scripts/test-windows.sh --build-only &&
    echo "windows: built in the background in $((SECONDS - start)) s"' >"$windows_log" 2>&1 </dev/null &
windows_build=$!
set +m
trap 'kill -- -"$windows_build" 2>/dev/null || true; rm -f "$windows_log"' EXIT

native() {
    local dir=$1 status=0
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    # The real-time trials side by side (each on an X server of its own), from tests/ so that their
    # ctest log is apart from the other tests' log.
    (cd "$dir/tests" && ctest --output-on-failure -L realtime -j 3) >"$dir/realtime.log" 2>&1 &
    local trials=$!
    (cd "$dir" && nice -n 10 ctest --output-on-failure -j "$jobs" -LE realtime) || status=1
    wait "$trials" || status=1
    cat "$dir/realtime.log"
    # The hangar's flights typed at a person's pace, airplane by airplane, from the passed tests' output.
    grep -h "typed at a person's pace succeed" "$dir/Testing/Temporary/LastTest.log" || true
    return "$status"
}

windows_stage() {
    local status=0
    wait "$windows_build" || status=$?
    cat "$windows_log"
    # A failed background build is done again here, where its error shows.
    [ "$status" -eq 0 ] || echo "windows: the background build ended with status $status; building again"
    bash scripts/test-windows.sh
}

stage release native build-test -DCMAKE_BUILD_TYPE=Release
stage sanitizers native build-asan -DCMAKE_BUILD_TYPE=Debug -DAEROVANT_SANITIZE=ON
stage portable scripts/test-portable.sh
stage arm scripts/test-arm.sh
stage fuzz bash scripts/test-fuzz.sh
# The Debian package, built twice with Debian's flags (the release build is installed beside it, as
# cmake --install lays it out; the tests install nothing into the system).
stage package scripts/test-package.sh build-test
stage web bash scripts/test-web.sh
stage windows windows_stage
