#!/usr/bin/env bash
# test.sh -- installs what is missing, builds, and runs every test: the release build, a debug build with
# AddressSanitizer and UndefinedBehaviorSanitizer, then each further stage (a script of its own in
# scripts/). Each stage prints how long it took.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
jobs=$(nproc)

stage() {
    local name=$1 start=$SECONDS
    shift
    echo "== stage $name"
    "$@"
    echo "== stage $name: passed in $((SECONDS - start)) s"
}

native() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
    # The hangar's flights typed at a person's pace, airplane by airplane, from the passed tests' output.
    grep -h "typed at a person's pace succeed" "$dir/Testing/Temporary/LastTest.log" || true
}

stage release native build-test -DCMAKE_BUILD_TYPE=Release
stage sanitizers native build-asan -DCMAKE_BUILD_TYPE=Debug -DAEROVANT_SANITIZE=ON
stage portable scripts/test-portable.sh
stage arm scripts/test-arm.sh
stage fuzz bash scripts/test-fuzz.sh
stage package scripts/test-package.sh
stage web bash scripts/test-web.sh
